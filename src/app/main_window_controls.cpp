// Building the window's controls and fitting them to the screen and its font;
// the captions from the interface language.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/about_dialog.h"
#include "app/conversion_queue.h"
#include "app/digit_filter.h"
#include "app/file_list_model.h"
#include "app/looks_strip.h"
#include "app/main_window.h"
#include "app/path_label.h"
#include "app/preview_view.h"

namespace clipray {
namespace {

constexpr int kDesignedWidth = 784;
constexpr int kDesignedHeight = 614;
// The height on a screen exactly 600 high.
constexpr int kShortHeight = 530;
constexpr int kStripHeight = 196;
constexpr int kLowerPaneHeight = 196;
// The splitter's 428, shared by the folder tree and the file list; with the
// options and the margins, the designed width of 784.
constexpr int kFolderPaneWidth = 150;
constexpr int kFilePaneWidth = 278;
constexpr int kOptionsWidth = 336;
// What the design leaves around the window on a screen of 800 x 600: the
// window's frame beside it, frame and panels above and below it.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 40;
// The window's font gives way to fit a small screen, down to this size.
constexpr double kSmallestPoints = 6;

// A caption with its keyboard accelerator on the first letter.
QString WithAccelerator(const QString& caption) {
  return caption.contains('&') ? caption : QStringLiteral("&") + caption;
}

// A control's object name, by which tests and styles find it.
template <typename Control>
Control* Named(Control* control, const char* name) {
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

}  // namespace

void MainWindow::BuildControls() {
  digitFilter_ = new DigitFilter(this);
  setWindowTitle(QStringLiteral("CLIPRAY Converter v.1.5"));
  auto* central = new QWidget(this);
  auto* layout = new QHBoxLayout(central);
  layout->setContentsMargins(6, 8, 6, 6);
  layout->setSpacing(8);

  splitter_ = Named(new QSplitter(Qt::Horizontal, central), "splitter");
  splitter_->setHandleWidth(8);
  splitter_->setChildrenCollapsible(false);
  splitter_->addWidget(BuildFolderPane());
  splitter_->addWidget(BuildFilePane());
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 1);
  // The file list gets the room for names of 30 characters beside their sizes.
  splitter_->setSizes({kFolderPaneWidth, kFilePaneWidth});
  layout->addWidget(splitter_, 1);
  layout->addWidget(BuildOptionsColumn(), 0);
  setCentralWidget(central);
  // Videos and folders of videos dropped from a file manager.
  setAcceptDrops(true);
  // Where the keyboard is, on every control: the lists and the memo show no
  // focus of their own in every style. Set on them alone, so that no other
  // control changes its looks or sizes.
  for (QWidget* area :
       std::initializer_list<QWidget*>{folderTree_, fileList_, propertiesMemo_, looksStrip_}) {
    area->setStyleSheet(area->styleSheet() +
                        QStringLiteral("QAbstractScrollArea:focus "
                                       "{ border: 2px solid palette(highlight); }"));
  }

  BuildStatusBar();
  BuildPopupMenu();
}

QWidget* MainWindow::BuildFolderPane() {
  auto* pane = new QWidget;
  // The splitter's bar keeps the tree usable.
  pane->setMinimumWidth(kFolderPaneWidth);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(9);

  folderModel_ = new QFileSystemModel(this);
  folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  folderModel_->setReadOnly(true);
  folderModel_->setRootPath(QStringLiteral("/"));
  folderTree_ = Named(new QTreeView(pane), "folderTree");
  folderTree_->setModel(folderModel_);
  for (int column = 1; column < folderModel_->columnCount(); ++column)
    folderTree_->hideColumn(column);
  folderTree_->setHeaderHidden(true);
  // Deep folders widen the column, and the narrow tree scrolls sideways to them.
  folderTree_->header()->setStretchLastSection(false);
  folderTree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  folderTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  folderTree_->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(folderTree_, 1);

  previewView_ = Named(new PreviewView(pane), "previewView");
  previewView_->setFixedHeight(kLowerPaneHeight);
  layout->addWidget(previewView_);
  return pane;
}

QWidget* MainWindow::BuildFilePane() {
  auto* pane = new QWidget;
  pane->setMinimumWidth(kFilePaneWidth);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(9);

  fileModel_ = new FileListModel(this);
  fileModel_->setFilter(QDir::Files | QDir::NoDotAndDotDot);
  // Matched without regard to case: ".AVI" and ".avi" both occur.
  fileModel_->setNameFilters(VideoExtensions());
  fileModel_->setNameFilterDisables(false);
  fileModel_->setReadOnly(true);
  fileList_ = Named(new QTreeView(pane), "fileList");
  fileList_->setModel(fileModel_);
  fileList_->setRootIsDecorated(false);
  fileList_->setItemsExpandable(false);
  fileList_->setUniformRowHeights(true);
  // Several files chosen are converted one after another.
  fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fileList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  fileList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fileList_->setSortingEnabled(true);
  fileList_->sortByColumn(0, Qt::AscendingOrder);
  // The type column repeats the extension; the date leaves the name its room.
  fileList_->hideColumn(2);
  fileList_->hideColumn(3);
  // The name takes the room the size leaves: no sideways scrolling.
  fileList_->header()->setStretchLastSection(false);
  fileList_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  fileList_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  fileList_->setTextElideMode(Qt::ElideMiddle);
  // The chosen file stays marked while another control has the focus.
  QPalette palette = fileList_->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  fileList_->setPalette(palette);
  layout->addWidget(fileList_, 1);
  queue_ = Named(new ConversionQueue(pane), "queue");
  layout->addWidget(queue_, 1);

  fileTypeBox_ = Named(new QComboBox(pane), "fileTypeBox");
  fileTypeBox_->addItem(QStringLiteral("AVI, ASF, MPG, MOV, MPV, WMV, 3GP"));
  layout->addWidget(fileTypeBox_);
  filePane_ = pane;

  propertiesMemo_ = Named(new QPlainTextEdit(pane), "propertiesMemo");
  propertiesMemo_->setReadOnly(true);
  propertiesMemo_->setFixedHeight(kLowerPaneHeight);
  // "NO" until the window first shows, in button grey.
  SetMemo({"NO"}, false);
  layout->addWidget(propertiesMemo_);
  return pane;
}

QGroupBox* MainWindow::BuildVideoSettings() {
  videoSettingsGroup_ = Named(new QGroupBox, "videoSettingsGroup");
  auto* grid = new QGridLayout(videoSettingsGroup_);
  grid->setContentsMargins(8, 6, 8, 6);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);

  qualityCaption_ = Named(new QLabel, "qualityCaption");
  qualitySlider_ = Named(new QSlider(Qt::Horizontal), "qualitySlider");
  qualitySlider_->setRange(0, 100);
  qualitySlider_->setMinimumWidth(149);
  poorCaption_ = Named(new QLabel, "poorCaption");
  bestCaption_ = Named(new QLabel, "bestCaption");
  auto* ends = new QHBoxLayout;
  ends->addWidget(poorCaption_);
  ends->addStretch(1);
  ends->addWidget(bestCaption_);
  keyframeCaption_ = Named(new QLabel, "keyframeCaption");
  keyframeEdit_ =
      Named(digitFilter_->NewField(QStringLiteral("20"), videoSettingsGroup_), "keyframeEdit");
  widthCaption_ = Named(new QLabel, "widthCaption");
  widthEdit_ = Named(digitFilter_->NewField(QStringLiteral("0"), videoSettingsGroup_), "widthEdit");
  heightCaption_ = Named(new QLabel, "heightCaption");
  heightEdit_ =
      Named(digitFilter_->NewField(QStringLiteral("0"), videoSettingsGroup_), "heightEdit");
  preserveCheck_ = Named(new QCheckBox, "preserveCheck");
  preserveCheck_->setChecked(true);
  resizeCheck_ = Named(new QCheckBox, "resizeCheck");
  linkCaption_ = Named(new QLabel, "linkCaption");
  linkEdit_ = Named(new QLineEdit(QStringLiteral("http://")), "linkEdit");
  keyframeCaption_->setBuddy(keyframeEdit_);
  widthCaption_->setBuddy(widthEdit_);
  heightCaption_->setBuddy(heightEdit_);
  linkCaption_->setBuddy(linkEdit_);

  grid->addWidget(qualityCaption_, 0, 0, 1, 2);
  grid->addWidget(qualitySlider_, 1, 0, 1, 2);
  grid->addLayout(ends, 2, 0, 1, 2);
  grid->addWidget(keyframeCaption_, 3, 0, Qt::AlignRight);
  grid->addWidget(keyframeEdit_, 3, 1, Qt::AlignLeft);
  grid->addWidget(widthCaption_, 0, 3);
  grid->addWidget(widthEdit_, 0, 4);
  grid->addWidget(heightCaption_, 1, 3);
  grid->addWidget(heightEdit_, 1, 4);
  grid->addWidget(preserveCheck_, 2, 3, 1, 2);
  grid->addWidget(resizeCheck_, 3, 3, 1, 2);
  grid->addWidget(linkCaption_, 4, 0, Qt::AlignRight);
  grid->addWidget(linkEdit_, 4, 1, 1, 4);
  grid->setColumnMinimumWidth(2, 10);
  grid->setColumnStretch(1, 1);
  return videoSettingsGroup_;
}

QGroupBox* MainWindow::BuildAudioSettings() {
  audioSettingsGroup_ = Named(new QGroupBox, "audioSettingsGroup");
  auto* grid = new QGridLayout(audioSettingsGroup_);
  grid->setContentsMargins(8, 6, 8, 6);
  grid->setVerticalSpacing(4);
  audioQualityCaption_ = Named(new QLabel, "audioQualityCaption");
  audioQualityBox_ = Named(new QComboBox, "audioQualityBox");
  audioQualityBox_->addItems({QStringLiteral("Best (44,100 kHz; 128 KB/s)"),
                              QStringLiteral("Good (22,050 kHz; 64 KB/s)"),
                              QStringLiteral("Poor (11,025 kHz; 32 KB/s)")});
  audioQualityCaption_->setBuddy(audioQualityBox_);
  audioCheck_ = Named(new QCheckBox, "audioCheck");
  stereoCheck_ = Named(new QCheckBox, "stereoCheck");
  grid->addWidget(audioQualityCaption_, 0, 0, Qt::AlignRight);
  grid->addWidget(audioQualityBox_, 0, 1, 1, 2);
  grid->addWidget(audioCheck_, 1, 0);
  grid->addWidget(stereoCheck_, 1, 2);
  grid->setColumnStretch(1, 1);
  return audioSettingsGroup_;
}

QGroupBox* MainWindow::BuildOutputFormat() {
  outputFormatGroup_ = Named(new QGroupBox, "outputFormatGroup");
  auto* row = new QHBoxLayout(outputFormatGroup_);
  row->setContentsMargins(8, 6, 8, 6);
  flvPlayerButton_ = Named(new QRadioButton, "flvPlayerButton");
  flvPlayerButton_->setChecked(true);
  flvButton_ = Named(new QRadioButton(QStringLiteral("FLV")), "flvButton");
  swfButton_ = Named(new QRadioButton(QStringLiteral("SWF")), "swfButton");
  row->addWidget(flvPlayerButton_, 1);
  row->addWidget(flvButton_, 1);
  row->addWidget(swfButton_, 1);
  // Never shown and always checked: SWF output always loops.
  loopCheck_ = Named(new QCheckBox(outputFormatGroup_), "loopCheck");
  loopCheck_->setChecked(true);
  loopCheck_->hide();
  // Beside the formats: how their test pages bring the Flash runtime.
  ruffleModeBox_ = Named(new QComboBox, "ruffleModeBox");
  for (RuffleMode mode : {RuffleMode::kPublic, RuffleMode::kCopy, RuffleMode::kNone}) {
    ruffleModeBox_->addItem(QString(), static_cast<int>(mode));
  }
  row->addWidget(ruffleModeBox_);
  return outputFormatGroup_;
}

QGroupBox* MainWindow::BuildOutputFolder() {
  outputFolderGroup_ = Named(new QGroupBox, "outputFolderGroup");
  auto* row = new QHBoxLayout(outputFolderGroup_);
  row->setContentsMargins(8, 4, 8, 6);
  outputFolderLabel_ = Named(new PathLabel, "outputFolderLabel");
  selectFolderButton_ = Named(new QPushButton, "selectFolderButton");
  row->addWidget(outputFolderLabel_, 1);
  row->addWidget(selectFolderButton_);
  return outputFolderGroup_;
}

QWidget* MainWindow::BuildOptionsColumn() {
  auto* column = new QWidget;
  column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* layout = new QVBoxLayout(column);
  // The designed width, or more when a caption needs it.
  layout->addStrut(kOptionsWidth);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(BuildVideoSettings());
  layout->addWidget(BuildAudioSettings());
  layout->addWidget(BuildOutputFormat());
  layout->addWidget(BuildOutputFolder());
  layout->addSpacing(3);

  convertButton_ = Named(new QPushButton, "convertButton");
  convertButton_->setMinimumSize(140, 25);
  convertButton_->setEnabled(false);
  stopButton_ = Named(new QPushButton, "stopButton");
  stopButton_->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(convertButton_);
  buttons->addWidget(stopButton_);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  // The strip of looks keeps its distance from the bottom edge.
  layout->addStretch(1);

  looksCaption_ = Named(new QLabel, "looksCaption");
  layout->addWidget(looksCaption_);
  looksStrip_ = Named(new LooksStrip, "looksStrip");
  looksStrip_->setFixedHeight(kStripHeight);
  layout->addWidget(looksStrip_);
  return column;
}

void MainWindow::BuildStatusBar() {
  auto* bar = statusBar();
  bar->setSizeGripEnabled(false);
  progressBar_ = Named(new QProgressBar(bar), "progressBar");
  progressBar_->setFixedWidth(220);
  progressBar_->setRange(0, 100);
  progressBar_->setTextVisible(true);
  progressBar_->hide();
  statusText_ = Named(new QLabel(bar), "statusText");
  statusText_->setAlignment(Qt::AlignCenter);
  // A long status never widens the window: it is cut, and whole in its tip.
  statusText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar->addWidget(progressBar_);
  bar->addWidget(statusText_, 1);
  // Help, About and the languages, for those who do not look for a right click.
  menuButton_ = Named(new QToolButton(bar), "menuButton");
  menuButton_->setPopupMode(QToolButton::InstantPopup);
  menuButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->addPermanentWidget(menuButton_);
}

void MainWindow::BuildPopupMenu() {
  popupMenu_ = Named(new QMenu(this), "popupMenu");
  helpAction_ = Named(popupMenu_->addAction(QString()), "helpAction");
  helpAction_->setShortcut(QKeySequence(Qt::Key_F1));
  helpAction_->setShortcutContext(Qt::WindowShortcut);
  addAction(helpAction_);  // F1 works without opening the menu
  menuButton_->setMenu(popupMenu_);
  aboutAction_ = Named(popupMenu_->addAction(QString()), "aboutAction");
  previewLastOutputAction_ = Named(popupMenu_->addAction(QString()), "previewLastOutputAction");
  popupMenu_->addSeparator();
  languageMenu_ = Named(popupMenu_->addMenu(QString()), "languageMenu");
  translateAction_ = Named(languageMenu_->addAction(QString()), "translateAction");
  translateSeparator_ = Named(languageMenu_->addSeparator(), "translateSeparator");
  for (const LanguageItem& item : languages_.Items()) {
    QAction* language = languageMenu_->addAction(QString::fromStdString(item.caption));
    language->setCheckable(true);
    language->setData(item.id);
    language->setVisible(item.visible);
  }
}

void MainWindow::ArrangeForDesktop() {
  resize(kDesignedWidth, kDesignedHeight);
  if (const QScreen* desktop = screen()) {
    ArrangeForScreen(desktop->geometry().size(), desktop->availableGeometry().size());
  } else {
    ArrangeForScreen(QSize(1280, 1024));
  }
}

void MainWindow::ArrangeForScreen(QSize screenSize, QSize available) {
  screenSize_ = screenSize;
  available_ = available.isValid() ? available : screenSize;
  // On a screen exactly 600 high the window starts 530 high; on a lower one,
  // as high as the screen leaves room for.
  resize(kDesignedWidth, FitToScreen());
}

int MainWindow::FitToScreen() {
  // On a screen exactly 600 high, or one too low for the designed window, the
  // lists, the panes below them and the strip of looks give up the difference.
  const int roomHeight = available_.height() - kFrameHeight;
  const bool small = screenSize_.height() == 600 || roomHeight < kDesignedHeight;
  const int designed =
      screenSize_.height() == 600 ? kShortHeight : std::min(kDesignedHeight, roomHeight);
  const QSize room(available_.width() - kFrameWidth, small ? designed : roomHeight);
  const int lowerPanes = std::clamp(kLowerPaneHeight - (kShortHeight - designed),
                                    kLowerPaneHeight / 2, kLowerPaneHeight);
  previewView_->setFixedHeight(lowerPanes);
  propertiesMemo_->setFixedHeight(lowerPanes);
  // Start from the desktop's font; where its captions make the window larger
  // than the screen, the font gives way step by step.
  QFont font = QApplication::font(this);
  setFont(font);
  int strip = kStripHeight;
  QSize needed;
  for (;;) {
    FitControlsToFont();
    strip = small ? std::max(kStripHeight / 3, kStripHeight - (kDesignedHeight - designed))
                  : kStripHeight;
    looksStrip_->setFixedHeight(strip);
    // The designed size is also the smallest, unless the desktop's fonts need
    // more: the layout keeps every caption whole and grows the window for it.
    splitter_->setMinimumHeight(designed - statusBar()->sizeHint().height() - 14);
    RefreshLayouts(looksStrip_);
    if (small) {
      // Where the captions make the options taller, the strip gives way.
      const int excess = layout()->minimumSize().height() - designed;
      if (excess > 0) strip = std::max(kStripHeight / 3, strip - excess);
      looksStrip_->setFixedHeight(strip);
      RefreshLayouts(looksStrip_);
    }
    needed = layout()->minimumSize();
    const bool fits = needed.width() <= room.width() && needed.height() <= room.height();
    if (fits || font.pointSizeF() - 0.5 < kSmallestPoints) break;
    font.setPointSizeF(font.pointSizeF() - 0.5);
    setFont(font);
  }
  // Thumbnails are square, 30 pixels less than the strip is high.
  looksStrip_->setIconSize(QSize(strip - 30, strip - 30));
  RefreshLayouts(looksStrip_);
  // A larger font on the way grew the window: it keeps no more than the room.
  if (width() > room.width() || height() > room.height()) {
    resize(std::max(needed.width(), std::min(width(), room.width())),
           std::max(needed.height(), std::min(height(), room.height())));
  }
  return designed;
}

void MainWindow::FitControlsToFont() {
  // Number fields hold four digits; the filter box shows its whole text.
  for (QLineEdit* field : {keyframeEdit_, widthEdit_, heightEdit_}) {
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 10);
  }
  filePane_->setMinimumWidth(std::max(kFilePaneWidth, fileTypeBox_->sizeHint().width()));
}

void MainWindow::RefreshLayouts(QWidget* changed) {
  // Sizes settle through posted events; a size chosen now must see them at once.
  for (QWidget* widget = changed; widget; widget = widget->parentWidget()) {
    if (widget->layout()) widget->layout()->invalidate();
    if (widget == this) break;
    widget->updateGeometry();
  }
  layout()->activate();
}

void MainWindow::ApplyTexts() {
  const auto text = [this](const char* key) { return QString::fromStdString(texts_.Get(key)); };
  videoSettingsGroup_->setTitle(text("txtVideoSettings"));
  qualityBase_ = texts_.Get("txtQuaitySize");
  ShowQualityCaption();
  poorCaption_->setText(text("txtPoor"));
  bestCaption_->setText(text("txtBest"));
  keyframeCaption_->setText(text("txtKeyframe"));
  widthCaption_->setText(text("txtWidth"));
  heightCaption_->setText(text("txtHeight"));
  preserveCheck_->setText(text("txtAspect"));
  resizeCheck_->setText(text("txtResize"));
  linkCaption_->setText(text("txtLink"));
  audioSettingsGroup_->setTitle(text("txtAudioSettings"));
  audioQualityCaption_->setText(text("txtAudioQuality"));
  audioCheck_->setText(text("txtEnableAudio"));
  stereoCheck_->setText(text("txtStereo"));
  outputFormatGroup_->setTitle(text("txtOutputFormat"));
  flvPlayerButton_->setText(text("txtFLVPplayer"));
  flvButton_->setText(text("txtFLV"));
  swfButton_->setText(text("txtSWF"));
  ruffleModeBox_->setToolTip(text("txtRuffle"));
  ruffleModeBox_->setItemText(0, text("txtRufflePublic"));
  ruffleModeBox_->setItemText(1, text("txtRuffleCopy"));
  ruffleModeBox_->setItemText(2, text("txtRuffleNone"));
  audioQualityBox_->setItemText(0, text("txtAudioBest"));
  audioQualityBox_->setItemText(1, text("txtAudioGood"));
  audioQualityBox_->setItemText(2, text("txtAudioPoor"));
  loopCheck_->setText(text("txtLoopPlayback"));
  convertButton_->setText(WithAccelerator(text("btnConvertNow")));
  stopButton_->setText(WithAccelerator(text("btnStop")));
  menuButton_->setText(WithAccelerator(text("btnMenu")));
  queue_->SetTexts(WithAccelerator(text("btnRemove")), text("txtQueueWaiting"));
  outputFolderGroup_->setTitle(text("txtOutputFolder"));
  selectFolderButton_->setText(WithAccelerator(text("btnSelect")));
  looksCaption_->setText(text("txtSelectPlayer"));
  helpAction_->setText(text("mnuHelp"));
  aboutAction_->setText(text("mnuAbout") + QStringLiteral("..."));
  languageMenu_->setTitle(text("mnuSelectLanguage"));
  previewLastOutputAction_->setText(text("mnuPreviewLastOutput"));
  fileModel_->SetCaptions({text("txtColumnName"), text("txtColumnSize"), text("txtColumnDate")});
  fileList_->viewport()->update();
  if (placeholderShown_) ShowPlaceholder();
  translateAction_->setText(text("mnuTranslate"));
  aboutDialog_->ApplyTexts(text("mnuAbout"), text("txtTrademarks"), text("txtHomepage"),
                           text("txtEmail"), text("btnOK"));
}

void MainWindow::ShowPlaceholder() {
  // "Could not preview" in the interface language and the check boxes' font,
  // 4 points larger, centred across, its top at the middle, on button grey.
  placeholderShown_ = true;
  const QSize size = previewView_->size().expandedTo(QSize(1, 1));
  QImage picture(size, QImage::Format_RGB888);
  picture.fill(QApplication::palette().color(QPalette::Button));
  QFont font = preserveCheck_->font();
  font.setPointSizeF(font.pointSizeF() + 4);
  const QString text = QString::fromStdString(texts_.Get("txtCouldNotPreview"));
  // A longer translation gets a smaller font rather than losing its ends.
  while (QFontMetrics(font).horizontalAdvance(text) > size.width() &&
         font.pointSizeF() - 0.5 >= kSmallestPoints) {
    font.setPointSizeF(font.pointSizeF() - 0.5);
  }
  QPainter painter(&picture);
  painter.setFont(font);
  painter.setPen(QApplication::palette().color(QPalette::ButtonText));
  const QFontMetrics metrics(font);
  const int left = (size.width() - metrics.horizontalAdvance(text)) / 2;
  painter.drawText(left, size.height() / 2 + metrics.ascent(), text);
  painter.end();
  previewView_->SetPicture(picture);
}

}  // namespace clipray
