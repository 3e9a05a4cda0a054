// The converter window: folder tree, file list, queue, properties memo and
// preview, the encoding options with their rules, the output folder,
// "Convert Now" and Stop, the strip of player looks, the status bar with its
// progress bar, and the popup menu. The window wires these together; the
// option rules, the strip of looks, the queue, the digit filter and the
// worker that converts are pieces of their own.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/option_rules.h"
#include "i18n/languages.h"
#include "i18n/localized_texts.h"
#include "inspect/source_properties.h"
#include "request/conversion_request.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSplitter;
class QTranslator;
class QToolButton;
class QTreeView;

namespace clipray {

class AboutDialog;
class ConversionQueue;
class ConversionWorker;
struct ConversionJob;
class DigitFilter;
class FileListModel;
class InspectionWorker;
class LooksStrip;
class PathLabel;
class PreviewView;
class QtUserInterface;
class TranslateDialog;

// Every control a test or the rest of the program looks for carries an
// object name of its purpose ("widthEdit", "convertButton", "looksStrip").
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // A folder chosen in the tree: the list shows its videos.
  void OnFolderChosen(const QString& folder);
  // A file chosen in the list (none: empty): its inspection.
  void OnFileChosen(const QString& file);
  // Files named on the command line, dropped or handed over by a second copy:
  // one file is chosen as a click would; several (or folders of videos) wait
  // in the queue for "Convert Now".
  void AddFiles(const QStringList& paths);
  // Stops the running conversion, as Escape and the Stop button do.
  void StopConversion();
  // Asks for the output folder.
  void OnSelectFolderClicked();
  // The language submenu opening: the chosen language marked, the invitation
  // to translate shown where the user's language has no file.
  void OnLanguageMenuOpening();

  // The designed arrangement, or the shorter one for screens exactly 600 high;
  // where the desktop's font makes the window larger than the screen's
  // `available` part (the whole screen when not given), the font gives way.
  void ArrangeForScreen(QSize screen, QSize available = QSize());
  // Every caption and the texts of the popup menu, from the current language.
  void ApplyTexts();
  // The "Could not preview" picture in the window's font and language; it is
  // drawn again when the language changes.
  void ShowPlaceholder();
  // Shows the output folder and registers it with the Flash Player.
  void SetOutputFolder(const std::string& folder);

  // The conversion the window would start now.
  ConversionRequest MakeRequest() const;
  // The options as chosen, for any source.
  RequestOptions ChosenOptions() const;
  RuffleMode ChosenRuffleMode() const;
  bool Converting() const;
  // Whether the chosen file is being inspected (or waits for it).
  bool Inspecting() const;
  QtUserInterface& UserInterfaceOfWindow() { return *ui_; }
  LocalizedTexts& Texts() { return texts_; }

  // The window's state shared with the inspection and the conversion.
  const std::string& SourceFile() const { return sourceFile_; }
  const std::string& LastFolder() const { return lastFolder_; }
  const std::string& OutputFolder() const { return outputFolder_; }
  int32_t Quality() const { return quality_; }
  int LookIndex() const { return lookIndex_; }
  int ActiveLanguage() const { return activeLanguage_; }
  // What the inspection found of the chosen file; the rules read it as it
  // stands, so that a test can stand in for another source.
  SourceState& Source() { return source_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Building the controls (main_window_controls.cpp).
  void BuildControls();
  QWidget* BuildFolderPane();
  QWidget* BuildFilePane();
  QWidget* BuildOptionsColumn();
  QGroupBox* BuildVideoSettings();
  QGroupBox* BuildAudioSettings();
  QGroupBox* BuildOutputFormat();
  QGroupBox* BuildOutputFolder();
  void BuildStatusBar();
  void BuildPopupMenu();
  // The designed size, arranged for the screen the window opens on.
  void ArrangeForDesktop();
  // Fits the controls and the font to the screen; the window's height to start with.
  int FitToScreen();
  void FitControlsToFont();
  void RefreshLayouts(QWidget* changed);

  // Wiring and life cycle.
  void ConnectHandlers();
  void Initialize();
  void OnFirstShown();
  void CheckEncoderPresence();
  void OnClosing();
  void CloseWhenIdle();
  void LoadSettings();
  void SaveSettings();
  void ShowLastFolderInTree();
  void SearchLanguages();
  void ApplyLanguage();
  void ApplyQtTranslations();

  // Handlers.
  void OnResizeToggled();
  void OnPreserveToggled();
  void OnWidthEdited();
  void OnHeightEdited();
  void OnSizeLeft();
  void OnKeyframeLeft();
  void OnQualityChanged(int position);
  void OnFormatChosen(QRadioButton* chosen);
  void OnAudioToggled();
  void OnLookChosen(int index);
  void OnConvertClicked();
  // The conversions on the worker: one file, or the files of the queue in turn.
  void StartConversion(const ConversionJob& job);
  // "Convert Now" for the chosen file, several chosen files or a queue.
  void UpdateConvertButton();
  bool StartNextInQueue();
  void OnConversionEnded();
  void EndQueue();
  // During a conversion the file choice and the options wait.
  void LockForConversion(bool locked);
  // Why the temporary folder cannot hold a conversion's files, or empty.
  std::string TemporaryFolderProblem() const;
  void ShowStartHint();
  void OnHelpChosen();
  void OnAboutChosen();
  void OnLanguageChosen(int language);
  void OnTranslateChosen();

  // Showing what the inspection found: the newest request's result only.
  void InspectSelection();
  void OnInspected(uint64_t id, const InspectionResult& result, const QString& failure);
  void ApplyEmptySelection();
  void ApplyInspection(const InspectionResult& result);
  void SetMemo(const std::vector<std::string>& lines, bool windowColour);
  void ShowPreview(const RgbImage& picture);
  // The rules for the source as it stands, and their states put on the controls.
  OptionRules Rules() const;
  OutputFormat ChosenFormat() const;
  void ApplyStates(const OptionStates& states);
  void SetSizeTexts(PictureSize size);
  void SetQualitySlider(bool on);
  void ShowQualityCaption();
  void ShowLooks();

  // The controls.
  QSplitter* splitter_ = nullptr;
  QTreeView* folderTree_ = nullptr;
  PreviewView* previewView_ = nullptr;
  QTreeView* fileList_ = nullptr;
  QComboBox* fileTypeBox_ = nullptr;
  QPlainTextEdit* propertiesMemo_ = nullptr;
  QWidget* filePane_ = nullptr;
  QGroupBox* videoSettingsGroup_ = nullptr;
  QLabel* qualityCaption_ = nullptr;
  QSlider* qualitySlider_ = nullptr;
  QLabel* poorCaption_ = nullptr;
  QLabel* bestCaption_ = nullptr;
  QLabel* keyframeCaption_ = nullptr;
  QLineEdit* keyframeEdit_ = nullptr;
  QLabel* widthCaption_ = nullptr;
  QLineEdit* widthEdit_ = nullptr;
  QLabel* heightCaption_ = nullptr;
  QLineEdit* heightEdit_ = nullptr;
  QCheckBox* preserveCheck_ = nullptr;
  QCheckBox* resizeCheck_ = nullptr;
  QLabel* linkCaption_ = nullptr;
  QLineEdit* linkEdit_ = nullptr;
  QGroupBox* audioSettingsGroup_ = nullptr;
  QLabel* audioQualityCaption_ = nullptr;
  QComboBox* audioQualityBox_ = nullptr;
  QCheckBox* audioCheck_ = nullptr;
  QCheckBox* stereoCheck_ = nullptr;
  QGroupBox* outputFormatGroup_ = nullptr;
  QRadioButton* flvPlayerButton_ = nullptr;
  QRadioButton* flvButton_ = nullptr;
  QRadioButton* swfButton_ = nullptr;
  QCheckBox* loopCheck_ = nullptr;
  // How the test pages bring Ruffle: items in the order of RuffleMode.
  QComboBox* ruffleModeBox_ = nullptr;
  QGroupBox* outputFolderGroup_ = nullptr;
  PathLabel* outputFolderLabel_ = nullptr;
  QPushButton* selectFolderButton_ = nullptr;
  QPushButton* convertButton_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  QToolButton* menuButton_ = nullptr;
  ConversionQueue* queue_ = nullptr;
  ConversionWorker* worker_ = nullptr;
  InspectionWorker* inspector_ = nullptr;
  QLabel* looksCaption_ = nullptr;
  LooksStrip* looksStrip_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QLabel* statusText_ = nullptr;
  QMenu* popupMenu_ = nullptr;
  QAction* helpAction_ = nullptr;
  QAction* aboutAction_ = nullptr;
  QAction* previewLastOutputAction_ = nullptr;
  QMenu* languageMenu_ = nullptr;
  QAction* translateAction_ = nullptr;
  QAction* translateSeparator_ = nullptr;
  AboutDialog* aboutDialog_ = nullptr;
  TranslateDialog* translateDialog_ = nullptr;
  DigitFilter* digitFilter_ = nullptr;
  QFileSystemModel* folderModel_ = nullptr;
  FileListModel* fileModel_ = nullptr;

  // The window's state.
  std::unique_ptr<QtUserInterface> ui_;
  LocalizedTexts texts_;
  LanguageMenu languages_;
  std::unique_ptr<QTranslator> qtTranslator_;
  std::string sourceFile_;
  std::string firstFramePath_;
  std::string lastFolder_;
  std::string outputFolder_;
  // Set while the window writes a size itself: the proportion rule waits.
  bool updatingSize_ = false;
  int32_t quality_ = 0;
  int lookIndex_ = 0;
  SourceState source_;
  int systemLanguage_ = kEnglishLanguage;
  int activeLanguage_ = kEnglishLanguage;
  QSize screenSize_{1280, 1024}, available_{1280, 1024};
  bool placeholderShown_ = false;
  bool treeFollowsLastFolder_ = false;
  std::string qualityBase_;
  // The inspection whose result the window waits for (0: none).
  uint64_t inspectionId_ = 0;
  // The queue's file converting now (-1: none, or a single file), and how
  // many of this run's files were converted and tried.
  int queueRow_ = -1;
  int queueConverted_ = 0;
  int queueTried_ = 0;
  std::string queueFramePath_;
  // Whether the rules let the chosen file be converted.
  bool rulesAllowConvert_ = false;
  bool closeRequested_ = false;
  bool presenceChecked_ = false;
  bool shownOnce_ = false;
  bool startHintShown_ = false;
};

}  // namespace clipray
