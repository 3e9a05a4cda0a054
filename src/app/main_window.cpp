/*
 * Drives the converter window: it builds the controls, wires their signals to handlers, and keeps
 * the window in step with two workers. Choosing a file checks the temporary folder and then asks
 * the InspectionWorker; the result, matched by id, fills the memo and preview and applies
 * OptionRules states to the controls. Convert Now either runs the queue, one file at a time
 * through StartNextInQueue and OnConversionEnded, or converts the chosen file. A close asked for
 * while either worker runs waits: both are stopped, and CloseWhenIdle closes once neither runs.
 */
#include "app/main_window.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <algorithm>
#include <exception>
#include <optional>

#include "app/about_dialog.h"
#include "app/conversion_queue.h"
#include "app/conversion_worker.h"
#include "app/file_list_model.h"
#include "app/inspection_worker.h"
#include "app/looks_strip.h"
#include "app/path_label.h"
#include "app/preview_view.h"
#include "app/qt_user_interface.h"
#include "app/translate_dialog.h"
#include "convert/conversion_driver.h"
#include "convert/file_checks.h"
#include "encoder_client/encoder_command.h"
#include "encoder_client/process_runner.h"
#include "i18n/result_code.h"
#include "i18n/translation_invitation.h"
#include "inspect/preview.h"
#include "platform/files.h"
#include "platform/special_folders.h"
#include "settings/settings.h"
#include "settings/trust_file.h"

namespace clipray {
namespace {

QString ToQt(const std::string& text) { return QString::fromStdString(text); }

// Text that toInt cannot read, including empty text, gives no value instead of 0.
std::optional<int> IntegerIn(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

// The widget's Base colour is taken from the application palette's `role`, so SetMemo can show the
// memo in the field colour or in the button colour.
void SetBackground(QWidget* widget, QPalette::ColorRole role) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, QApplication::palette().color(role));
  widget->setPalette(palette);
}

// Puts a dialog in the middle of the desktop it will show on.
void CentreOnDesktop(QWidget* dialog, const QWidget* owner) {
  // Uses the owner's screen, else the primary screen; with neither, the dialog stays where it is.
  const QScreen* screen =
      owner && owner->screen() ? owner->screen() : QApplication::primaryScreen();
  if (!screen) return;
  dialog->adjustSize();
  const QRect desktop = screen->availableGeometry();
  // The frame may not be known before the first show, so the larger of frame and client size is
  // used. A 400 by 300 dialog moves 200 to the left of and 150 above the desktop's centre.
  const QSize size = dialog->frameGeometry().size().expandedTo(dialog->size());
  dialog->move(desktop.center() - QPoint(size.width() / 2, size.height() / 2));
}

}  // namespace

// The controls must exist before the QtUserInterface that draws into progressBar_ and statusText_.
// The workers must exist before ConnectHandlers wires them, and Initialize runs last. Queue
// conversions get a picture of their own, apart from the firstFramePath_ that inspections write.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  BuildControls();
  ui_ = std::make_unique<QtUserInterface>(this, progressBar_, statusText_);
  worker_ = new ConversionWorker(*ui_, this);
  inspector_ = new InspectionWorker(this);
  queueFramePath_ = DefaultFirstFramePath("queue-" + std::to_string(::getpid()) + ".png");
  ConnectHandlers();
  Initialize();
}

// The workers go first: they may still report to the window.
MainWindow::~MainWindow() {
  // Their destructors stop their threads and wait for them, so no late signal reaches controls
  // being torn down.
  delete inspector_;
  delete worker_;
}

void MainWindow::ConnectHandlers() {
  connect(folderTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) OnFolderChosen(folderModel_->filePath(current));
          });
  // One file chosen is inspected; of several, the one clicked last is, and
  // "Convert Now" converts them all.
  connect(fileList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    const QModelIndexList rows = fileList_->selectionModel()->selectedRows();
    const QModelIndex current = fileList_->selectionModel()->currentIndex();
    if (rows.isEmpty()) {
      OnFileChosen(QString());
    } else if (rows.size() == 1) {
      OnFileChosen(fileModel_->filePath(rows.first()));
    } else if (current.isValid() &&
               fileList_->selectionModel()->isRowSelected(current.row(), current.parent()) &&
               fileModel_->filePath(current).toStdString() != sourceFile_) {
      OnFileChosen(fileModel_->filePath(current));
    }
    // This runs during a conversion too; UpdateConvertButton returns early then.
    UpdateConvertButton();
  });
  connect(selectFolderButton_, &QPushButton::clicked, this, [this] { OnSelectFolderClicked(); });
  connect(resizeCheck_, &QCheckBox::toggled, this, [this] { OnResizeToggled(); });
  connect(preserveCheck_, &QCheckBox::toggled, this, [this] { OnPreserveToggled(); });
  connect(widthEdit_, &QLineEdit::textChanged, this, [this] { OnWidthEdited(); });
  connect(heightEdit_, &QLineEdit::textChanged, this, [this] { OnHeightEdited(); });
  connect(qualitySlider_, &QSlider::valueChanged, this,
          [this](int value) { OnQualityChanged(value); });
  for (QRadioButton* button : {flvPlayerButton_, flvButton_, swfButton_}) {
    connect(button, &QRadioButton::clicked, this, [this, button] { OnFormatChosen(button); });
  }
  connect(audioCheck_, &QCheckBox::toggled, this, [this] { OnAudioToggled(); });
  connect(looksStrip_, &QListWidget::currentRowChanged, this,
          [this](int row) { OnLookChosen(row); });
  connect(convertButton_, &QPushButton::clicked, this, [this] { OnConvertClicked(); });
  connect(stopButton_, &QPushButton::clicked, this, [this] { StopConversion(); });
  connect(worker_, &ConversionWorker::Ended, this, [this] { OnConversionEnded(); });
  connect(inspector_, &InspectionWorker::Inspected, this,
          [this](quint64 id, const InspectionResult& result, const QString& failure) {
            OnInspected(id, result, failure);
          });
  connect(inspector_, &InspectionWorker::Idle, this, [this] { CloseWhenIdle(); });
  RelayedUserInterface& relay = worker_->Relay();
  connect(&relay, &RelayedUserInterface::GaugeShown, this,
          [this](bool visible) { ui_->ShowGauge(visible); });
  connect(&relay, &RelayedUserInterface::GaugeHintChanged, this,
          [this](const QString& hint) { ui_->SetGaugeHint(hint.toStdString()); });
  connect(&relay, &RelayedUserInterface::GaugeChanged, this, [this](int percent) {
    ui_->SetGauge(percent);
    // The gauge also feeds the queue's row for the file being converted.
    queue_->SetProgress(queueRow_, percent);
  });
  connect(&relay, &RelayedUserInterface::StatusChanged, this,
          [this](const QString& text) { ui_->SetStatus(text.toStdString()); });
  connect(queue_, &ConversionQueue::Changed, this, [this] { UpdateConvertButton(); });
  connect(helpAction_, &QAction::triggered, this, [this] { OnHelpChosen(); });
  connect(aboutAction_, &QAction::triggered, this, [this] { OnAboutChosen(); });
  connect(previewLastOutputAction_, &QAction::triggered, this, [this] {
    if (!ui_->LastPage().empty()) ui_->PreviewPage(ui_->LastPage());
  });
  connect(popupMenu_, &QMenu::aboutToShow, this,
          [this] { previewLastOutputAction_->setEnabled(!ui_->LastPage().empty()); });
  connect(translateAction_, &QAction::triggered, this, [this] { OnTranslateChosen(); });
  connect(languageMenu_, &QMenu::aboutToShow, this, [this] { OnLanguageMenuOpening(); });
  // Only actions carrying a language id as data are language choices; the other actions are left
  // alone.
  for (QAction* language : languageMenu_->actions()) {
    if (language->data().isValid()) {
      connect(language, &QAction::triggered, this,
              [this, language] { OnLanguageChosen(language->data().toInt()); });
    }
  }
  // Leaving a number field applies its rule; the digit filter sees the keys.
  for (QLineEdit* field : {widthEdit_, heightEdit_, keyframeEdit_}) field->installEventFilter(this);
  // A deep saved folder comes into view as the tree loads the folders above it.
  connect(folderModel_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
    // Each loaded folder that begins the saved folder's path reveals it again. This goes on until
    // the user presses in the tree.
    if (treeFollowsLastFolder_ && QDir::cleanPath(ToQt(lastFolder_)).startsWith(loaded))
      ShowLastFolderInTree();
  });
  connect(folderTree_, &QTreeView::pressed, this, [this] { treeFollowsLastFolder_ = false; });
}

// ---------------------------------------------------------------- life cycle

void MainWindow::Initialize() {
  // The user's own language, before any choice of the interface language.
  systemLanguage_ = SystemLanguageFromLocale();
  lookIndex_ = 0;
  ArrangeForDesktop();
  fileTypeBox_->setCurrentIndex(0);
  // Every control starts in the rules' state for no file chosen.
  ApplyStates(OptionRules::AtStart());

  firstFramePath_ = DefaultFirstFramePath();
  aboutDialog_ = new AboutDialog(this, QStringLiteral("https://clipray.example.org/"),
                                 QStringLiteral("support@clipray.example.org"));
  translateDialog_ = new TranslateDialog(this);
  // The texts are applied once here, before the settings are read. The stored interface language
  // is applied only in OnFirstShown.
  ApplyTexts();
  LoadSettings();
  // Languages are searched last: this hides the menu items of languages not found or not visible.
  SearchLanguages();
}

void MainWindow::SearchLanguages() {
  languages_.SearchLanguages(LanguagesFolder());
  for (QAction* language : languageMenu_->actions()) {
    if (!language->data().isValid()) continue;
    const LanguageItem* item = languages_.FindById(language->data().toInt());
    // An id the search did not find hides its item.
    language->setVisible(item && item->visible);
  }
}

void MainWindow::ApplyLanguage() {
  LoadLanguageTexts(activeLanguage_, languages_, texts_);
  ApplyQtTranslations();
  ApplyTexts();
  // Longer captions may need a smaller font to stay on the screen.
  FitToScreen();
  ShowStartHint();
}

void MainWindow::ApplyQtTranslations() {
  // Qt's own texts (buttons of message boxes, the folder dialog, the menus of
  // text fields) in the language the window speaks, when Qt has them.
  if (qtTranslator_) {
    // The previous translator is removed first, so switching back to English leaves Qt's texts in
    // English.
    QCoreApplication::removeTranslator(qtTranslator_.get());
    qtTranslator_.reset();
  }
  const int spoken = languages_.InstalledOrEnglish(activeLanguage_);
  const QLocale locale(ToQt(LanguageCode(spoken)));
  // The default locale also formats the sizes and dates of FileListModel and LocalizedFileColumns.
  QLocale::setDefault(locale);
  if (spoken == kEnglishLanguage) return;
  auto translator = std::make_unique<QTranslator>();
  // When no qtbase file exists for the language, nothing is installed and Qt's texts stay in
  // English.
  if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator.get());
    qtTranslator_ = std::move(translator);
  }
}

void MainWindow::OnLanguageMenuOpening() {
  const int checked = languages_.CheckedLanguage(activeLanguage_);
  bool done = false;
  for (QAction* language : languageMenu_->actions()) {
    if (!language->data().isValid()) continue;
    // Only the first item of a language is marked.
    const bool mark = !done && language->data().toInt() == checked;
    language->setChecked(mark);
    done = done || mark;
  }
  const bool invite = languages_.ShowTranslateCommand(systemLanguage_);
  translateAction_->setVisible(invite);
  translateSeparator_->setVisible(invite);
}

void MainWindow::OnLanguageChosen(int language) {
  activeLanguage_ = ChooseLanguage(language);
  ApplyLanguage();
}

void MainWindow::OnTranslateChosen() {
  const auto invitation = PrepareTranslation(systemLanguage_, languages_, texts_);
  // A language outside the table has no file name to offer.
  if (!invitation) return;
  translateDialog_->Invite(ToQt(invitation->caption), ToQt(invitation->text),
                           ToQt(invitation->path), ToQt(texts_.Get("btnOK")));
  CentreOnDesktop(translateDialog_, this);
}

void MainWindow::ShowStartHint() {
  // Until a file is chosen, where to begin.
  if (!sourceFile_.empty() || Converting()) return;
  // The hint replaces only an empty status or an earlier hint, never another message such as a
  // settings error.
  if (statusText_->text().isEmpty() || startHintShown_) {
    statusText_->setText(ToQt(texts_.Get("txtStartHint")));
    statusText_->setToolTip(statusText_->text());
    startHintShown_ = true;
  }
}

void MainWindow::OnFirstShown() {
  // With no language chosen or set up, the locale's, when a file speaks it.
  activeLanguage_ = StoredInterfaceLanguage(DefaultSettingsPlaces(),
                                            languages_.InstalledOrEnglish(systemLanguage_));
  ApplyLanguage();
  // Only a memo still holding the literal text NO is replaced; a memo already written for a file
  // stays.
  if (propertiesMemo_->toPlainText() == QStringLiteral("NO")) {
    propertiesMemo_->setPlainText(ToQt(texts_.Get("msgNoFileSelected")));
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Showing the window again after hiding it does not repeat the first-show work.
  if (shownOnce_) return;
  shownOnce_ = true;
  OnFirstShown();
  // Once the window is on the screen, not on every paint: one message is enough.
  QTimer::singleShot(0, this, [this] { CheckEncoderPresence(); });
}

void MainWindow::CheckEncoderPresence() {
  if (presenceChecked_) return;
  presenceChecked_ = true;
  if (EncoderPresent()) return;
  // Without the encoder nothing can be converted, so the error is shown and the window closes.
  ui_->ShowMessage(texts_.Get("msgFatalError"), MessageIcon::kError);
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (Inspecting() || Converting()) {
    // Work of ours is still running: stop it and close once it returned.
    closeRequested_ = true;
    inspector_->Cancel();
    // Cancel and StopConversion only ask. Each worker's end later calls CloseWhenIdle, which
    // closes the window again.
    StopConversion();
    event->ignore();
    return;
  }
  OnClosing();
  event->accept();
}

void MainWindow::OnClosing() {
  SaveSettings();
  ui_->StopPreview();
  // Removes the first-frame picture that inspections wrote.
  if (!firstFramePath_.empty()) ::unlink(firstFramePath_.c_str());
}

void MainWindow::CloseWhenIdle() {
  if (closeRequested_ && !Inspecting() && !Converting()) {
    closeRequested_ = false;
    // Deferred by one turn of the event loop, so close runs after the worker's signal handler has
    // returned.
    QTimer::singleShot(0, this, &QWidget::close);
  }
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  popupMenu_->exec(event->globalPos());
}

// ---------------------------------------------------------------- settings

void MainWindow::LoadSettings() {
  const RestoredSettings restored = clipray::LoadSettings();
  lastFolder_ = restored.lastFolder;
  // Reading the settings registered the folder with the Flash Player already.
  outputFolder_ = restored.outputFolder;
  outputFolderLabel_->SetPath(ToQt(outputFolder_));
  // A failure to register the folder is shown in the status line; the start hint does not replace
  // it.
  if (!restored.trustError.empty()) statusText_->setText(ToQt(restored.trustError));

  // The home folder and every folder above it are expanded, so home is in view even when the saved
  // folder lies elsewhere.
  for (QModelIndex index = folderModel_->index(QDir::homePath()); index.isValid();
       index = index.parent()) {
    folderTree_->expand(index);
  }
  const QString last = QDir::cleanPath(ToQt(lastFolder_));
  folderTree_->setCurrentIndex(folderModel_->index(last));
  // Lets directoryLoaded keep revealing the saved folder while the folders above it load.
  treeFollowsLastFolder_ = true;
  ShowLastFolderInTree();
  // Sets the file list's root and clears any selection there.
  OnFolderChosen(last);

  // The saved place and size as far as they were read; the rest stays designed.
  // A first start leaves the place to the window manager.
  if (restored.left || restored.top) move(restored.left.value_or(x()), restored.top.value_or(y()));
  // Width and height each fall back to the designed size on their own.
  resize(restored.width.value_or(width()), restored.height.value_or(height()));
  quality_ = restored.quality;
  ui_->SetPreviewInBrowser(restored.previewInBrowser);
  ruffleModeBox_->setCurrentIndex(ruffleModeBox_->findData(static_cast<int>(restored.ruffle)));
}

void MainWindow::ShowLastFolderInTree() {
  const QModelIndex index = folderModel_->index(QDir::cleanPath(ToQt(lastFolder_)));
  if (!index.isValid()) return;
  for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) {
    folderTree_->expand(above);
  }
  folderTree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
  // Sideways, the folder's name starts a third into the tree: the names above
  // it stay readable, and a deep one is reached.
  QScrollBar* sideways = folderTree_->horizontalScrollBar();
  // visualRect is relative to the scrolled viewport, so adding the scroll value gives the indent
  // from the tree's left edge. With an indent of 500 in a 600-wide viewport, the view scrolls to
  // 300, and the name starts 200 from the left.
  const int indent = folderTree_->visualRect(index).left() + sideways->value();
  sideways->setValue(std::max(0, indent - folderTree_->viewport()->width() / 3));
}

void MainWindow::SaveSettings() {
  try {
    // The window's current place and size are saved as they stand at closing.
    clipray::SaveSettings({lastFolder_, outputFolder_, x(), y(), width(), height(), quality_,
                           ui_->PreviewInBrowser(), ChosenRuffleMode()});
  } catch (const SettingsError& error) {
    // Closing goes on: the settings of the previous run stay as they were.
    ui_->ShowMessage(error.what(), MessageIcon::kWarning);
  }
}

void MainWindow::SetOutputFolder(const std::string& folder) {
  outputFolder_ = folder;
  outputFolderLabel_->SetPath(ToQt(folder));
  try {
    // Registering the folder lets its test pages play from the disk.
    AddTrustedFolder(folder);
  } catch (const std::exception& error) {
    // The folder stays usable; only its test pages may not play from the disk.
    statusText_->setText(QString::fromUtf8(error.what()));
  }
}

// ---------------------------------------------------------------- handlers

void MainWindow::OnFolderChosen(const QString& folder) {
  // Taken at once, so the folder is saved even when no file in it is chosen.
  lastFolder_ = folder.toStdString();
  const QModelIndex root = fileModel_->setRootPath(folder);
  fileList_->setRootIndex(root);
  // Clearing a selection of rows emits selectionChanged, which chooses no file.
  fileList_->clearSelection();
}

void MainWindow::OnFileChosen(const QString& file) {
  // File choices wait while a conversion runs (the list is locked meanwhile).
  if (Converting()) return;
  sourceFile_ = file.toStdString();
  // The start hint goes once a file is chosen; any other status text stays.
  if (!sourceFile_.empty() && startHintShown_) {
    statusText_->clear();
    statusText_->setToolTip(QString());
    startHintShown_ = false;
  }
  // Without a usable temporary folder nothing can be inspected or converted:
  // that is said first, and clearly, instead of an inspection's failure.
  if (const std::string problem = sourceFile_.empty() ? "" : TemporaryFolderProblem();
      !problem.empty()) {
    inspector_->Cancel();
    // Id 0 matches no request, since ids start at 1, so a result still on its way is ignored.
    inspectionId_ = 0;
    SetMemo({texts_.Get("infoFilename") + FileNamePart(sourceFile_),
             ErrorMessage(ResultCode::kNotEnoughSpace, texts_, problem)},
            true);
    previewView_->SetPicture(QImage());
    ApplyStates(OptionRules::SourceRefused());
    return;
  }
  InspectSelection();
}

std::string MainWindow::TemporaryFolderProblem() const {
  try {
    // Making and removing a conversion folder in the temporary folder tests that it can be
    // written; only the exception's message is kept.
    RemoveFolderTree(MakeConversionFolder(SpecialFolder("temp"), std::to_string(::getpid())));
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return {};
}

void MainWindow::InspectSelection() {
  if (sourceFile_.empty()) {
    // Nothing to inspect: what an older choice would still find is dropped.
    inspector_->Cancel();
    inspectionId_ = 0;
    // Without a file, the memo says so and the options take the rules' state for nothing chosen.
    ApplyEmptySelection();
    return;
  }
  SetMemo({texts_.Get("infoFilename") + FileNamePart(sourceFile_)}, true);
  previewView_->SetPicture(QImage());
  // The options describe the previous file until this one is known.
  rulesAllowConvert_ = false;
  UpdateConvertButton();
  InspectionJob job;
  job.file = sourceFile_;
  job.firstFramePath = firstFramePath_;
  // At least 1 each, so the size sent is never zero, even for a view not yet laid out.
  job.previewWidth = std::max(1, previewView_->width());
  job.previewHeight = std::max(1, previewView_->height());
  job.previousWidth = source_.videoWidth;
  job.previousHeight = source_.videoHeight;
  // OnInspected accepts only this id; an older inspection that still reports is dropped.
  inspectionId_ = inspector_->Inspect(job, texts_);
}

bool MainWindow::Inspecting() const { return inspector_->Running(); }

void MainWindow::OnInspected(uint64_t id, const InspectionResult& result, const QString& failure) {
  // An older choice's result, or one the user no longer waits for.
  if (id != inspectionId_ || closeRequested_) return;
  // One result per request: a second report under the same id would be ignored.
  inspectionId_ = 0;
  if (!failure.isEmpty()) {
    // An unexpected error leaves the memo, preview and disabled Convert button as InspectSelection
    // set them.
    ReportUnexpectedError(*ui_, texts_, failure.toStdString());
    return;
  }
  ApplyInspection(result);
}

void MainWindow::SetMemo(const std::vector<std::string>& lines, bool windowColour) {
  SetBackground(propertiesMemo_, windowColour ? QPalette::Base : QPalette::Button);
  QStringList text;
  for (const std::string& line : lines) text << ToQt(line);
  propertiesMemo_->setPlainText(text.join('\n'));
}

void MainWindow::ShowPreview(const RgbImage& picture) {
  placeholderShown_ = false;
  if (picture.Empty()) {
    previewView_->SetPicture(QImage());
    return;
  }
  // Rows are picture.width * 3 bytes: three bytes a pixel, with no padding. The QImage only
  // borrows the pixels, so copy() gives the view an image of its own.
  const QImage image(picture.pixels.data(), picture.width, picture.height, picture.width * 3,
                     QImage::Format_RGB888);
  previewView_->SetPicture(image.copy());
}

void MainWindow::ApplyEmptySelection() {
  SetMemo({texts_.Get("msgNoFileSelected")}, false);
  previewView_->SetPicture(QImage());
  ApplyStates(OptionRules::NothingChosen());
}

void MainWindow::ApplyInspection(const InspectionResult& result) {
  source_ = result.source;
  SetMemo(result.propertyLines, true);
  if (result.previewPlaceholder)
    ShowPlaceholder();
  else
    ShowPreview(result.preview);
  // The sound's states go first, so the source's states applied after them have the last word.
  if (result.audio) ApplyStates(OptionRules::AudioFound(*result.audio));
  // A file that was not read gets SourceRefused, the same states as an unusable temporary folder.
  ApplyStates(result.ending == InspectionEnding::kSuccess ? Rules().SourceRead(ChosenFormat())
                                                          : OptionRules::SourceRefused());
}

// ---------------------------------------------------------------- option rules

OptionRules MainWindow::Rules() const {
  // Built afresh from source_ on each call, so the rules describe the last file inspected.
  return OptionRules(source_.videoWidth, source_.videoHeight, source_.frameCount);
}

OutputFormat MainWindow::ChosenFormat() const {
  // FLV with player is the choice when neither of the other two buttons is checked.
  return swfButton_->isChecked()   ? OutputFormat::kSwf
         : flvButton_->isChecked() ? OutputFormat::kFlv
                                   : OutputFormat::kFlvPlayer;
}

void MainWindow::ApplyStates(const OptionStates& states) {
  // The checks first: their own handlers run, and what follows has the last word.
  if (states.preserveChecked) preserveCheck_->setChecked(*states.preserveChecked);
  if (states.resizeChecked) resizeCheck_->setChecked(*states.resizeChecked);
  if (states.audioChecked) audioCheck_->setChecked(*states.audioChecked);
  if (states.stereoChecked) stereoCheck_->setChecked(*states.stereoChecked);
  if (states.audioQualityItem) audioQualityBox_->setCurrentIndex(*states.audioQualityItem);
  // Written after preserveCheck_, whose toggle recomputes the height from the old width, so these
  // values stand.
  if (states.sizeTexts) SetSizeTexts(*states.sizeTexts);
  const auto enable = [](std::optional<bool> enabled, std::initializer_list<QWidget*> controls) {
    // A state left unset leaves its controls as they are; each state changes only what it names.
    if (!enabled) return;
    for (QWidget* control : controls) control->setEnabled(*enabled);
  };
  enable(states.sizeEnabled,
         {widthCaption_, widthEdit_, heightCaption_, heightEdit_, preserveCheck_});
  enable(states.resizeEnabled, {resizeCheck_});
  enable(states.linkEnabled, {linkCaption_, linkEdit_});
  enable(states.loopEnabled, {loopCheck_});
  enable(states.encodingEnabled,
         {keyframeCaption_, keyframeEdit_, qualityCaption_, poorCaption_, bestCaption_});
  if (states.convertEnabled) {
    // Remembered, so that UpdateConvertButton can still enable the button for several files or a
    // waiting queue.
    rulesAllowConvert_ = *states.convertEnabled;
    UpdateConvertButton();
  }
  enable(states.formatsEnabled, {flvPlayerButton_, flvButton_, swfButton_});
  enable(states.audioEnabled, {audioCheck_});
  enable(states.audioOptionsEnabled, {audioQualityCaption_, audioQualityBox_, stereoCheck_});
  if (states.qualitySliderOn) {
    SetQualitySlider(*states.qualitySliderOn);
    ShowQualityCaption();
  }
  if (states.looksShown) {
    if (*states.looksShown)
      ShowLooks();
    else
      looksStrip_->Empty();
    // The caption follows whether looks are shown at all.
    looksCaption_->setEnabled(*states.looksShown);
  }
}

void MainWindow::SetSizeTexts(PictureSize size) {
  // Written whole: the proportion rule waits for the user's own typing.
  updatingSize_ = true;
  widthEdit_->setText(QString::number(size.width));
  heightEdit_->setText(QString::number(size.height));
  updatingSize_ = false;
}

void MainWindow::SetQualitySlider(bool on) {
  // The slider's own change events leave the chosen quality as it is here.
  const QSignalBlocker blocker(qualitySlider_);
  // The minimum is 1 when the slider is on, so a stored quality of 0 shows as 1. When off, the
  // slider rests at 0 while quality_ keeps its value.
  qualitySlider_->setMinimum(on ? 1 : 0);
  qualitySlider_->setValue(on ? quality_ : 0);
  qualitySlider_->setEnabled(on);
}

void MainWindow::ShowQualityCaption() {
  qualityCaption_->setText(
      ToQt(OptionRules::QualityCaption(qualityBase_, quality_, qualityCaption_->isEnabled())));
}

void MainWindow::ShowLooks() {
  // Looks always come from the Players folder under the data folder; look lookIndex_ is marked
  // when the folder has it.
  looksStrip_->Fill(ToQt(DataFolder()) + QStringLiteral("/Players"), lookIndex_);
}

// ---------------------------------------------------------------- handlers of the options

void MainWindow::OnSelectFolderClicked() {
  QFileDialog dialog(this, ToQt(texts_.Get("btnSelectFolder")), ToQt(outputFolder_));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // Qt's own dialog (where the desktop offers none) with its columns whole.
  dialog.setProxyModel(new LocalizedFileColumns(&dialog));
  dialog.resize(dialog.sizeHint().expandedTo(QSize(720, 440)));
  // treeView and splitter are object names in Qt's own dialog. When they are not found, these
  // steps are skipped.
  if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    // Column 2 is the file type.
    list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  }
  if (auto* places = dialog.findChild<QSplitter*>(QStringLiteral("splitter"))) {
    places->setSizes({180, 540});
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // Only the first folder selected is taken; SetOutputFolder also registers it.
  SetOutputFolder(dialog.selectedFiles().first().toStdString());
}

void MainWindow::OnResizeToggled() { ApplyStates(Rules().ResizeChosen(resizeCheck_->isChecked())); }

// Turning preservation on recomputes the height from the width typed; turning it off changes
// nothing.
void MainWindow::OnPreserveToggled() { OnWidthEdited(); }

void MainWindow::OnWidthEdited() {
  // updatingSize_ keeps the height field's own textChanged from recomputing the width in turn.
  if (!preserveCheck_->isChecked() || updatingSize_) return;
  const std::optional<int32_t> height = Rules().HeightForWidth(widthEdit_->text().toStdString());
  // A width the rules cannot use leaves the height as it is.
  if (!height) return;
  updatingSize_ = true;
  heightEdit_->setText(QString::number(*height));
  updatingSize_ = false;
}

void MainWindow::OnHeightEdited() {
  if (!preserveCheck_->isChecked() || updatingSize_) return;
  const std::optional<int32_t> width = Rules().WidthForHeight(heightEdit_->text().toStdString());
  if (!width) return;
  updatingSize_ = true;
  widthEdit_->setText(QString::number(*width));
  updatingSize_ = false;
}

void MainWindow::OnSizeLeft() {
  if (updatingSize_) return;
  // Both fields go to the rules, empty or unreadable ones as no value; only the fields the rules
  // return are rewritten.
  const OptionRules::Refill refill =
      Rules().SizeLeft(IntegerIn(widthEdit_->text()), IntegerIn(heightEdit_->text()));
  updatingSize_ = true;
  if (refill.width) widthEdit_->setText(QString::number(*refill.width));
  if (refill.height) heightEdit_->setText(QString::number(*refill.height));
  updatingSize_ = false;
}

void MainWindow::OnKeyframeLeft() {
  // The field is always rewritten with the rules' number, even when that number is the same.
  keyframeEdit_->setText(QString::number(Rules().KeyframeLeft(IntegerIn(keyframeEdit_->text()))));
}

void MainWindow::OnQualityChanged(int position) {
  // SetQualitySlider blocks this handler while it moves the slider, so only the user's moves reach
  // quality_.
  quality_ = position;
  ShowQualityCaption();
}

void MainWindow::OnFormatChosen(QRadioButton* chosen) {
  const OutputFormat format = chosen == swfButton_   ? OutputFormat::kSwf
                              : chosen == flvButton_ ? OutputFormat::kFlv
                                                     : OutputFormat::kFlvPlayer;
  ApplyStates(OptionRules::FormatChosen(format));
}

void MainWindow::OnAudioToggled() {
  ApplyStates(OptionRules::AudioChosen(audioCheck_->isChecked()));
}

void MainWindow::OnLookChosen(int index) {
  // A row of -1, as when the strip is emptied, keeps the last look chosen.
  if (index >= 0) lookIndex_ = index;
}

// ---------------------------------------------------------------- conversion and menu

RuffleMode MainWindow::ChosenRuffleMode() const {
  // Each item of the box carries its mode as int data.
  return static_cast<RuffleMode>(ruffleModeBox_->currentData().toInt());
}

ConversionRequest MainWindow::MakeRequest() const {
  return clipray::MakeRequest(ChosenOptions(), source_);
}

RequestOptions MainWindow::ChosenOptions() const {
  RequestOptions request;
  request.sourcePath = sourceFile_;
  request.format = ChosenFormat();
  request.widthText = widthEdit_->text().toStdString();
  request.heightText = heightEdit_->text().toStdString();
  request.resize = resizeCheck_->isChecked();
  request.quality = quality_;
  request.keyframeText = keyframeEdit_->text().toStdString();
  request.audioEnabled = audioCheck_->isChecked();
  request.audioQuality = audioQualityBox_->currentIndex();
  request.stereo = stereoCheck_->isChecked();
  request.loop = loopCheck_->isChecked();
  request.linkUrl = linkEdit_->text().toStdString();
  request.outputFolder = outputFolder_;
  request.skinIndex = lookIndex_;
  // Empty when the strip holds no item at that index.
  request.skinImagePath = looksStrip_->PicturePath(lookIndex_).toStdString();
  request.firstFramePicture = firstFramePath_;
  request.ruffle = ChosenRuffleMode();
  request.windowId = std::to_string(::getpid());
  return request;
}

bool MainWindow::Converting() const { return worker_->Running(); }

void MainWindow::UpdateConvertButton() {
  // During a conversion, LockForConversion owns the button's state.
  if (Converting()) return;
  const bool several = fileList_->selectionModel()->selectedRows().size() > 1;
  // Several rows selected, or a row waiting in the queue, enable the button even when the rules
  // refuse the inspected file.
  convertButton_->setEnabled(rulesAllowConvert_ || several || queue_->NextWaiting() >= 0);
}

void MainWindow::OnConvertClicked() {
  // One conversion at a time: the button's second click waits for nothing.
  if (Converting()) return;
  // Several files chosen in the list join the queue.
  QStringList chosen;
  for (const QModelIndex& row : fileList_->selectionModel()->selectedRows())
    chosen << fileModel_->filePath(row);
  if (chosen.size() > 1) {
    // Sorted in QString order, which is case-sensitive, so the files join the queue in that order.
    chosen.sort();
    queue_->Add(chosen);
  }
  // Any waiting row sends the click to the queue, rows added earlier included. The counters
  // restart for this run's summary.
  if (queue_->NextWaiting() >= 0) {
    queueConverted_ = queueTried_ = 0;
    StartNextInQueue();
    return;
  }
  ConversionJob job;
  job.file = sourceFile_;
  // A single file is converted with the request built from the controls and the inspected source.
  job.request = MakeRequest();
  StartConversion(job);
}

void MainWindow::StartConversion(const ConversionJob& job) {
  LockForConversion(true);
  // Escape stops the conversion wherever the focus is.
  qApp->installEventFilter(this);
  worker_->Start(job, texts_);
}

bool MainWindow::StartNextInQueue() {
  // When nothing waits, this returns false and queueRow_ stays negative.
  queueRow_ = queue_->NextWaiting();
  if (queueRow_ < 0) return false;
  ++queueTried_;
  queue_->SetState(queueRow_, ConversionQueue::State::kRunning, QStringLiteral("0%"));
  ConversionJob job;
  job.file = queue_->File(queueRow_).toStdString();
  job.options = ChosenOptions();
  job.firstFramePath = queueFramePath_;
  // Sound is dropped only when the user unticked an enabled box.
  job.keepSound = audioCheck_->isChecked() || !audioCheck_->isEnabled();
  // An enabled quality box means the window's sound quality and channels apply; otherwise each
  // file keeps its own.
  job.soundChosen = audioQualityBox_->isEnabled();
  job.quiet = true;
  StartConversion(job);
  return true;
}

void MainWindow::StopConversion() {
  if (Converting()) worker_->Stop();
}

void MainWindow::OnConversionEnded() {
  // Removes the Escape filter that StartConversion installed.
  qApp->removeEventFilter(this);
  if (queueRow_ >= 0) {
    const ConversionOutcome& outcome = worker_->Outcome();
    const bool converted = outcome.ending == ConversionOutcome::Ending::kConverted;
    // A stop that came too late to prevent success still counts as converted.
    const bool stopped = worker_->StopRequested() && !converted;
    queueConverted_ += converted ? 1 : 0;
    queue_->SetState(queueRow_,
                     converted ? ConversionQueue::State::kDone
                     : stopped ? ConversionQueue::State::kStopped
                               : ConversionQueue::State::kFailed,
                     converted ? ToQt(texts_.Get("txtQueueDone"))
                     : stopped ? ToQt(texts_.Get("txtQueueStopped"))
                               : ToQt(outcome.message.empty() ? texts_.Get("txtQueueStopped")
                                                              : outcome.message));
    // Unlocked before the next file starts, which locks again.
    LockForConversion(false);
    // A stop or a pending close ends the whole queue. Otherwise the next waiting row starts, and
    // EndQueue sums up once none waits.
    if (stopped || closeRequested_ || !StartNextInQueue()) EndQueue();
  } else {
    LockForConversion(false);
  }
  // Also closes the window when a close was waiting for this conversion.
  CloseWhenIdle();
}

void MainWindow::EndQueue() {
  queueRow_ = -1;
  ui_->ShowGauge(false);
  ui_->SetStatus("");
  // A pending close skips the summary and the folder.
  if (closeRequested_) return;
  // One summary and the output folder once, instead of a report per file.
  std::string summary = texts_.Get("msgQueueDone");
  // The first %d of the language text takes the number converted, and the first %n the number
  // tried. Converting 3 of 4 files shows a warning icon.
  for (const auto& [mark, count] : {std::pair{"%d", queueConverted_}, {"%n", queueTried_}}) {
    if (const size_t at = summary.find(mark); at != std::string::npos)
      summary.replace(at, 2, std::to_string(count));
  }
  ui_->ShowMessage(
      summary, queueConverted_ == queueTried_ ? MessageIcon::kInformation : MessageIcon::kWarning);
  if (queueConverted_ > 0) ui_->OpenFolder(outputFolder_);
  UpdateConvertButton();
}

void MainWindow::LockForConversion(bool locked) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           folderTree_, fileList_, fileTypeBox_, videoSettingsGroup_, audioSettingsGroup_,
           outputFormatGroup_, outputFolderGroup_, looksCaption_, looksStrip_}) {
    control->setEnabled(!locked);
  }
  stopButton_->setEnabled(locked);
  if (locked) {
    convertButton_->setEnabled(false);
  } else {
    // What the rules said of the chosen file stands again.
    looksCaption_->setEnabled(looksStrip_->count() > 0);
    UpdateConvertButton();
  }
}

void MainWindow::AddFiles(const QStringList& paths) {
  const QStringList videos = VideosIn(paths, VideoExtensions());
  const bool folder = std::any_of(paths.begin(), paths.end(),
                                  [](const QString& path) { return QFileInfo(path).isDir(); });
  // A single video named on its own is chosen as in the list. A folder, several videos or a
  // running conversion send everything to the queue.
  if (videos.size() == 1 && !folder && !Converting()) {
    // One file: chosen as a click in the list would choose it.
    const QFileInfo file(videos.first());
    folderTree_->setCurrentIndex(folderModel_->index(file.absolutePath()));
    OnFolderChosen(file.absolutePath());
    OnFileChosen(file.absoluteFilePath());
    return;
  }
  queue_->Add(videos);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // The drag is accepted when any URL is a local file, and refused otherwise.
  if (!event->mimeData()->hasUrls()) return;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  AddFiles(paths);
}

void MainWindow::OnHelpChosen() {
  // The strip of looks and the "FLV+player" choice have a topic of their own.
  QWidget* focus = QApplication::focusWidget();
  // The topic depends on which widget has focus when the help action fires.
  const bool looks = focus && (focus == looksStrip_ || focus == flvPlayerButton_);
  ui_->OpenUrl(HelpUrl(OptionRules::HelpTopic(looks)));
}

void MainWindow::OnAboutChosen() {
  CentreOnDesktop(aboutDialog_, this);
  aboutDialog_->exec();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    // Escape in a question's box answers the question; elsewhere it stops.
    if (Converting() && !QApplication::activeModalWidget() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      StopConversion();
      return true;
    }
  } else if (event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Leaving the field, not the window: a message box or menu is no exit.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      // The field rules run when focus leaves, not on each keystroke, so typing can pass through
      // partial numbers.
      if (watched == widthEdit_ || watched == heightEdit_) OnSizeLeft();
      if (watched == keyframeEdit_) OnKeyframeLeft();
    }
  }
  // Other events go on to the widgets; only the Escape that stops a conversion is consumed.
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace clipray
