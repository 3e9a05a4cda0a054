// The converter window driven on the offscreen platform, against a stand-in
// encoder that prints a probe text chosen per file, copies a picture for the
// preview and writes small outputs, with settings in a temporary home.
#include "app/main_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>

#include "app/about_dialog.h"
#include "app/path_label.h"
#include "app/preview_view.h"
#include "app/qt_user_interface.h"
#include "app/translate_dialog.h"
#include "media/image.h"
#include "platform/special_folders.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

// A control of the window, found by its object name.
template <typename Control>
Control* Find(QWidget& window, const char* name) {
  // Looking for any QObject and casting afterwards lets actions and menus be found as well as
  // widgets. A missing name and a control of another type both give null; the check below reports
  // which name it was, and the test goes on.
  auto* control = dynamic_cast<Control*>(window.findChild<QObject*>(QString::fromLatin1(name)));
  EXPECT_NE(control, nullptr) << name;
  return control;
}

// Probe: two arguments. Pictures, sound and video: the last argument is the
// file to write (the smallest FLV or SWF that passes as one). The probe text is probe-<file
// name>.txt beside the script; with slow-<file name> there, it comes after two seconds.
constexpr const char* kStandInEncoder = R"sh(#!/bin/sh
here=$(dirname "$0")
echo "$@" >> "$here/runs"
if [ "$#" -eq 2 ]; then
  if [ -e "$here/slow-$(basename "$2")" ]; then sleep 2; fi
  cat "$here/probe-$(basename "$2").txt" 2>/dev/null; exit 1
fi
for last; do :; done
case "$last" in
  *.png) cp "$here/frame.png" "$last" ;;
  *.wav) printf 'RIFFWAVE' > "$last" ;;
  *.flv|*.swf)
    printf 'frame=  150 fps= 25 q=6.0\r'
    if [ -e "$here/slow" ]; then exec sleep 30; fi
    case "$last" in
      *.swf) printf 'FWS\006\017\000\000\000\000\000\014\001\000\000\000' > "$last" ;;
      *) printf 'FLV\001\004\000\000\000\011\000\000\000\000\010\000\000\001\000\000\000\000\000\000\000\042\000\000\000\014' > "$last" ;;
    esac ;;
esac
)sh";

// The text the encoder script prints when it is called with two arguments for this file: an input
// line, the duration, one video stream and, with `sound`, an MP3 audio stream, each line ending in
// a carriage return and a line feed. With 12 seconds at the 25 fps of the tests' video lines, the
// tests expect 300 frames.
std::string ProbeText(const std::string& name, const std::string& video, bool sound) {
  std::string text = "Input #0, avi, from '" + name + "':\r\n";
  text += "  Duration: 00:00:12.0, start: 0.000000, bitrate: 1200 kb/s\r\n";
  text += "    Stream #0.0: Video: " + video + "\r\n";
  if (sound) text += "    Stream #0.1: Audio: mp3, 44100 Hz, stereo, s16, 128 kb/s\r\n";
  return text;
}

// Answers every message box that opens, recording its text.
class MessageBoxAnswerer {
 public:
  // The timer looks every 20 ms for a modal message box, so it also fires inside the nested event
  // loop of a box that blocks the test. That is why an answerer must exist before the step that
  // opens the box. A box that lacks the chosen answer is answered with its Ok button.
  explicit MessageBoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Yes)
      : answer_(answer) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      texts.push_back(box->text().toStdString());
      icons.push_back(box->icon());
      QAbstractButton* button = box->button(answer_);
      if (!button) button = box->button(QMessageBox::Ok);
      button->click();
    });
    timer_.start();
  }
  // Texts and icons of the answered boxes, in the order the boxes opened.
  std::vector<std::string> texts;
  std::vector<QMessageBox::Icon> icons;

 private:
  QMessageBox::StandardButton answer_;
  QTimer timer_;
};

// Saved under build/screenshots/ for people to look at: those taken on an X
// display there, those of the offscreen platform in offscreen/ below it.
fs::path ScreenshotFolder() {
  // Built from the parent of the test program's folder. Each call creates the folder when it is
  // missing, so any test can save a picture without preparing it.
  fs::path folder = fs::path(testing::ProgramDir()).parent_path() / "screenshots";
  if (QGuiApplication::platformName() != "xcb") folder /= "offscreen";
  fs::create_directories(folder);
  return folder;
}

// grab() renders the widget even on the offscreen platform. The default least width is the
// designed width of the window, which the first test also checks; dialogs and single controls pass
// a smaller bound.
void SaveScreenshot(QWidget& window, const std::string& name, int leastWidth = 784) {
  const fs::path folder = ScreenshotFolder();
  const QImage shot = window.grab().toImage();
  EXPECT_GE(shot.width(), leastWidth);
  EXPECT_TRUE(shot.save(QString::fromStdString((folder / name).string())));
}

// Runs `check` on the dialog or menu that opens next, then closes it.
void OnNextDialog(const std::function<void(QWidget&)>& check) {
  // The timer lives on the heap because this function returns before the dialog opens, and the
  // next call usually blocks inside the dialog's own event loop. The timer deletes itself after
  // its first hit. Menus are popups rather than modal widgets, so both kinds are looked for, and a
  // widget that is not visible yet is waited for.
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, check] {
    QWidget* open = QApplication::activeModalWidget();
    if (!open) open = QApplication::activePopupWidget();
    if (!open || !open->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    // One more pass of events before the dialog is examined.
    QApplication::processEvents();
    check(*open);
    // A dialog is rejected, which ends its exec() and returns control to the blocked call; a menu
    // is closed.
    if (auto* dialog = qobject_cast<QDialog*>(open))
      dialog->reject();
    else
      open->close();
  });
  timer->start();
}

// The texts of every button and label inside a dialog.
QStringList TextsIn(QWidget& dialog) {
  // findChildren searches every descendant, so the texts of nested widgets count too. Buttons are
  // listed before labels.
  QStringList texts;
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) texts << button->text();
  for (QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
  return texts;
}

// A file that cannot be opened gives no lines.
std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Polls for at most 15 seconds, handling events in slices of up to 20 ms. On a timeout it returns
// without failing, so callers check the same condition again afterwards where the outcome matters.
void WaitFor(const std::function<bool()>& condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < 15000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// How the event loop answered a 10 ms timer: its pauses between two ticks
// (and after the last).
struct LoopAnswers {
  // One entry per tick: the time since the previous tick, the first one measured from the start of
  // the measurement.
  std::vector<qint64> pauses;
  qint64 elapsed = 0;

  // The pause that nine in ten were no longer than: a single slow paint or
  // dialog of the window's own does not count, a loop held up by work does.
  qint64 NinetiethPercentile() const {
    std::vector<qint64> sorted = pauses;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? elapsed : sorted[(sorted.size() * 9 + 9) / 10 - 1];
  }
};

// The log line that ExpectTheLoopAnswers prints, so a person can compare the busy loop with the
// idle one.
std::ostream& operator<<(std::ostream& out, const LoopAnswers& answers) {
  return out << answers.pauses.size() << " ticks in " << answers.elapsed
             << " ms, pauses: 90% within " << answers.NinetiethPercentile() << " ms, longest "
             << *std::max_element(answers.pauses.begin(), answers.pauses.end()) << " ms";
}

// Runs an event loop that sleeps while it has nothing to do, as the program's
// does, until `done` says so (given the milliseconds gone, asked at every tick).
LoopAnswers MeasureLoop(const std::function<bool(qint64)>& done) {
  // A precise 10 ms timer feeds a nested QEventLoop. Each tick records the pause since the
  // previous tick and asks `done`; 30 seconds end the loop whatever `done` says. The timer and the
  // loop are locals, so the lambda that captures them by reference does not outlive them.
  LoopAnswers answers;
  QEventLoop loop;
  QElapsedTimer clock, sinceTick;
  QTimer ticks;
  ticks.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    answers.pauses.push_back(sinceTick.restart());
    if (done(clock.elapsed()) || clock.elapsed() > 30000) loop.quit();
  });
  clock.start();
  sinceTick.start();
  ticks.start(10);
  loop.exec();
  answers.elapsed = clock.elapsed();
  return answers;
}

// The event loop while some work runs, against the same loop left idle as
// long (half a second at least) on the same machine: a loop the work holds up
// pauses for as long as the work, a loaded machine makes the idle loop pause
// too.
void ExpectTheLoopAnswers(const std::function<bool()>& working, const char* work) {
  // The idle run lasts as long as the busy one, and at least 500 ms, so both collect comparable
  // numbers of ticks. The busy loop passes when its 90th percentile stays below three times the
  // idle one or below 100 ms. For example, an idle percentile of 12 ms gives a bound of 100 ms,
  // and one of 50 ms gives a bound of 150 ms.
  const LoopAnswers busy = MeasureLoop([&](qint64) { return !working(); });
  const qint64 idleTime = std::max<qint64>(500, busy.elapsed);
  const LoopAnswers idle = MeasureLoop([&](qint64 elapsed) { return elapsed >= idleTime; });
  std::cout << "event loop " << work << ": " << busy << "; idle: " << idle << std::endl;
  EXPECT_LT(busy.NinetiethPercentile(), std::max<qint64>(100, 3 * idle.NinetiethPercentile()));
}

// Each test runs with its own temporary home, temp, program and source folders. The environment
// variables that SetUp changes are put back in TearDown.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before they are overwritten. nullopt marks a variable that was not set, so TearDown
    // unsets it rather than setting it to an empty value.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "TMPDIR", "LC_ALL"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // Settings, the default output folder and temporary files then land in the test's own folders.
    // The English locale makes English the default language; a test may change LC_ALL with setenv
    // before it calls Open.
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    setenv("TMPDIR", temp_.path().c_str(), 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    // The window looks for its encoder as mmpeg in its program folder. The script is run directly,
    // so it must be executable, hence mode 0755.
    testing::WriteFile(programs_ / "mmpeg", kStandInEncoder);
    ::chmod((programs_ / "mmpeg").c_str(), 0755);
    // The single picture the script copies for any .png it is asked to write, so that inspections
    // get a preview.
    testing::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=1", "-frames:v", "1"},
                       programs_ / "frame.png");
    MakeLooks();
    // The shipped German file and the translation template.
    fs::create_directories(programs_ / "Languages");
    // Only these two files are copied, so every other language has no file here. A test that
    // rewrites the German file changes only this copy.
    for (const char* name : {"CLIPRAY_Ger.txt", "CLIPRAY_000.tx_"}) {
      fs::copy_file(testing::ProgramDir() + "/Languages/" + name, programs_ / "Languages/" + name);
    }
    // Points the window at programs_, where it finds the encoder, the looks and the language
    // files. TearDown clears this with an empty path.
    OverrideProgramFolder(programs_.path());
    // The list shows three videos: clip.avi with sound at 640 x 480, pal.AVI without sound at 720
    // x 576, and broken.mpg, whose probe text is an error. notes.txt is there so that it can be
    // left out of the list.
    AddSource("clip.avi", ProbeText("clip.avi", "mpeg4, yuv420p, 640x480, 25.00 fps(r)", true));
    AddSource("pal.AVI", ProbeText("pal.AVI", "mpeg4, yuv420p, 720x576, 25.00 fps(r)", false));
    AddSource("broken.mpg", "broken.mpg: Invalid data found when processing input\r\n");
    testing::WriteFile(sources_ / "notes.txt", "not a video");
  }
  void TearDown() override {
    // The window goes first, before the program folder and the environment are restored, so
    // anything it does while it is destroyed still sees the test's folders.
    window_.reset();
    OverrideProgramFolder("");
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

  // Four 120 x 90 pictures whose red part steps by 50 (40, 90, 140, 190), each with a dark band
  // along the bottom, plus a player file. The strip's natural order is checked against these
  // names: skin10 must sort after skin2.
  void MakeLooks() {
    fs::create_directories(programs_ / "Players");
    const char* names[] = {"player.png", "skin1.png", "skin2.png", "skin10.png"};
    int shade = 40;
    for (const char* name : names) {
      QImage picture(120, 90, QImage::Format_RGB888);
      picture.fill(QColor(shade, 90, 160));
      QPainter painter(&picture);
      painter.fillRect(0, 70, 120, 20, QColor(20, 20, 20));
      painter.end();
      picture.save(QString::fromStdString(programs_ / "Players/" + name));
      shade += 50;
    }
    testing::WriteFile(programs_ / "Players/player.swf", "FWS");
  }

  // Every source holds the same few bytes. What the window learns about a source comes from its
  // probe text, which the script finds by the base name of its second argument.
  void AddSource(const std::string& name, const std::string& probe) {
    testing::WriteFile(sources_ / name, "RIFF....AVI ");
    testing::WriteFile(programs_ / ("probe-" + name + ".txt"), probe);
  }

  // Any earlier window is destroyed here, so a reference returned by an earlier call can no longer
  // be used. URLs go into opened_ instead of being opened, and the designed arrangement is applied
  // before the window is shown. The source folder is chosen only after the window has been
  // exposed.
  MainWindow& Open() {
    window_ = std::make_unique<MainWindow>();
    window_->UserInterfaceOfWindow().SetUrlOpener(
        [this](const QUrl& url) { opened_.push_back(url.toString().toStdString()); });
    // The designed arrangement, whatever the offscreen screen's height.
    window_->ArrangeForScreen(QSize(1280, 1024));
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    window_->OnFolderChosen(QString::fromStdString(sources_.path()));
    return *window_;
  }

  // The file list's model, cast on the understanding that it is a QFileSystemModel.
  QFileSystemModel& Files() {
    return *static_cast<QFileSystemModel*>(Find<QTreeView>(*window_, "fileList")->model());
  }

  // Chooses a file in the list as a click would, and waits for its inspection.
  void Choose(const std::string& name) {
    // Waiting for both conditions matters: SourceFile changes when the selection does, before the
    // inspection has finished.
    const QString path = StartChoosing(name);
    WaitFor([&] { return window_->SourceFile() == path.toStdString() && !window_->Inspecting(); });
  }

  // Chooses a file in the list as a click would; its inspection runs on.
  QString StartChoosing(const std::string& name) {
    // QFileSystemModel fills its rows in the background, so the path must first have a valid index
    // and a row that the view does not hide. Selecting through the selection model does what a
    // click does, and that starts the inspection.
    const QString path = QString::fromStdString(sources_ / name);
    WaitFor([&] {
      return Files().index(path).isValid() &&
             !Find<QTreeView>(*window_, "fileList")
                  ->isRowHidden(Files().index(path).row(),
                                Find<QTreeView>(*window_, "fileList")->rootIndex());
    });
    const QModelIndex index = Files().index(path);
    EXPECT_TRUE(index.isValid()) << name;
    Find<QTreeView>(*window_, "fileList")
        ->selectionModel()
        ->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return path;
  }

  // Clicks "Convert Now" and waits until the conversion (or queue) has ended.
  void ConvertNow() {
    // Clicking the button, rather than calling a method, goes down the same path as the user
    // would.
    QTest::mouseClick(Find<QPushButton>(*window_, "convertButton"), Qt::LeftButton);
    WaitFor([&] { return !window_->Converting(); });
    // One more pass of events lets whatever was posted as the conversion ended run before the test
    // checks its results.
    QApplication::processEvents();
  }

  std::vector<std::string> ListedFiles() {
    const QString folder = QString::fromStdString(sources_.path());
    // Waits until at least the three videos made by SetUp are listed. The names are then sorted,
    // so the order of the model's rows does not matter.
    WaitFor([&] { return Files().rowCount(Files().index(folder)) >= 3; });
    QApplication::processEvents();
    std::vector<std::string> names;
    const QModelIndex root = Files().index(folder);
    for (int row = 0; row < Files().rowCount(root); ++row) {
      names.push_back(Files().fileName(Files().index(row, 0, root)).toStdString());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Clicks a format button on its round mark, where a click chooses it.
  static void Click(QRadioButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  }
  // A right click as the desktop delivers it: the button, then the menu request.
  static void RightClick(QWidget* place, QPoint at) {
    QTest::mouseClick(place, Qt::RightButton, {}, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, place->mapToGlobal(at));
    QApplication::sendEvent(place, &request);
  }
  // Sends the focus-out event without moving focus, which is enough for the field's rules on
  // leaving to run.
  static void Leave(QWidget* field) {
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &leave);
  }
  // Real key presses emit textEdited, which setText never does, so the window reacts as it would
  // to typing.
  static void Retype(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }

  // Declared before window_, so the window is destroyed before these folders are removed.
  testing::TempDir home_, temp_, programs_, sources_;
  std::unique_ptr<MainWindow> window_;
  // Each URL the window asked to open, in the order it asked.
  std::vector<std::string> opened_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(MainWindowTest, StartsWithItsCaptionAndEveryOptionWaitingForAFile) {
  MainWindow& window = Open();
  EXPECT_EQ(window.windowTitle().toStdString(), "CLIPRAY Converter v.1.5");
  EXPECT_GE(window.width(), 784);
  EXPECT_GE(window.height(), 614);
  EXPECT_EQ(Find<QPlainTextEdit>(window, "propertiesMemo")->toPlainText().toStdString(),
            "No file selected");
  // Every option that needs an inspected file waits for one. Only the format choice already shows
  // its default, the FLV player.
  for (QWidget* control : std::initializer_list<QWidget*>{
           Find<QLineEdit>(window, "widthEdit"), Find<QLineEdit>(window, "heightEdit"),
           Find<QLineEdit>(window, "keyframeEdit"), Find<QCheckBox>(window, "resizeCheck"),
           Find<QCheckBox>(window, "audioCheck"), Find<QRadioButton>(window, "flvPlayerButton"),
           Find<QRadioButton>(window, "flvButton"), Find<QRadioButton>(window, "swfButton"),
           Find<QPushButton>(window, "convertButton"), Find<QSlider>(window, "qualitySlider")}) {
    EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
  }
  EXPECT_TRUE(Find<QRadioButton>(window, "flvPlayerButton")->isChecked());
  EXPECT_FALSE(Find<QProgressBar>(window, "progressBar")->isVisible());
  EXPECT_EQ(window.Quality(), 90);
  // Nothing saved: the user's own folder (here the home folder, with no videos folder).
  EXPECT_EQ(window.OutputFolder(), home_.path() + "/");
  EXPECT_EQ(Find<PathLabel>(window, "outputFolderLabel")->Path().toStdString(), home_.path() + "/");
}

TEST_F(MainWindowTest, OnAScreen600HighTheWindowStartsShorterWithTheLowerControlsMovedUp) {
  MainWindow& window = Open();
  QApplication::processEvents();
  // Positions in the designed arrangement, taken before the window is arranged for the smaller
  // screen so the two can be compared.
  const int designedButtonTop =
      Find<QPushButton>(window, "convertButton")->mapTo(&window, QPoint()).y();
  const int designedStripHeight = Find<QListWidget>(window, "looksStrip")->height();
  window.ArrangeForScreen(QSize(800, 600));
  QApplication::processEvents();
  EXPECT_LE(window.height(), 540);
  EXPECT_LT(Find<QListWidget>(window, "looksStrip")->height(), designedStripHeight);
  // The rule under test: the icon height is the strip's height less 30.
  EXPECT_EQ(Find<QListWidget>(window, "looksStrip")->iconSize().height(),
            Find<QListWidget>(window, "looksStrip")->height() - 30);
  EXPECT_LE(Find<QPushButton>(window, "convertButton")->mapTo(&window, QPoint()).y(),
            designedButtonTop);
  const QRect strip(Find<QListWidget>(window, "looksStrip")->mapTo(&window, QPoint()),
                    Find<QListWidget>(window, "looksStrip")->size());
  // Even when shortened, the strip must end above the status bar.
  EXPECT_LE(strip.bottom(), window.statusBar()->geometry().top());
  SaveScreenshot(window, "main-window-600.png");
}

TEST_F(MainWindowTest, ListsVideosOfTheChosenFolderWhateverTheCaseOfTheirExtension) {
  Open();
  // pal.AVI is listed although its extension is upper case, while notes.txt is left out.
  EXPECT_EQ(ListedFiles(), (std::vector<std::string>{"broken.mpg", "clip.avi", "pal.AVI"}));
  EXPECT_EQ(window_->LastFolder(), sources_.path());
}

TEST_F(MainWindowTest, InspectionFillsMemoSizeAudioAndLooks) {
  MainWindow& window = Open();
  Choose("clip.avi");
  WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
  const std::string memo =
      Find<QPlainTextEdit>(window, "propertiesMemo")->toPlainText().toStdString();
  EXPECT_NE(memo.find("Filename: clip.avi"), std::string::npos) << memo;
  EXPECT_NE(memo.find("Width x Height: 640 x 480 pixels"), std::string::npos) << memo;
  EXPECT_NE(memo.find("Frames: 300"), std::string::npos) << memo;
  EXPECT_EQ(Find<QLineEdit>(window, "widthEdit")->text(), "640");
  EXPECT_EQ(Find<QLineEdit>(window, "heightEdit")->text(), "480");
  EXPECT_FALSE(Find<QLineEdit>(window, "widthEdit")->isEnabled());
  EXPECT_TRUE(Find<QCheckBox>(window, "resizeCheck")->isEnabled());
  EXPECT_TRUE(Find<QCheckBox>(window, "audioCheck")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>(window, "stereoCheck")->isChecked());
  EXPECT_EQ(Find<QComboBox>(window, "audioQualityBox")->currentIndex(), 0);
  EXPECT_EQ(Find<QSlider>(window, "qualitySlider")->value(), 90);
  EXPECT_EQ(Find<QLabel>(window, "qualityCaption")->text().toStdString(),
            "Quality / file size: 90");
  EXPECT_FALSE(Find<PreviewView>(window, "previewView")->Picture().isNull());
  // Natural order: the plain player first, skin10 after skin2.
  ASSERT_EQ(Find<QListWidget>(window, "looksStrip")->count(), 4);
  EXPECT_EQ(Find<QListWidget>(window, "looksStrip")->item(3)->toolTip().toStdString(),
            "skin10.png");
  EXPECT_EQ(Find<QListWidget>(window, "looksStrip")->currentRow(), 0);

  // A file without sound switches the audio options off.
  Choose("pal.AVI");
  WaitFor([&] { return Find<QLineEdit>(window, "widthEdit")->text() == "720"; });
  EXPECT_FALSE(Find<QCheckBox>(window, "audioCheck")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>(window, "audioCheck")->isEnabled());
  EXPECT_FALSE(Find<QComboBox>(window, "audioQualityBox")->isEnabled());
}

TEST_F(MainWindowTest, ANewerChoiceSupersedesARunningInspection) {
  MainWindow& window = Open();
  // With this marker present, the script waits two seconds before it prints clip.avi's probe text.
  testing::WriteFile(programs_ / "slow-clip.avi", "");
  const QString clip = QString::fromStdString(sources_ / "clip.avi");
  const QString pal = QString::fromStdString(sources_ / "pal.AVI");
  WaitFor([&] { return Files().index(clip).isValid() && Files().index(pal).isValid(); });
  auto* memo = Find<QPlainTextEdit>(window, "propertiesMemo");
  QStringList memos;
  // Records every text the memo ever holds, so even a brief display of clip.avi's result would be
  // caught.
  QObject::connect(memo, &QPlainTextEdit::textChanged, [&] { memos << memo->toPlainText(); });
  auto* selection = Find<QTreeView>(window, "fileList")->selectionModel();
  // The slow file first, the other one quickly after: what comes of the slow
  // one's inspection is never shown.
  selection->select(Files().index(clip),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // The selection starts the inspection at once, before any event is processed.
  EXPECT_TRUE(window.Inspecting());
  selection->select(Files().index(pal),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  WaitFor([&] { return !window.Inspecting(); });
  EXPECT_FALSE(window.Inspecting());
  EXPECT_EQ(window.SourceFile(), pal.toStdString());
  EXPECT_EQ(Find<QLineEdit>(window, "widthEdit")->text(), "720");
  EXPECT_EQ(memo->toPlainText().split('\n').first().toStdString(), "Filename: pal.AVI");
  EXPECT_TRUE(Find<QPushButton>(window, "convertButton")->isEnabled());
  // 640 x 480 belongs only to clip.avi, so no memo may have mentioned it.
  for (const QString& shown : memos) {
    EXPECT_FALSE(shown.contains(QStringLiteral("640 x 480"))) << shown.toStdString();
  }
}

TEST_F(MainWindowTest, TheWindowAnswersWhileASlowFileIsInspected) {
  MainWindow& window = Open();
  testing::WriteFile(programs_ / "slow-clip.avi", "");
  StartChoosing("clip.avi");
  ASSERT_TRUE(window.Inspecting());
  // Until the file is known, it cannot be converted with the last file's options.
  EXPECT_FALSE(Find<QPushButton>(window, "convertButton")->isEnabled());
  // The slow probe keeps the inspection going for about two seconds, and the loop is measured over
  // that time.
  ExpectTheLoopAnswers([&] { return window.Inspecting(); }, "while inspecting");
  EXPECT_TRUE(Find<QPushButton>(window, "convertButton")->isEnabled());
  EXPECT_EQ(Find<QLineEdit>(window, "widthEdit")->text(), "640");
}

TEST_F(MainWindowTest, ClosingDuringAnInspectionStopsItAndClosesAfterwards) {
  MainWindow& window = Open();
  testing::WriteFile(programs_ / "slow-clip.avi", "");
  StartChoosing("clip.avi");
  ASSERT_TRUE(window.Inspecting());
  // The close waits for the inspection to stop, so the window is still visible right after this
  // call.
  window.close();
  EXPECT_TRUE(window.isVisible());
  WaitFor([&] { return !window.isVisible(); });
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.Inspecting());
  // The width reads 0, so the result of clip.avi's inspection was never applied.
  EXPECT_EQ(Find<QLineEdit>(window, "widthEdit")->text(), "0");
}

TEST_F(MainWindowTest, AnInspectionErrorEndsTheMemoAndRefusesConversion) {
  MainWindow& window = Open();
  Choose("clip.avi");
  WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
  Choose("broken.mpg");
  WaitFor([&] { return !Find<QPushButton>(window, "convertButton")->isEnabled(); });
  // The error line replaces the file's properties entirely.
  EXPECT_EQ(Find<QPlainTextEdit>(window, "propertiesMemo")->toPlainText().toStdString(),
            "Filename: broken.mpg\nError 24: Unknown video format");
  EXPECT_FALSE(Find<QPushButton>(window, "convertButton")->isEnabled());
}

TEST_F(MainWindowTest, SelectingNothingDisablesEveryOption) {
  MainWindow& window = Open();
  Choose("clip.avi");
  WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
  // Checked so the test can see that the deselection clears it.
  Find<QCheckBox>(window, "resizeCheck")->setChecked(true);
  Find<QTreeView>(window, "fileList")->clearSelection();
  WaitFor([&] { return window.SourceFile().empty(); });
  EXPECT_EQ(Find<QPlainTextEdit>(window, "propertiesMemo")->toPlainText().toStdString(),
            "No file selected");
  EXPECT_EQ(Find<QLineEdit>(window, "widthEdit")->text(), "0");
  EXPECT_EQ(Find<QLineEdit>(window, "heightEdit")->text(), "0");
  // Preservation of the aspect ratio is on again, as it is before any file has been chosen.
  EXPECT_TRUE(Find<QCheckBox>(window, "preserveCheck")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>(window, "resizeCheck")->isChecked());
  for (QWidget* control : std::initializer_list<QWidget*>{
           Find<QLineEdit>(window, "widthEdit"), Find<QLineEdit>(window, "heightEdit"),
           Find<QLineEdit>(window, "keyframeEdit"), Find<QCheckBox>(window, "preserveCheck"),
           Find<QCheckBox>(window, "resizeCheck"), Find<QCheckBox>(window, "audioCheck"),
           Find<QCheckBox>(window, "stereoCheck"), Find<QComboBox>(window, "audioQualityBox"),
           Find<QRadioButton>(window, "swfButton"), Find<QPushButton>(window, "convertButton"),
           Find<QSlider>(window, "qualitySlider"), Find<QLabel>(window, "looksCaption")}) {
    EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
  }
  EXPECT_EQ(Find<QListWidget>(window, "looksStrip")->count(), 0);
  EXPECT_TRUE(Find<PreviewView>(window, "previewView")->Picture().isNull());
  EXPECT_EQ(window.Quality(), 90);
  // With nothing chosen, the caption keeps its words but shows no number.
  EXPECT_EQ(Find<QLabel>(window, "qualityCaption")->text().toStdString(), "Quality / file size: ");
}

// typeWidth tells which field is typed into; `other` holds the value expected in the remaining
// field.
struct AspectCase {
  const char* file;
  bool typeWidth;
  const char* typed;
  const char* other;
};

TEST_F(MainWindowTest, AspectRatioFollowsTheTypedSideRoundingHalvesToEven) {
  // Worked through: clip.avi is 640 x 480, so width 320 gives height 240, and height 100 gives
  // width 133.3, shown as 133. pal.AVI is 720 x 576, so 100 gives 80 and 250 gives 200. Width 6
  // gives 4.5 and width 2 gives 1.5, which are rounded to the even neighbours 4 and 2.
  const AspectCase cases[] = {
      {"clip.avi", true, "320", "240"}, {"clip.avi", false, "100", "133"},
      {"pal.AVI", true, "100", "80"},   {"pal.AVI", true, "250", "200"},
      {"clip.avi", true, "6", "4"},     {"clip.avi", true, "2", "2"},
  };
  MainWindow& window = Open();
  for (const AspectCase& test : cases) {
    Choose(test.file);
    WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
    Find<QCheckBox>(window, "resizeCheck")->setChecked(true);
    ASSERT_TRUE(Find<QLineEdit>(window, "widthEdit")->isEnabled());
    QLineEdit* typed = test.typeWidth ? Find<QLineEdit>(window, "widthEdit")
                                      : Find<QLineEdit>(window, "heightEdit");
    QLineEdit* other = test.typeWidth ? Find<QLineEdit>(window, "heightEdit")
                                      : Find<QLineEdit>(window, "widthEdit");
    Retype(typed, test.typed);
    EXPECT_EQ(other->text().toStdString(), test.other) << test.file << " " << test.typed;
    // Unchecking puts the source size back, so each case starts from it.
    Find<QCheckBox>(window, "resizeCheck")->setChecked(false);
  }
}

TEST_F(MainWindowTest, WithoutPreservationEachFieldStandsAloneAndEmptyFieldsRefill) {
  MainWindow& window = Open();
  Choose("clip.avi");
  WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
  Find<QCheckBox>(window, "resizeCheck")->setChecked(true);
  Find<QCheckBox>(window, "preserveCheck")->setChecked(false);
  Retype(Find<QLineEdit>(window, "widthEdit"), "300");
  // Without preservation, typing a width leaves the height at 480.
  EXPECT_EQ(Find<QLineEdit>(window, "heightEdit")->text(), "480");
  Retype(Find<QLineEdit>(window, "heightEdit"), "0");
  // A zero that is typed and then left behind refills the field with the source height, without
  // touching the width of 300.
  Leave(Find<QLineEdit>(window, "heightEdit"));
  EXPECT_EQ(Find<QLineEdit>(window, "widthEdit")->text(), "300");
  EXPECT_EQ(Find<QLineEdit>(window, "heightEdit")->text(), "480");
  Find<QLineEdit>(window, "widthEdit")->clear();
  Leave(Find<QLineEdit>(window, "widthEdit"));
  // An emptied width refills with the source width, 640.
  EXPECT_EQ(Find<QLineEdit>(window, "widthEdit")->text(), "640");
  // Turning preservation back on recomputes the height from the width.
  Retype(Find<QLineEdit>(window, "widthEdit"), "320");
  Find<QCheckBox>(window, "preserveCheck")->setChecked(true);
  EXPECT_EQ(Find<QLineEdit>(window, "heightEdit")->text(), "240");
  // Unchecking "Resize the movie" puts the source size back.
  Find<QCheckBox>(window, "resizeCheck")->setChecked(false);
  EXPECT_EQ(Find<QLineEdit>(window, "widthEdit")->text(), "640");
  EXPECT_EQ(Find<QLineEdit>(window, "heightEdit")->text(), "480");
  EXPECT_FALSE(Find<QLineEdit>(window, "widthEdit")->isEnabled());
}

TEST_F(MainWindowTest, NumberFieldsTakeDigitsOnly) {
  MainWindow& window = Open();
  Choose("clip.avi");
  WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
  Find<QCheckBox>(window, "resizeCheck")->setChecked(true);
  Find<QCheckBox>(window, "preserveCheck")->setChecked(false);
  for (QLineEdit* field :
       {Find<QLineEdit>(window, "widthEdit"), Find<QLineEdit>(window, "heightEdit"),
        Find<QLineEdit>(window, "keyframeEdit")}) {
    field->clear();
    // Letters, signs and spaces are dropped, and Escape changes nothing, so only the digits of
    // both strings remain: 1 and 2, then 3, 4 and 5.
    QTest::keyClicks(field, "1a-2");
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::keyClicks(field, " 3x45");
    EXPECT_EQ(field->text().toStdString(), "1234") << field->objectName().toStdString();
  }
}

TEST_F(MainWindowTest, KeyframeIntervalRule) {
  struct Case {
    const char* typed;
    const char* result;
  };
  // An empty field gives 20, 0 gives 1, anything above the 300 frames gives 300, and a value
  // inside that range stays as typed.
  const Case cases[] = {{"", "20"}, {"0", "1"}, {"5000", "300"}, {"45", "45"}};
  MainWindow& window = Open();
  Choose("clip.avi");
  WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
  ASSERT_EQ(window.Source().frameCount, 300);
  for (const Case& test : cases) {
    Find<QLineEdit>(window, "keyframeEdit")->setText(test.typed);
    Leave(Find<QLineEdit>(window, "keyframeEdit"));
    EXPECT_EQ(Find<QLineEdit>(window, "keyframeEdit")->text().toStdString(), test.result)
        << "typed '" << test.typed << "'";
  }
  // A frame count below 20 is the cap of an empty field.
  window.Source().frameCount = 12;
  Find<QLineEdit>(window, "keyframeEdit")->clear();
  Leave(Find<QLineEdit>(window, "keyframeEdit"));
  EXPECT_EQ(Find<QLineEdit>(window, "keyframeEdit")->text(), "12");
}

TEST_F(MainWindowTest, FormatRuleEmptiesAndRefillsTheLooksKeepingTheChoice) {
  MainWindow& window = Open();
  Choose("clip.avi");
  WaitFor([&] { return Find<QListWidget>(window, "looksStrip")->count() == 4; });
  // Row 2 of player, skin1, skin2 and skin10.
  Find<QListWidget>(window, "looksStrip")->setCurrentRow(2);
  EXPECT_EQ(window.LookIndex(), 2);
  Click(Find<QRadioButton>(window, "flvButton"));
  // Plain FLV shows no looks and offers no link.
  EXPECT_EQ(Find<QListWidget>(window, "looksStrip")->count(), 0);
  EXPECT_FALSE(Find<QLabel>(window, "looksCaption")->isEnabled());
  EXPECT_FALSE(Find<QLineEdit>(window, "linkEdit")->isEnabled());
  Click(Find<QRadioButton>(window, "swfButton"));
  EXPECT_TRUE(Find<QLineEdit>(window, "linkEdit")->isEnabled());
  EXPECT_TRUE(Find<QLabel>(window, "linkCaption")->isEnabled());
  EXPECT_EQ(Find<QListWidget>(window, "looksStrip")->count(), 0);
  Click(Find<QRadioButton>(window, "flvPlayerButton"));
  EXPECT_FALSE(Find<QLineEdit>(window, "linkEdit")->isEnabled());
  ASSERT_EQ(Find<QListWidget>(window, "looksStrip")->count(), 4);
  // With the looks back, the earlier choice comes back too.
  EXPECT_EQ(Find<QListWidget>(window, "looksStrip")->currentRow(), 2);
  EXPECT_TRUE(Find<QLabel>(window, "looksCaption")->isEnabled());
  // Row 2 is skin index 2, and in natural order that is skin2.png.
  EXPECT_EQ(window.MakeRequest().skinIndex, 2);
  EXPECT_EQ(window.MakeRequest().skinImagePath, programs_ / "Players/skin2.png");
}

TEST_F(MainWindowTest, AudioRuleAndQualitySlider) {
  MainWindow& window = Open();
  Choose("clip.avi");
  WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
  Find<QCheckBox>(window, "audioCheck")->setChecked(false);
  // Without audio, the controls that depend on it are off.
  EXPECT_FALSE(Find<QCheckBox>(window, "stereoCheck")->isEnabled());
  EXPECT_FALSE(Find<QComboBox>(window, "audioQualityBox")->isEnabled());
  EXPECT_FALSE(Find<QLabel>(window, "audioQualityCaption")->isEnabled());
  Find<QCheckBox>(window, "audioCheck")->setChecked(true);
  EXPECT_TRUE(Find<QComboBox>(window, "audioQualityBox")->isEnabled());
  Find<QSlider>(window, "qualitySlider")->setValue(42);
  // The caption follows the slider at once.
  EXPECT_EQ(window.Quality(), 42);
  EXPECT_EQ(Find<QLabel>(window, "qualityCaption")->text().toStdString(),
            "Quality / file size: 42");
  // A new inspection shows the quality as it was.
  Choose("pal.AVI");
  WaitFor([&] { return Find<QLineEdit>(window, "widthEdit")->text() == "720"; });
  // The slider keeps the user's value of 42 across a new inspection rather than going back to 90.
  EXPECT_EQ(Find<QSlider>(window, "qualitySlider")->value(), 42);
  EXPECT_EQ(window.Quality(), 42);
}

TEST_F(MainWindowTest, SettingsComeBackAfterARestart) {
  {
    MainWindow& window = Open();
    // The output folder, the quality and the size are set; closing then saves them.
    window.SetOutputFolder(sources_.path());
    Find<QSlider>(window, "qualitySlider")->setValue(55);
    window.resize(900, 700);
    window.close();
  }
  // The block has ended, so no reference to the old window is used after it goes.
  window_.reset();
  // Created without Open, so no folder is chosen and no window is shown: everything it reports
  // comes from the saved settings.
  window_ = std::make_unique<MainWindow>();
  EXPECT_EQ(window_->LastFolder(), sources_.path());
  EXPECT_EQ(window_->OutputFolder(), sources_.path());
  EXPECT_EQ(window_->Quality(), 55);
  EXPECT_EQ(window_->width(), 900);
  EXPECT_EQ(window_->height(), 700);
}

TEST_F(MainWindowTest, TheRuffleChoiceGoesIntoTheRequestAndComesBackAfterARestart) {
  {
    MainWindow& window = Open();
    // Index 0 is the default and maps to kPublic, index 1 maps to kCopy, and index 2 maps to
    // kNone.
    EXPECT_EQ(Find<QComboBox>(window, "ruffleModeBox")->currentText().toStdString(), "Ruffle: web");
    EXPECT_EQ(window.MakeRequest().ruffle, RuffleMode::kPublic);
    Find<QComboBox>(window, "ruffleModeBox")->setCurrentIndex(1);
    EXPECT_EQ(Find<QComboBox>(window, "ruffleModeBox")->currentText().toStdString(),
              "Ruffle: copy");
    EXPECT_EQ(window.MakeRequest().ruffle, RuffleMode::kCopy);
    window.close();
  }
  window_.reset();
  window_ = std::make_unique<MainWindow>();
  EXPECT_EQ(window_->MakeRequest().ruffle, RuffleMode::kCopy);
  Find<QComboBox>(*window_, "ruffleModeBox")->setCurrentIndex(2);
  EXPECT_EQ(window_->MakeRequest().ruffle, RuffleMode::kNone);
}

TEST_F(MainWindowTest, ConvertNowRunsOneConversionAndReportsItOnce) {
  MainWindow& window = Open();
  window.SetOutputFolder(home_.path());
  Choose("clip.avi");
  WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
  Click(Find<QRadioButton>(window, "flvButton"));
  MessageBoxAnswerer answerer;
  ConvertNow();
  // One message for one conversion.
  ASSERT_EQ(answerer.texts.size(), 1u);
  EXPECT_EQ(answerer.texts[0], "The file clip.flv has been successfully created.");
  EXPECT_FALSE(Find<QProgressBar>(window, "progressBar")->isVisible());
  EXPECT_FALSE(window.Converting());
  // Exactly one URL is opened, under the output folder.
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_NE(opened_[0].find("file://" + home_.path() + "/"), std::string::npos) << opened_[0];
  bool found = false;
  // The search goes through subfolders, since the results may be put in a folder of their own
  // below the output folder, as the waiting test further down shows.
  for (const auto& entry : fs::recursive_directory_iterator(home_.path())) {
    if (entry.path().filename() == "clip.flv") found = true;
  }
  EXPECT_TRUE(found);
}

TEST_F(MainWindowTest, DuringAConversionTheChoicesAreLockedAndEscapeOrStopEndsIt) {
  // Each pass opens a new window and removes the run log and the slow marker left by the previous
  // pass.
  for (const bool byButton : {false, true}) {
    SCOPED_TRACE(byButton ? "the Stop button" : "Escape");
    fs::remove(programs_ / "runs");
    fs::remove(programs_ / "slow");
    MainWindow& window = Open();
    window.SetOutputFolder(home_.path());
    Choose("clip.avi");
    WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
    EXPECT_FALSE(Find<QPushButton>(window, "stopButton")->isEnabled());
    Click(Find<QRadioButton>(window, "flvButton"));
    // Written after the inspection, so only the encoding waits: with this marker the script sleeps
    // for 30 seconds after printing its progress line.
    testing::WriteFile(programs_ / "slow", "");
    MessageBoxAnswerer answerer;
    bool tried = false;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
      // Acts once, when the progress bar shows, the status line asks for Escape, and the script's
      // last run is the encoding to FLV, so the encoder is known to be running.
      if (tried || !Find<QProgressBar>(window, "progressBar")->isVisible() ||
          Find<QLabel>(window, "statusText")->text() != QStringLiteral("Press ESC to abort") ||
          Lines(programs_ / "runs").back().find(".flv") == std::string::npos) {
        return;
      }
      tried = true;
      // The file choice and the options wait; a second start is refused.
      for (QWidget* control : std::initializer_list<QWidget*>{
               Find<QTreeView>(window, "fileList"), Find<QTreeView>(window, "folderTree"),
               Find<QLineEdit>(window, "widthEdit"), Find<QRadioButton>(window, "swfButton"),
               Find<QComboBox>(window, "ruffleModeBox"),
               Find<QPushButton>(window, "selectFolderButton"),
               Find<QListWidget>(window, "looksStrip"),
               Find<QPushButton>(window, "convertButton")}) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
      }
      EXPECT_TRUE(Find<QPushButton>(window, "stopButton")->isEnabled());
      // A second click must not start anything: the count of encodings below stays at one.
      QTest::mouseClick(Find<QPushButton>(window, "convertButton"), Qt::LeftButton);
      const QModelIndex other = Files().index(QString::fromStdString(sources_ / "pal.AVI"));
      // A new selection during the conversion leaves the source unchanged.
      Find<QTreeView>(window, "fileList")
          ->selectionModel()
          ->select(other, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      EXPECT_EQ(window.SourceFile(), sources_ / "clip.avi");
      if (byButton)
        QTest::mouseClick(Find<QPushButton>(window, "stopButton"), Qt::LeftButton);
      else
        QTest::keyClick(Find<QPlainTextEdit>(window, "propertiesMemo"), Qt::Key_Escape);
    });
    during.start(20);
    QTest::mouseClick(Find<QPushButton>(window, "convertButton"), Qt::LeftButton);
    WaitFor([&] { return tried && !window.Converting(); });
    QApplication::processEvents();
    EXPECT_TRUE(tried);
    EXPECT_EQ(answerer.texts, std::vector<std::string>{"File conversion has been aborted."});
    // A stop the user chose is no error.
    EXPECT_EQ(answerer.icons, std::vector<QMessageBox::Icon>{QMessageBox::Information});
    EXPECT_FALSE(Find<QProgressBar>(window, "progressBar")->isVisible());
    EXPECT_EQ(Find<QLabel>(window, "statusText")->text(), "");
    // Only runs whose arguments name an .flv are encodings; inspections and previews are not
    // counted.
    int encodings = 0;
    for (const std::string& line : Lines(programs_ / "runs")) {
      if (line.find(".flv") != std::string::npos) ++encodings;
    }
    EXPECT_EQ(encodings, 1);
    // Unlocked again, for the file that was chosen.
    EXPECT_TRUE(Find<QTreeView>(window, "fileList")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>(window, "keyframeEdit")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(window, "convertButton")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(window, "stopButton")->isEnabled());
    // Reset so that the next pass opens its own window.
    window_.reset();
  }
}

// The rows of the queue: each file's name and state.
std::vector<std::pair<std::string, std::string>> QueueRows(QWidget& window) {
  // Column 0 holds the file name and column 1 its state.
  std::vector<std::pair<std::string, std::string>> rows;
  auto* list = Find<QTreeWidget>(window, "queueList");
  for (int row = 0; row < list->topLevelItemCount(); ++row) {
    rows.emplace_back(list->topLevelItem(row)->text(0).toStdString(),
                      list->topLevelItem(row)->text(1).toStdString());
  }
  return rows;
}

TEST_F(MainWindowTest, AQueueConvertsItsFilesInOrderWithOneSummaryAndOneFolder) {
  for (const char* name : {"a.avi", "b.avi", "c.avi"}) {
    // Three more sources, each 320 x 240 with sound.
    AddSource(name, ProbeText(name, "mpeg4, yuv420p, 320x240, 25.00 fps(r)", true));
  }
  MainWindow& window = Open();
  window.SetOutputFolder(home_.path());
  Click(Find<QRadioButton>(window, "flvButton"));
  window.AddFiles(
      {QString::fromStdString(sources_ / "a.avi"), QString::fromStdString(sources_ / "b.avi"),
       QString::fromStdString(sources_ / "clip.avi"), QString::fromStdString(sources_ / "c.avi")});
  EXPECT_TRUE(Find<QWidget>(window, "queue")->isVisible());
  EXPECT_EQ(QueueRows(window),
            (std::vector<std::pair<std::string, std::string>>{{"a.avi", "Waiting"},
                                                              {"b.avi", "Waiting"},
                                                              {"clip.avi", "Waiting"},
                                                              {"c.avi", "Waiting"}}));
  // A file not yet started leaves the queue.
  auto* list = Find<QTreeWidget>(window, "queueList");
  // Row 2 is clip.avi, removed before anything starts.
  list->topLevelItem(2)->setSelected(true);
  QTest::mouseClick(Find<QPushButton>(window, "removeFromQueueButton"), Qt::LeftButton);
  ASSERT_TRUE(Find<QPushButton>(window, "convertButton")->isEnabled());
  MessageBoxAnswerer answerer;
  ConvertNow();
  EXPECT_EQ(QueueRows(window), (std::vector<std::pair<std::string, std::string>>{
                                   {"a.avi", "Done"}, {"b.avi", "Done"}, {"c.avi", "Done"}}));
  // One after another, in order: every run of the encoder names its source.
  std::vector<std::string> order;
  // Several runs in a row may name the same source, so repeated names in a row are collapsed; name
  // + 1 drops the leading slash.
  for (const std::string& line : Lines(programs_ / "runs")) {
    for (const char* name : {"/a.avi", "/b.avi", "/c.avi", "/clip.avi"}) {
      if (line.find(sources_.path() + name) != std::string::npos &&
          (order.empty() || order.back() != name + 1))
        order.push_back(name + 1);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a.avi", "b.avi", "c.avi"}));
  for (const char* name : {"a.flv", "b.flv", "c.flv"}) {
    bool found = false;
    for (const auto& entry : fs::recursive_directory_iterator(home_.path())) {
      if (entry.path().filename() == name) found = true;
    }
    EXPECT_TRUE(found) << name;
  }
  // One summary for the whole queue, not one message per file.
  EXPECT_EQ(answerer.texts, std::vector<std::string>{"3 of 3 files have been converted."});
  // Only the output folder is opened, once, at the end of the queue.
  EXPECT_EQ(opened_, std::vector<std::string>{"file://" + home_.path()});
}

TEST_F(MainWindowTest, DroppedFilesAndAFolderOfVideosJoinTheQueue) {
  MainWindow& window = Open();
  fs::create_directories(sources_ / "more");
  testing::WriteFile(sources_ / "more/y.MPG", "RIFF");
  testing::WriteFile(sources_ / "more/x.avi", "RIFF");
  testing::WriteFile(sources_ / "more/notes.txt", "not a video");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(sources_ / "clip.avi")),
                QUrl::fromLocalFile(QString::fromStdString(sources_ / "pal.AVI")),
                QUrl::fromLocalFile(QString::fromStdString(sources_ / "more"))});
  // The enter event must be accepted for a drop to follow, as it is on a desktop.
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  EXPECT_TRUE(drop.isAccepted());
  // The folder adds its videos, whatever the case of their extensions, and leaves notes.txt out.
  EXPECT_EQ(QueueRows(window),
            (std::vector<std::pair<std::string, std::string>>{{"clip.avi", "Waiting"},
                                                              {"pal.AVI", "Waiting"},
                                                              {"x.avi", "Waiting"},
                                                              {"y.MPG", "Waiting"}}));
  EXPECT_TRUE(Find<QPushButton>(window, "convertButton")->isEnabled());
  // One file alone is chosen, as a click in the list would choose it.
  Find<QTreeWidget>(window, "queueList")->selectAll();
  QTest::mouseClick(Find<QPushButton>(window, "removeFromQueueButton"), Qt::LeftButton);
  EXPECT_FALSE(Find<QWidget>(window, "queue")->isVisible());
  // A single file added on its own is chosen rather than queued.
  window.AddFiles({QString::fromStdString(sources_ / "pal.AVI")});
  WaitFor([&] { return Find<QLineEdit>(window, "widthEdit")->text() == "720"; });
  EXPECT_EQ(window.SourceFile(), sources_ / "pal.AVI");
}

TEST_F(MainWindowTest, EscapeAndStopEndTheWaitForAFolderAnotherProgramWritesInto) {
  for (const bool byButton : {false, true}) {
    SCOPED_TRACE(byButton ? "the Stop button" : "Escape");
    MainWindow& window = Open();
    window.SetOutputFolder(home_.path());
    Choose("clip.avi");
    WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
    Click(Find<QRadioButton>(window, "flvButton"));
    // Another program holds the lock of the folder the results go to.
    const std::string folder = home_ / "clip_avi_FLV";
    fs::create_directories(folder);
    QProcess holder;
    // flock holds an exclusive lock on the folder while sleep runs, for up to 60 seconds.
    holder.start(QStringLiteral("flock"), {QStringLiteral("-x"), QString::fromStdString(folder),
                                           QStringLiteral("sleep"), QStringLiteral("60")});
    ASSERT_TRUE(holder.waitForStarted());
    // Gives flock time to take the lock before the conversion starts.
    QTest::qWait(200);
    MessageBoxAnswerer answerer;
    QTest::mouseClick(Find<QPushButton>(window, "convertButton"), Qt::LeftButton);
    // The status line tells the user about the wait.
    WaitFor([&] {
      return Find<QLabel>(window, "statusText")->text().contains(QStringLiteral("waiting for"));
    });
    EXPECT_TRUE(window.Converting());
    if (byButton)
      QTest::mouseClick(Find<QPushButton>(window, "stopButton"), Qt::LeftButton);
    else
      QTest::keyClick(Find<QTreeView>(window, "fileList"), Qt::Key_Escape);
    WaitFor([&] { return !window.Converting(); });
    QApplication::processEvents();
    EXPECT_FALSE(window.Converting());
    EXPECT_EQ(answerer.texts, std::vector<std::string>{"File conversion has been aborted."});
    // Ends the holder in each pass, so the next pass can start its own.
    holder.kill();
    holder.waitForFinished();
    window_.reset();
  }
}

TEST_F(MainWindowTest, AMissingTemporaryFolderIsSaidFirstAndClearly) {
  // Set before the window exists, to a folder that was never made.
  setenv("TMPDIR", (temp_ / "gone").c_str(), 1);
  MainWindow& window = Open();
  Choose("clip.avi");
  const QString memo = Find<QPlainTextEdit>(window, "propertiesMemo")->toPlainText();
  // The missing folder is reported first, as error 1 naming its path, and the later error 23 does
  // not follow it.
  EXPECT_TRUE(memo.startsWith(QStringLiteral("Filename: clip.avi\nError 1. ")))
      << memo.toStdString();
  EXPECT_TRUE(memo.contains(QString::fromStdString(temp_ / "gone"))) << memo.toStdString();
  EXPECT_FALSE(memo.contains(QStringLiteral("Error 23"))) << memo.toStdString();
  EXPECT_FALSE(Find<QPushButton>(window, "convertButton")->isEnabled());
}

TEST_F(MainWindowTest, AFirstStartSaysWhereToBeginAndOffersItsMenuOnAButton) {
  MainWindow& window = Open();
  EXPECT_EQ(Find<QLabel>(window, "statusText")->text().toStdString(),
            "Choose a folder on the left and a video in the list, or drop videos onto this "
            "window.");
  auto* menu = Find<QToolButton>(window, "menuButton");
  EXPECT_TRUE(menu->isVisible());
  // The button carries the same menu that a right click opens.
  EXPECT_EQ(menu->menu(), Find<QMenu>(window, "popupMenu"));
  Choose("clip.avi");
  // Choosing a file clears the hint.
  EXPECT_EQ(Find<QLabel>(window, "statusText")->text(), "");
}

TEST_F(MainWindowTest, ClosingDuringAConversionStopsItAndClosesAfterwards) {
  MainWindow& window = Open();
  window.SetOutputFolder(home_.path());
  Choose("clip.avi");
  WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
  testing::WriteFile(programs_ / "slow", "");
  MessageBoxAnswerer answerer;
  QTimer during;
  QObject::connect(&during, &QTimer::timeout, [&] {
    // Acts once the conversion shows its progress.
    if (!Find<QProgressBar>(window, "progressBar")->isVisible() || !window.Converting()) return;
    during.stop();
    // Closing is held back while the conversion stops, so the window is still visible right after
    // this call.
    window.close();
    EXPECT_TRUE(window.isVisible());
  });
  during.start(20);
  QTest::mouseClick(Find<QPushButton>(window, "convertButton"), Qt::LeftButton);
  WaitFor([&] { return !window.isVisible(); });
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(answerer.texts, std::vector<std::string>{"File conversion has been aborted."});
}

TEST_F(MainWindowTest, MissingEncoderShowsTheFatalMessageOnceAndCloses) {
  fs::remove(programs_ / "mmpeg");
  // Created first, so that a box shown while the window starts is answered. Open is not used,
  // because the window is not expected to stay open.
  MessageBoxAnswerer answerer;
  window_ = std::make_unique<MainWindow>();
  window_->show();
  WaitFor([&] { return !answerer.texts.empty() && !window_->isVisible(); });
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(answerer.texts, std::vector<std::string>{
                                "Fatal error: Could not load the library. Please re-install this "
                                "program."});
}

TEST_F(MainWindowTest, HelpAndAbout) {
  MainWindow& window = Open();
  Find<QAction>(window, "helpAction")->trigger();
  ASSERT_EQ(opened_.size(), 1u);
  // Help opens the help page through the URL opener.
  EXPECT_EQ(opened_[0], "file://" + programs_.path() + "/help/index.html");
  window.activateWindow();
  Find<QListWidget>(window, "looksStrip")->setFocus();
  QApplication::processEvents();
  // Focus may not reach the strip on every platform, so the topic of the focused control is
  // checked only when it does.
  if (QApplication::focusWidget() == Find<QListWidget>(window, "looksStrip")) {
    Find<QAction>(window, "helpAction")->trigger();
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_EQ(opened_[1], "file://" + programs_.path() + "/help/index.html#topic1");
  }
  EXPECT_EQ(HelpUrl(2).fragment().toStdString(), "topic2");
  // Scheduled before the trigger because the About dialog runs its own event loop, and the trigger
  // returns only after the dialog closes.
  QTimer::singleShot(50, [&] {
    QWidget* about = QApplication::activeModalWidget();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle().toStdString(), "About");
    // In the middle of the desktop.
    const QPoint middle = about->screen()->availableGeometry().center();
    // Centred within 4 pixels of the middle of the available area, counting both axes together.
    EXPECT_LE((about->frameGeometry().center() - middle).manhattanLength(), 4);
    QTest::keyClick(about, Qt::Key_Escape);
  });
  Find<QAction>(window, "aboutAction")->trigger();
}

TEST_F(MainWindowTest, TestPagesOpenThroughTheBrowserPreview) {
  fs::create_directories(programs_ / "Players/ruffle");
  testing::WriteFile(programs_ / "Players/ruffle/ruffle.js", "");
  MainWindow& window = Open();
  window.SetOutputFolder(home_.path());
  // Emitting aboutToShow updates the menu's actions without opening it. With no output yet, the
  // preview action is off.
  emit Find<QMenu>(window, "popupMenu")->aboutToShow();
  EXPECT_FALSE(Find<QAction>(window, "previewLastOutputAction")->isEnabled());
  Choose("clip.avi");
  WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
  Click(Find<QRadioButton>(window, "swfButton"));
  {
    // In its own block, so the answerer's timer stops once the conversion has been reported.
    MessageBoxAnswerer answerer;
    ConvertNow();
  }
  // The folder, then the page through the preview.
  ASSERT_EQ(opened_.size(), 2u);
  const std::string address = opened_[1];
  // The page is served from the local address, on any port, and its path ends in the output's name
  // with .html.
  EXPECT_EQ(address.rfind("http://127.0.0.1:", 0), 0u) << address;
  EXPECT_EQ(address.substr(address.size() - 10), "/clip.html") << address;

  emit Find<QMenu>(window, "popupMenu")->aboutToShow();
  ASSERT_TRUE(Find<QAction>(window, "previewLastOutputAction")->isEnabled());
  Find<QAction>(window, "previewLastOutputAction")->trigger();
  ASSERT_EQ(opened_.size(), 3u);
  EXPECT_EQ(opened_[2], address);

  // Turned off, the page opens as a file.
  QtUserInterface& ui = window.UserInterfaceOfWindow();
  // With preview in the browser off, the last page opens as a file URL.
  ui.SetPreviewInBrowser(false);
  ui.OpenDocument(ui.LastPage());
  ASSERT_EQ(opened_.size(), 4u);
  EXPECT_EQ(opened_[3], "file://" + ui.LastPage());
}

QAction* LanguageItem(MainWindow& window, int id) {
  // Language items carry their number in the action's data. Items without data are skipped, and
  // null means there is no such item.
  for (QAction* action : Find<QMenu>(window, "languageMenu")->actions()) {
    if (action->data().isValid() && action->data().toInt() == id) return action;
  }
  return nullptr;
}

TEST_F(MainWindowTest, LanguageMenuSwitchesToGermanAndBack) {
  MainWindow& window = Open();
  QAction* german = LanguageItem(window, 7);
  ASSERT_NE(german, nullptr);
  EXPECT_TRUE(german->isVisible());
  EXPECT_FALSE(LanguageItem(window, 12)->isVisible());  // no French file here
  window.OnLanguageMenuOpening();
  EXPECT_TRUE(LanguageItem(window, 9)->isChecked());
  EXPECT_FALSE(Find<QAction>(window, "translateAction")->isVisible());  // English is the user's own

  // Switching redraws every caption at once, including the title of the About dialog, which exists
  // before it is ever shown.
  german->trigger();
  EXPECT_EQ(window.ActiveLanguage(), 7);
  EXPECT_EQ(Find<QGroupBox>(window, "videoSettingsGroup")->title().toStdString(),
            " Videoeinstellungen ");
  EXPECT_EQ(Find<QPushButton>(window, "convertButton")->text().toStdString(),
            "&Jetzt konvertieren");
  EXPECT_EQ(Find<QLabel>(window, "poorCaption")->text().toStdString(), "Niedrig");
  EXPECT_EQ(Find<QComboBox>(window, "audioQualityBox")->itemText(1).toStdString(),
            "Gut (22,05 kHz; 64 kbit/s)");
  EXPECT_EQ(Find<QComboBox>(window, "ruffleModeBox")->itemText(1).toStdString(), "Ruffle: Kopie");
  EXPECT_EQ(Find<AboutDialog>(window, "aboutDialog")->windowTitle().toStdString(), "Über CLIPRAY");
  window.OnLanguageMenuOpening();
  EXPECT_TRUE(german->isChecked());
  EXPECT_FALSE(LanguageItem(window, 9)->isChecked());
  // An inspection after the switch writes its memo in German.
  Choose("clip.avi");
  WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
  EXPECT_EQ(Find<QPlainTextEdit>(window, "propertiesMemo")
                ->toPlainText()
                .split('\n')
                .first()
                .toStdString(),
            "Dateiname: clip.avi");
  EXPECT_EQ(Find<QLabel>(window, "qualityCaption")->text().toStdString(),
            "Qualität / Dateigröße: 90");
  QApplication::processEvents();
  SaveScreenshot(window, "main-window-de.png");

  // Back in English, the captions and the next memo are English again.
  LanguageItem(window, 9)->trigger();
  EXPECT_EQ(Find<QGroupBox>(window, "videoSettingsGroup")->title().toStdString(),
            " Video Settings ");
  EXPECT_EQ(Find<QPushButton>(window, "convertButton")->text().toStdString(), "&Convert Now");
  EXPECT_EQ(Find<QLabel>(window, "qualityCaption")->text().toStdString(),
            "Quality / file size: 90");
  Choose("pal.AVI");
  WaitFor([&] { return Find<QLineEdit>(window, "widthEdit")->text() == "720"; });
  EXPECT_EQ(Find<QPlainTextEdit>(window, "propertiesMemo")
                ->toPlainText()
                .split('\n')
                .first()
                .toStdString(),
            "Filename: pal.AVI");
}

TEST_F(MainWindowTest, TheLocaleChoosesTheLanguageWhenNoneWasChosenWithoutStoringIt) {
  // Set before Open, so the locale decides the first language.
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  {
    MainWindow& window = Open();
    EXPECT_EQ(window.ActiveLanguage(), 7);
    EXPECT_EQ(Find<QPlainTextEdit>(window, "propertiesMemo")->toPlainText().toStdString(),
              "Keine Datei ausgewählt");
    EXPECT_EQ(Find<QLabel>(window, "poorCaption")->text().toStdString(), "Niedrig");
    EXPECT_EQ(Find<QTreeView>(window, "fileList")
                  ->model()
                  ->headerData(1, Qt::Horizontal, Qt::DisplayRole)
                  .toString()
                  .toStdString(),
              "Größe");
    EXPECT_EQ(Find<QAction>(window, "previewLastOutputAction")->text().toStdString(),
              "Letzte Ausgabe im Browser ansehen");
    window.close();
  }
  window_.reset();
  // The saved settings hold no language, so the locale is asked again at the next start.
  EXPECT_EQ(testing::ReadFile(home_ / "config/Tervasto/CLIPRAY.conf").find("Language="),
            std::string::npos);
  // A choice of English stands against the German locale.
  Open();
  // A choice made in the menu is stored, and it wins over the German locale.
  LanguageItem(*window_, 9)->trigger();
  window_->close();
  window_.reset();
  MainWindow& window = Open();
  EXPECT_EQ(window.ActiveLanguage(), 9);
  EXPECT_EQ(Find<QLabel>(window, "poorCaption")->text().toStdString(), "Poor");
}

TEST_F(MainWindowTest, QtsOwnTextsSpeakTheChosenLanguage) {
  MainWindow& window = Open();
  LanguageItem(window, 7)->trigger();
  QStringList buttons;
  // Set up before AskYesNo, which blocks in its own loop until the box is closed.
  OnNextDialog([&](QWidget& box) {
    buttons = TextsIn(box);
    SaveScreenshot(box, "message-box-de.png", 100);
  });
  window.UserInterfaceOfWindow().AskYesNo(
      ReplaceAll(window.Texts().Get("msgFileExists"), "%1", "clip.flv"));
  EXPECT_TRUE(buttons.contains("&Ja")) << buttons.join('|').toStdString();
  EXPECT_TRUE(buttons.contains("&Nein")) << buttons.join('|').toStdString();

  QStringList folderDialog;
  QString title;
  OnNextDialog([&](QWidget& dialog) {
    folderDialog = TextsIn(dialog);
    title = dialog.windowTitle();
    SaveScreenshot(dialog, "folder-dialog-de.png", 100);
  });
  // The folder dialog's own title, labels and buttons come in German too.
  window.OnSelectFolderClicked();
  EXPECT_EQ(title.toStdString(), "Ordner auswählen:");
  for (const char* german : {"Suchen in:", "Abbrechen"}) {
    EXPECT_TRUE(folderDialog.contains(german))
        << german << ": " << folderDialog.join('|').toStdString();
  }

  // Back in English, Qt speaks English again.
  LanguageItem(window, 9)->trigger();
  OnNextDialog([&](QWidget& box) { buttons = TextsIn(box); });
  window.UserInterfaceOfWindow().AskYesNo("?");
  EXPECT_TRUE(buttons.contains("&Yes")) << buttons.join('|').toStdString();
}

TEST_F(MainWindowTest, AnOlderLanguageFileLeavesTheProgramsOwnTextsEnglish) {
  // Only the classic keys, as a translator's file of the time holds them.
  std::string older;
  for (const std::string& line : Lines(programs_ / "Languages/CLIPRAY_Ger.txt")) {
    // Each line's key runs up to its first '='. Keys the program added are left out, and the file
    // is rewritten before the window opens.
    const std::string key = line.substr(0, line.find('='));
    if (!LocalizedTexts::AddedByProgram(key)) older += line + "\n";
  }
  testing::WriteFile(programs_ / "Languages/CLIPRAY_Ger.txt", older);
  MainWindow& window = Open();
  LanguageItem(window, 7)->trigger();
  EXPECT_EQ(Find<QLabel>(window, "poorCaption")->text().toStdString(), "Niedrig");
  // Without those keys, the program's own texts stay English, while classic keys such as the poor
  // caption are translated.
  EXPECT_EQ(Find<QRadioButton>(window, "flvButton")->text().toStdString(), "FLV");
  EXPECT_EQ(Find<QRadioButton>(window, "swfButton")->text().toStdString(), "SWF");
  EXPECT_EQ(Find<QComboBox>(window, "audioQualityBox")->itemText(0).toStdString(),
            "Best (44,100 kHz; 128 KB/s)");
  EXPECT_EQ(Find<QComboBox>(window, "audioQualityBox")->itemText(1).toStdString(),
            "Good (22,050 kHz; 64 KB/s)");
  EXPECT_EQ(Find<QComboBox>(window, "audioQualityBox")->itemText(2).toStdString(),
            "Poor (11,025 kHz; 32 KB/s)");
}

TEST_F(MainWindowTest, ARightClickOnALookOpensTheMenuAndKeepsTheChoice) {
  MainWindow& window = Open();
  Choose("clip.avi");
  WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
  ASSERT_GE(Find<QListWidget>(window, "looksStrip")->count(), 3);
  // Row 1 is the choice, while the right click lands on item 2.
  Find<QListWidget>(window, "looksStrip")->setCurrentRow(1);
  ASSERT_EQ(window.LookIndex(), 1);
  QWidget* opened = nullptr;
  OnNextDialog([&](QWidget& menu) { opened = &menu; });
  const QRect look = Find<QListWidget>(window, "looksStrip")
                         ->visualItemRect(Find<QListWidget>(window, "looksStrip")->item(2));
  RightClick(Find<QListWidget>(window, "looksStrip")->viewport(), look.center());
  WaitFor([&] { return opened != nullptr; });
  EXPECT_EQ(opened, Find<QMenu>(window, "popupMenu"));
  // A right click moves neither the choice nor the current row.
  EXPECT_EQ(window.LookIndex(), 1);
  EXPECT_EQ(Find<QListWidget>(window, "looksStrip")->currentRow(), 1);
}

TEST_F(MainWindowTest, ARightClickInTheWindowsFreeAreasOpensItsMenu) {
  MainWindow& window = Open();
  // Free places: a disabled caption, a group's frame, the status bar, the preview.
  for (QWidget* place : std::initializer_list<QWidget*>{
           Find<QLabel>(window, "poorCaption"), Find<QGroupBox>(window, "audioSettingsGroup"),
           window.statusBar(), Find<PreviewView>(window, "previewView"),
           Find<QLabel>(window, "looksCaption")}) {
    QWidget* opened = nullptr;
    OnNextDialog([&](QWidget& menu) { opened = &menu; });
    // Near the top-left corner of each place.
    RightClick(place, QPoint(3, 3));
    WaitFor([&] { return opened != nullptr; });
    EXPECT_EQ(opened, Find<QMenu>(window, "popupMenu")) << place->metaObject()->className();
  }
  // The memo keeps its own menu, to copy its lines.
  QWidget* opened = nullptr;
  OnNextDialog([&](QWidget& menu) { opened = &menu; });
  // Into the memo's viewport, where its own context menu is handled.
  RightClick(Find<QPlainTextEdit>(window, "propertiesMemo")->viewport(), QPoint(5, 5));
  WaitFor([&] { return opened != nullptr; });
  ASSERT_NE(opened, nullptr);
  EXPECT_NE(opened, Find<QMenu>(window, "popupMenu"));
}

TEST_F(MainWindowTest, OnAn800x600ScreenEveryControlIsWholeAndOnTheScreen) {
  MainWindow& window = Open();
  window.ArrangeForScreen(QSize(800, 600));
  QApplication::processEvents();
  // Room for a frame of 4 pixels each side, the height of the design.
  EXPECT_LE(window.width(), 792);
  EXPECT_LE(window.height(), 530);
  const QRect inside = window.rect();
  for (QWidget* control :
       std::initializer_list<QWidget*>{Find<QTreeView>(window, "folderTree"),
                                       Find<PreviewView>(window, "previewView"),
                                       Find<QTreeView>(window, "fileList"),
                                       Find<QComboBox>(window, "fileTypeBox"),
                                       Find<QPlainTextEdit>(window, "propertiesMemo"),
                                       Find<QLabel>(window, "qualityCaption"),
                                       Find<QSlider>(window, "qualitySlider"),
                                       Find<QLabel>(window, "poorCaption"),
                                       Find<QLabel>(window, "bestCaption"),
                                       Find<QLabel>(window, "keyframeCaption"),
                                       Find<QLineEdit>(window, "keyframeEdit"),
                                       Find<QLabel>(window, "widthCaption"),
                                       Find<QLineEdit>(window, "widthEdit"),
                                       Find<QLabel>(window, "heightCaption"),
                                       Find<QLineEdit>(window, "heightEdit"),
                                       Find<QCheckBox>(window, "preserveCheck"),
                                       Find<QCheckBox>(window, "resizeCheck"),
                                       Find<QLabel>(window, "linkCaption"),
                                       Find<QLineEdit>(window, "linkEdit"),
                                       Find<QLabel>(window, "audioQualityCaption"),
                                       Find<QComboBox>(window, "audioQualityBox"),
                                       Find<QCheckBox>(window, "audioCheck"),
                                       Find<QCheckBox>(window, "stereoCheck"),
                                       Find<QRadioButton>(window, "flvPlayerButton"),
                                       Find<QRadioButton>(window, "flvButton"),
                                       Find<QRadioButton>(window, "swfButton"),
                                       Find<PathLabel>(window, "outputFolderLabel"),
                                       Find<QPushButton>(window, "selectFolderButton"),
                                       Find<QPushButton>(window, "convertButton"),
                                       Find<QLabel>(window, "looksCaption"),
                                       Find<QListWidget>(window, "looksStrip")}) {
    // The control's rectangle in window coordinates.
    const QRect place(control->mapTo(&window, QPoint()), control->size());
    SCOPED_TRACE(std::string(control->metaObject()->className()) + " " +
                 control->objectName().toStdString());
    EXPECT_TRUE(control->isVisible());
    EXPECT_TRUE(inside.contains(place))
        << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
    // Nothing squeezed below what its text needs (a combo box shows its
    // longest item whole; its smallest size is measured once, in the first font).
    const QSize needs =
        qobject_cast<QComboBox*>(control) ? control->sizeHint() : control->minimumSizeHint();
    // Width and height are each compared with what the control needs.
    EXPECT_GE(place.width(), needs.width());
    EXPECT_GE(place.height(), needs.height());
  }
  // The filter box shows its whole text.
  EXPECT_GE(Find<QComboBox>(window, "fileTypeBox")->width(),
            Find<QComboBox>(window, "fileTypeBox")->sizeHint().width());
  // Even at this height, the strip must end above the status bar.
  EXPECT_LE(QRect(Find<QListWidget>(window, "looksStrip")->mapTo(&window, QPoint()),
                  Find<QListWidget>(window, "looksStrip")->size())
                .bottom(),
            window.statusBar()->geometry().top());
  SaveScreenshot(window, "main-window-800x600.png", 700);
  // On a real screen of that size, the whole screen with the window on it.
  if (QScreen* screen = window.screen(); screen && screen->size() == QSize(800, 600)) {
    window.move(0, 0);
    QApplication::processEvents();
    QTest::qWait(300);
    EXPECT_TRUE(screen->availableGeometry().contains(window.frameGeometry()));
    EXPECT_TRUE(screen->grabWindow(0).save(
        QString::fromStdString((ScreenshotFolder() / "screen-800x600.png").string())));
  }
}

TEST_F(MainWindowTest, AtTheDesignedSizeTheFilterBoxAndTheFileListAreWhole) {
  MainWindow& window = Open();
  QApplication::processEvents();
  EXPECT_GE(Find<QComboBox>(window, "fileTypeBox")->width(),
            Find<QComboBox>(window, "fileTypeBox")->sizeHint().width());
  // Waits for the rows before the scroll bar and the column widths are judged.
  ListedFiles();
  QApplication::processEvents();
  EXPECT_FALSE(Find<QTreeView>(window, "fileList")->horizontalScrollBar()->isVisible());
  // The size column is as wide as its widest entry.
  const QModelIndex root = Find<QTreeView>(window, "fileList")->rootIndex();
  for (int row = 0; row < Files().rowCount(root); ++row) {
    // Column 1 holds each file's size text.
    const QString size = Files().index(row, 1, root).data().toString();
    EXPECT_GE(Find<QTreeView>(window, "fileList")->columnWidth(1),
              Find<QTreeView>(window, "fileList")->fontMetrics().horizontalAdvance(size))
        << size.toStdString();
  }
}

TEST_F(MainWindowTest, NamesOf30CharactersAreWholeAndSizesFollowTheDisk) {
  const std::string name = "summer_holiday_by_the_sea1.avi";
  ASSERT_EQ(name.size(), 30u);
  testing::WriteFile(sources_ / name, "RIFF");
  MainWindow& window = Open();
  auto* list = Find<QTreeView>(window, "fileList");
  const QString path = QString::fromStdString(sources_ / name);
  WaitFor([&] { return Files().index(path).isValid(); });
  QApplication::processEvents();
  // Eight pixels of room beyond the width of the name.
  EXPECT_GE(list->columnWidth(0),
            list->fontMetrics().horizontalAdvance(QString::fromStdString(name)) + 8);
  // Rows move as the folder's other files are listed.
  const QPersistentModelIndex size = Files().index(path).siblingAtColumn(1);
  // The four bytes of RIFF.
  EXPECT_EQ(size.data().toString().toStdString(), "4 bytes");
  // A file still being written grows in the list: its row is told to be drawn again.
  bool redrawn = false;
  // Counted only for a change that covers both the file's row and the size column.
  QObject::connect(&Files(), &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& first, const QModelIndex& last) {
                     redrawn = redrawn || (first.row() <= size.row() && size.row() <= last.row() &&
                                           first.column() <= 1 && 1 <= last.column());
                   });
  std::ofstream written(sources_ / name, std::ios::binary | std::ios::app);
  // 4 + 1000 = 1004 bytes is shown with a thousands separator; after 1996 more bytes, 3000 bytes
  // are shown as 3000 / 1024 = 2.93 KiB.
  for (const int bytes : {1000, 1996}) {
    written << std::string(bytes, 'x') << std::flush;
    const std::string expected = bytes == 1000 ? "1,004 bytes" : "2.93 KiB";
    WaitFor([&] { return size.data().toString().toStdString() == expected; });
    EXPECT_EQ(size.data().toString().toStdString(), expected);
  }
  EXPECT_TRUE(redrawn);
}

TEST_F(MainWindowTest, ADeepSavedFolderIsScrolledIntoViewInTheTree) {
  // A folder among many, three levels down.
  for (int i = 0; i < 300; ++i)
    fs::create_directories(home_ / ("many/d" + std::to_string(1000 + i)));
  const std::string deep = home_ / "many/d1290/inner/deeper";
  fs::create_directories(deep);
  fs::create_directories(home_ / "config/Tervasto");
  // Written straight into the settings before the window exists. The window is then shown without
  // Open, so only the saved folder is chosen.
  testing::WriteFile(home_ / "config/Tervasto/CLIPRAY.conf", "[1.5]\nLastDir=" + deep + "\n");
  window_ = std::make_unique<MainWindow>();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QTreeView& tree = *Find<QTreeView>(*window_, "folderTree");
  // Its row in view, and its name's start: a deep folder in the narrow tree
  // is scrolled to sideways too.
  const auto visible = [&] {
    // The current index is the saved folder. Its rectangle must lie within the viewport from top
    // to bottom, with at least 40 pixels of its start showing.
    const QRect place = tree.visualRect(tree.currentIndex());
    return place.isValid() && place.top() >= 0 && place.bottom() < tree.viewport()->height() &&
           place.left() >= 0 && place.left() + 40 < tree.viewport()->width();
  };
  WaitFor(visible);
  EXPECT_TRUE(visible());
  EXPECT_EQ(
      static_cast<QFileSystemModel*>(tree.model())->filePath(tree.currentIndex()).toStdString(),
      deep);
}

TEST_F(MainWindowTest, ThePlaceholderIsDrawnInTheWindowsFontAndLanguage) {
  MainWindow& window = Open();
  // Drawn at the preview's own size.
  window.ShowPlaceholder();
  const QImage english = Find<PreviewView>(window, "previewView")->Picture();
  ASSERT_EQ(english.size(), Find<PreviewView>(window, "previewView")->size());
  // Dark text from the middle down, none above.
  const auto darkRows = [](const QImage& picture) {
    int top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        // A grey value below 100 counts as text.
        if (qGray(picture.pixel(x, y)) < 100) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    return std::make_pair(top, bottom);
  };
  const auto [top, bottom] = darkRows(english);
  EXPECT_GE(top, english.height() / 2);
  EXPECT_GT(bottom, top + 8) << "a real font, with descenders";
  LanguageItem(window, 7)->trigger();
  // Switching the language draws the placeholder again.
  EXPECT_NE(Find<PreviewView>(window, "previewView")->Picture(), english)
      << "drawn again in German";
  SaveScreenshot(*Find<PreviewView>(window, "previewView"), "placeholder-de.png", 100);
}

TEST_F(MainWindowTest, TheChosenLanguageComesBackAfterARestart) {
  Open();
  LanguageItem(*window_, 7)->trigger();
  window_->close();
  window_.reset();
  MainWindow& window = Open();
  EXPECT_EQ(window.ActiveLanguage(), 7);
  EXPECT_EQ(Find<QPlainTextEdit>(window, "propertiesMemo")->toPlainText().toStdString(),
            "Keine Datei ausgewählt");
}

TEST_F(MainWindowTest, UsersWithoutTheirLanguageAreInvitedToTranslate) {
  // A Finnish locale, for which no language file exists here.
  setenv("LC_ALL", "fi_FI.UTF-8", 1);
  MainWindow& window = Open();
  window.OnLanguageMenuOpening();
  ASSERT_TRUE(Find<QAction>(window, "translateAction")->isVisible());
  Find<QAction>(window, "translateAction")->trigger();
  ASSERT_TRUE(Find<TranslateDialog>(window, "translateDialog")->isVisible());
  EXPECT_FALSE(Find<TranslateDialog>(window, "translateDialog")->isModal());
  EXPECT_EQ(Find<TranslateDialog>(window, "translateDialog")->windowTitle().toStdString(),
            "Translate me to Finnish!");
  // The path of the file to translate is shown, and that file has been created.
  EXPECT_EQ(Find<QLineEdit>(window, "languageFilePath")->text().toStdString(),
            programs_ / "Languages/CLIPRAY_Fin.txt");
  EXPECT_TRUE(testing::Exists(programs_ / "Languages/CLIPRAY_Fin.txt"));
  const QPoint middle =
      Find<TranslateDialog>(window, "translateDialog")->screen()->availableGeometry().center();
  EXPECT_LE((Find<TranslateDialog>(window, "translateDialog")->frameGeometry().center() - middle)
                .manhattanLength(),
            4);
  QApplication::processEvents();
  const QImage shot = Find<TranslateDialog>(window, "translateDialog")->grab().toImage();
  // At least the dialog's designed width.
  EXPECT_GE(shot.width(), 394);
}

TEST_F(MainWindowTest, WithTheRealEncoderASampleIsInspectedAndConverted) {
  const std::string programs = testing::ProgramDir();
  // Runs only where the real encoder was built next to the test program.
  if (!fs::exists(programs + "/mmpeg")) GTEST_SKIP() << "the encoder is not built";
  // Two seconds of a 320 x 240 test picture at 25 fps with a 440 Hz tone, written as real.avi.
  testing::MakeMedia(
      {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=44100", "-t", "2", "-c:v", "mpeg4", "-c:a", "pcm_s16le"},
      sources_ / "real.avi");
  MainWindow& window = Open();
  // From here on the window uses the built program folder, with its real encoder.
  OverrideProgramFolder(programs);
  window.SetOutputFolder(home_.path());
  Choose("real.avi");
  WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
  EXPECT_EQ(Find<QLineEdit>(window, "widthEdit")->text(), "320");
  EXPECT_EQ(Find<QLineEdit>(window, "heightEdit")->text(), "240");
  EXPECT_FALSE(Find<PreviewView>(window, "previewView")->Picture().isNull());
  EXPECT_TRUE(Find<QCheckBox>(window, "audioCheck")->isChecked());
  Click(Find<QRadioButton>(window, "flvButton"));
  MessageBoxAnswerer answerer;
  // The window's event loop keeps answering while the encoder works.
  QTest::mouseClick(Find<QPushButton>(window, "convertButton"), Qt::LeftButton);
  // The conversion has started by the time the click returns.
  EXPECT_TRUE(window.Converting());
  ExpectTheLoopAnswers([&] { return window.Converting(); }, "while converting");
  QApplication::processEvents();
  EXPECT_EQ(answerer.texts,
            std::vector<std::string>{"The file real.flv has been successfully created."});
  bool found = false;
  for (const auto& entry : fs::recursive_directory_iterator(home_.path())) {
    // More than 1000 bytes, so the file holds a real encoding rather than a near-empty one.
    if (entry.path().filename() == "real.flv" && fs::file_size(entry.path()) > 1000) found = true;
  }
  EXPECT_TRUE(found);
}

TEST_F(MainWindowTest, ScreenshotAfterAnInspection) {
  // The program's own looks, when they were built, for a picture people can judge.
  const fs::path looks = fs::path(testing::ProgramDir()) / "Players";
  // The built looks replace the test's plain pictures only when they exist.
  if (fs::exists(looks / "skin1.png")) {
    fs::remove_all(programs_ / "Players");
    fs::create_directories(programs_ / "Players");
    for (const auto& entry : fs::directory_iterator(looks)) {
      if (entry.path().extension() == ".png") {
        fs::copy_file(entry.path(), programs_ / ("Players/" + entry.path().filename().string()));
      }
    }
  }
  MainWindow& window = Open();
  Choose("clip.avi");
  WaitFor([&] { return Find<QPushButton>(window, "convertButton")->isEnabled(); });
  QApplication::processEvents();
  SaveScreenshot(window, "main-window.png");
}

}  // namespace
}  // namespace clipray

int main(int argc, char** argv) {
  // The offscreen platform is used unless the caller named one, such as xcb for a real display,
  // which ScreenshotFolder tells apart.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication is made before InitGoogleTest, so it takes its own arguments first.
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
