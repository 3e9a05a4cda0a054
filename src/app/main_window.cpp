#include "app/main_window.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QImageReader>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <optional>

#include "app/about_dialog.h"
#include "app/qt_user_interface.h"
#include "app/translate_dialog.h"
#include "convert/conversion_driver.h"
#include "encoder_client/encoder_command.h"
#include "encoder_client/process_runner.h"
#include "i18n/translation_invitation.h"
#include "inspect/preview.h"
#include "platform/special_folders.h"
#include "settings/settings.h"
#include "settings/trust_file.h"

namespace clipray {
namespace {

constexpr int kDesignedWidth = 784;
constexpr int kDesignedHeight = 614;
constexpr int kStripHeight = 196;
constexpr int kLowerPaneHeight = 196;
// With the splitter's 428 and the margins, the designed width of 784.
constexpr int kOptionsWidth = 336;
// What the design leaves around the window on a screen of 800 x 600: the
// window's frame beside it, frame and panels above and below it.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 40;
// The window's font gives way to fit a small screen, down to this size.
constexpr double kSmallestPoints = 6;

const QStringList& VideoExtensions() {
  static const QStringList filters = {"*.asf", "*.avi",  "*.mpg",  "*.wmv", "*.mov",
                                      "*.m2v", "*.m4v",  "*.mp4",  "*.mpv", "*.3gp",
                                      "*.3g2", "*.mpeg", "*.divx", "*.xvid"};
  return filters;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::optional<int> IntegerIn(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

// The other side of a size, keeping the source's proportions: the product
// first, then a floating division rounded half to even.
int ProportionalSize(int typed, int32_t sourceThis, int32_t sourceOther) {
  const int64_t product = int64_t{typed} * sourceOther;
  return static_cast<int>(std::nearbyint(static_cast<double>(product) / sourceThis));
}

// A caption with its keyboard accelerator on the first letter.
QString WithAccelerator(const QString& caption) {
  return caption.contains('&') ? caption : QStringLiteral("&") + caption;
}

void SetBackground(QWidget* widget, QPalette::ColorRole role) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, QApplication::palette().color(role));
  widget->setPalette(palette);
}

QLineEdit* NumberField(const QString& text, QWidget* parent) {
  auto* field = new QLineEdit(text, parent);
  field->setMaxLength(4);
  // Pasted text must hold digits only, as typed text does.
  field->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
  return field;
}

// Names compared with their digit runs as numbers: skin2 before skin10.
bool NaturalLess(const QString& left, const QString& right) {
  int i = 0, j = 0;
  while (i < left.size() && j < right.size()) {
    if (left[i].isDigit() && right[j].isDigit()) {
      int endLeft = i, endRight = j;
      while (endLeft < left.size() && left[endLeft].isDigit()) ++endLeft;
      while (endRight < right.size() && right[endRight].isDigit()) ++endRight;
      const qulonglong a = left.mid(i, endLeft - i).toULongLong();
      const qulonglong b = right.mid(j, endRight - j).toULongLong();
      if (a != b) return a < b;
      i = endLeft;
      j = endRight;
      continue;
    }
    const int order = QString::compare(left.mid(i, 1), right.mid(j, 1), Qt::CaseInsensitive);
    if (order != 0) return order < 0;
    ++i;
    ++j;
  }
  if (left.size() - i != right.size() - j) return left.size() - i < right.size() - j;
  return left < right;
}

// A file's size and date in the interface language (the default locale),
// the date short; nothing for other columns and for folders.
QVariant LocalizedFileData(const QFileSystemModel& model, const QModelIndex& index) {
  if (!index.isValid() || model.isDir(index)) return {};
  if (index.column() == 1) return QLocale().formattedDataSize(model.size(index));
  if (index.column() == 3)
    return QLocale().toString(model.lastModified(index), QLocale::ShortFormat);
  return {};
}

// The folder dialog's list with its dates in the interface language.
class LocalizedFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role == Qt::DisplayRole && files && index.column() == 3) {
      const QModelIndex source = mapToSource(index);
      if (!files->isDir(source)) return LocalizedFileData(*files, source);
      return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    }
    return QIdentityProxyModel::data(index, role);
  }
};

// The file list's model with the column captions of the interface language.
class FileListModel : public QFileSystemModel {
 public:
  using QFileSystemModel::QFileSystemModel;

  void SetCaptions(const QStringList& captions) {
    captions_ = captions;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // Name, size, (type, hidden), date modified.
    const int caption = section == 3 ? 2 : section;
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section != 2 &&
        caption < captions_.size()) {
      return captions_[caption];
    }
    return QFileSystemModel::headerData(section, orientation, role);
  }

  // Sizes and dates in the interface language (the default locale), short.
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole) {
      const QVariant localized = LocalizedFileData(*this, index);
      if (localized.isValid()) return localized;
    }
    return QFileSystemModel::data(index, role);
  }

 private:
  QStringList captions_;
};

// Puts a dialog in the middle of the desktop it will show on.
void CentreOnDesktop(QWidget* dialog, const QWidget* owner) {
  const QScreen* screen =
      owner && owner->screen() ? owner->screen() : QApplication::primaryScreen();
  if (!screen) return;
  dialog->adjustSize();
  const QRect desktop = screen->availableGeometry();
  const QSize size = dialog->frameGeometry().size().expandedTo(dialog->size());
  dialog->move(desktop.center() - QPoint(size.width() / 2, size.height() / 2));
}

}  // namespace

PreviewView::PreviewView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PreviewView::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void PreviewView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  if (picture_.isNull()) return;
  const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                     fitted);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture_);
}

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setMinimumWidth(60);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void PathLabel::SetPath(const QString& path) {
  path_ = path;
  setToolTip(path);
  Elide();
}

void PathLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void PathLabel::Elide() {
  setText(fontMetrics().elidedText(QDir::toNativeSeparators(path_), Qt::ElideMiddle, width()));
}

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
  BuildControls();
  ui_ = std::make_unique<QtUserInterface>(this, Gauge, RzStatusPane2);
  ConnectHandlers();
  FormCreate();
}

TfrmMain::~TfrmMain() = default;

// ---------------------------------------------------------------- building

void TfrmMain::BuildControls() {
  setWindowTitle(QStringLiteral("CLIPRAY Converter v.1.5"));
  auto* central = new QWidget(this);
  auto* layout = new QHBoxLayout(central);
  layout->setContentsMargins(6, 8, 6, 6);
  layout->setSpacing(8);

  RzSplitter1 = new QSplitter(Qt::Horizontal, central);
  RzSplitter1->setHandleWidth(8);
  RzSplitter1->setChildrenCollapsible(false);
  RzSplitter1->addWidget(BuildLeftPane());
  RzSplitter1->addWidget(BuildMiddlePane());
  RzSplitter1->setStretchFactor(0, 1);
  RzSplitter1->setStretchFactor(1, 1);
  RzSplitter1->setSizes({210, 214});
  layout->addWidget(RzSplitter1, 1);
  layout->addWidget(BuildOptionsColumn(), 0);
  setCentralWidget(central);

  BuildStatusBar();
  BuildPopupMenu();
}

QWidget* TfrmMain::BuildLeftPane() {
  auto* pane = new QWidget;
  // The splitter's bar keeps 210 pixels from either edge.
  pane->setMinimumWidth(210);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(9);

  folderModel_ = new QFileSystemModel(this);
  folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  folderModel_->setReadOnly(true);
  folderModel_->setRootPath(QStringLiteral("/"));
  FTree = new QTreeView(pane);
  FTree->setObjectName(QStringLiteral("FTree"));
  FTree->setModel(folderModel_);
  for (int column = 1; column < folderModel_->columnCount(); ++column) FTree->hideColumn(column);
  FTree->setHeaderHidden(true);
  FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FTree->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(FTree, 1);

  ImageEn1 = new PreviewView(pane);
  ImageEn1->setObjectName(QStringLiteral("ImageEn1"));
  ImageEn1->setFixedHeight(kLowerPaneHeight);
  layout->addWidget(ImageEn1);
  return pane;
}

QWidget* TfrmMain::BuildMiddlePane() {
  auto* pane = new QWidget;
  pane->setMinimumWidth(210);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(9);

  fileModel_ = new FileListModel(this);
  fileModel_->setFilter(QDir::Files | QDir::NoDotAndDotDot);
  // Matched without regard to case: ".AVI" and ".avi" both occur.
  fileModel_->setNameFilters(VideoExtensions());
  fileModel_->setNameFilterDisables(false);
  fileModel_->setReadOnly(true);
  LV1 = new QTreeView(pane);
  LV1->setObjectName(QStringLiteral("LV1"));
  LV1->setModel(fileModel_);
  LV1->setRootIsDecorated(false);
  LV1->setItemsExpandable(false);
  LV1->setUniformRowHeights(true);
  LV1->setSelectionMode(QAbstractItemView::SingleSelection);
  LV1->setSelectionBehavior(QAbstractItemView::SelectRows);
  LV1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LV1->setSortingEnabled(true);
  LV1->sortByColumn(0, Qt::AscendingOrder);
  LV1->hideColumn(2);  // the type column repeats the extension
  // The name takes the room the size and the date leave: no sideways scrolling.
  LV1->header()->setStretchLastSection(false);
  LV1->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  LV1->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  LV1->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
  LV1->setTextElideMode(Qt::ElideMiddle);
  // The chosen file stays marked while another control has the focus.
  QPalette palette = LV1->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  LV1->setPalette(palette);
  layout->addWidget(LV1, 1);

  CB1 = new QComboBox(pane);
  CB1->addItem(QStringLiteral("AVI, ASF, MPG, MOV, MPV, WMV, 3GP"));
  layout->addWidget(CB1);
  middlePane_ = pane;

  Memo1 = new QPlainTextEdit(pane);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setFixedHeight(kLowerPaneHeight);
  Memo1->setPlainText(QStringLiteral("NO"));
  SetBackground(Memo1, QPalette::Button);
  layout->addWidget(Memo1);
  return pane;
}

QGroupBox* TfrmMain::BuildVideoSettings() {
  Gr_VideoSettings = new QGroupBox;
  auto* grid = new QGridLayout(Gr_VideoSettings);
  grid->setContentsMargins(8, 6, 8, 6);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);

  L_QualitySize = new QLabel;
  ScrollBar1 = new QSlider(Qt::Horizontal);
  ScrollBar1->setRange(0, 100);
  ScrollBar1->setMinimumWidth(149);
  L_Poor = new QLabel;
  L_Best = new QLabel;
  auto* ends = new QHBoxLayout;
  ends->addWidget(L_Poor);
  ends->addStretch(1);
  ends->addWidget(L_Best);
  L_KeyFrame = new QLabel;
  EKey = NumberField(QStringLiteral("20"), Gr_VideoSettings);
  EKey->setObjectName(QStringLiteral("EKey"));
  L_Width = new QLabel;
  E1 = NumberField(QStringLiteral("0"), Gr_VideoSettings);
  E1->setObjectName(QStringLiteral("E1"));
  L_Height = new QLabel;
  E2 = NumberField(QStringLiteral("0"), Gr_VideoSettings);
  E2->setObjectName(QStringLiteral("E2"));
  ChB_Preserve = new QCheckBox;
  ChB_Preserve->setChecked(true);
  ChB_Resize = new QCheckBox;
  L_URL = new QLabel;
  URL = new QLineEdit(QStringLiteral("http://"));
  L_KeyFrame->setBuddy(EKey);
  L_Width->setBuddy(E1);
  L_Height->setBuddy(E2);
  L_URL->setBuddy(URL);

  grid->addWidget(L_QualitySize, 0, 0, 1, 2);
  grid->addWidget(ScrollBar1, 1, 0, 1, 2);
  grid->addLayout(ends, 2, 0, 1, 2);
  grid->addWidget(L_KeyFrame, 3, 0, Qt::AlignRight);
  grid->addWidget(EKey, 3, 1, Qt::AlignLeft);
  grid->addWidget(L_Width, 0, 3);
  grid->addWidget(E1, 0, 4);
  grid->addWidget(L_Height, 1, 3);
  grid->addWidget(E2, 1, 4);
  grid->addWidget(ChB_Preserve, 2, 3, 1, 2);
  grid->addWidget(ChB_Resize, 3, 3, 1, 2);
  grid->addWidget(L_URL, 4, 0, Qt::AlignRight);
  grid->addWidget(URL, 4, 1, 1, 4);
  grid->setColumnMinimumWidth(2, 10);
  grid->setColumnStretch(1, 1);
  return Gr_VideoSettings;
}

QGroupBox* TfrmMain::BuildAudioSettings() {
  Gr_AudioSettings = new QGroupBox;
  auto* grid = new QGridLayout(Gr_AudioSettings);
  grid->setContentsMargins(8, 6, 8, 6);
  grid->setVerticalSpacing(4);
  L_AudioQuality = new QLabel;
  ABox = new QComboBox;
  ABox->addItems({QStringLiteral("Best (44,100 kHz; 128 KB/s)"),
                  QStringLiteral("Good (22,050 kHz; 64 KB/s)"),
                  QStringLiteral("Poor (11,025 kHz; 32 KB/s)")});
  L_AudioQuality->setBuddy(ABox);
  ChB_EnableAudio = new QCheckBox;
  ChB_Stereo = new QCheckBox;
  grid->addWidget(L_AudioQuality, 0, 0, Qt::AlignRight);
  grid->addWidget(ABox, 0, 1, 1, 2);
  grid->addWidget(ChB_EnableAudio, 1, 0);
  grid->addWidget(ChB_Stereo, 1, 2);
  grid->setColumnStretch(1, 1);
  return Gr_AudioSettings;
}

QGroupBox* TfrmMain::BuildOutputFormat() {
  Gr_OutputFormat = new QGroupBox;
  auto* row = new QHBoxLayout(Gr_OutputFormat);
  row->setContentsMargins(8, 6, 8, 6);
  chFLV_Player = new QRadioButton;
  chFLV_Player->setChecked(true);
  chFLV = new QRadioButton(QStringLiteral("FLV"));
  chSWF = new QRadioButton(QStringLiteral("SWF"));
  row->addWidget(chFLV_Player, 1);
  row->addWidget(chFLV, 1);
  row->addWidget(chSWF, 1);
  // Never shown and always checked: SWF output always loops.
  ChB_Loop = new QCheckBox(Gr_OutputFormat);
  ChB_Loop->setChecked(true);
  ChB_Loop->hide();
  // Beside the formats: how their test pages bring the Flash runtime.
  ruffleModeBox = new QComboBox;
  for (RuffleMode mode : {RuffleMode::Public, RuffleMode::Copy, RuffleMode::None}) {
    ruffleModeBox->addItem(QString(), static_cast<int>(mode));
  }
  row->addWidget(ruffleModeBox);
  return Gr_OutputFormat;
}

QGroupBox* TfrmMain::BuildOutputFolder() {
  Gr_OutputFolder = new QGroupBox;
  auto* row = new QHBoxLayout(Gr_OutputFolder);
  row->setContentsMargins(8, 4, 8, 6);
  JamPathLabel1 = new PathLabel;
  btnSelectFolder = new QPushButton;
  row->addWidget(JamPathLabel1, 1);
  row->addWidget(btnSelectFolder);
  return Gr_OutputFolder;
}

QWidget* TfrmMain::BuildOptionsColumn() {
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

  btnConvertNow = new QPushButton;
  btnConvertNow->setObjectName(QStringLiteral("btnConvertNow"));
  btnConvertNow->setMinimumSize(140, 25);
  btnConvertNow->setEnabled(false);
  layout->addWidget(btnConvertNow, 0, Qt::AlignHCenter);
  // The strip of looks keeps its distance from the bottom edge.
  layout->addStretch(1);

  lbl_Player = new QLabel;
  layout->addWidget(lbl_Player);
  IEMView1 = new QListWidget;
  IEMView1->setObjectName(QStringLiteral("IEMView1"));
  IEMView1->setViewMode(QListView::IconMode);
  IEMView1->setFlow(QListView::LeftToRight);
  IEMView1->setWrapping(false);
  IEMView1->setMovement(QListView::Static);
  IEMView1->setSelectionMode(QAbstractItemView::SingleSelection);
  IEMView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  IEMView1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  IEMView1->setSpacing(4);
  IEMView1->setFixedHeight(kStripHeight);
  IEMView1->setStyleSheet(QStringLiteral(
      "QListWidget::item { border: 1px solid black; }"
      "QListWidget::item:selected { border: 3px solid red; background: transparent; }"));
  layout->addWidget(IEMView1);
  return column;
}

void TfrmMain::BuildStatusBar() {
  auto* bar = statusBar();
  bar->setSizeGripEnabled(false);
  Gauge = new QProgressBar(bar);
  Gauge->setFixedWidth(220);
  Gauge->setRange(0, 100);
  Gauge->setTextVisible(true);
  Gauge->hide();
  RzStatusPane2 = new QLabel(bar);
  RzStatusPane2->setAlignment(Qt::AlignCenter);
  bar->addWidget(Gauge);
  bar->addWidget(RzStatusPane2, 1);
}

void TfrmMain::BuildPopupMenu() {
  TBPopupMenu1 = new QMenu(this);
  Help1 = TBPopupMenu1->addAction(QString());
  Help1->setShortcut(QKeySequence(Qt::Key_F1));
  Help1->setShortcutContext(Qt::WindowShortcut);
  addAction(Help1);  // F1 works without opening the menu
  About1 = TBPopupMenu1->addAction(QString());
  mnuPreviewLastOutput = TBPopupMenu1->addAction(QString());
  TBPopupMenu1->addSeparator();
  mnuLanguage = TBPopupMenu1->addMenu(QString());
  tbTranslate = mnuLanguage->addAction(QString());
  tbTranslate2 = mnuLanguage->addSeparator();
  for (const LanguageItem& item : languageMenu_.Items()) {
    QAction* language = mnuLanguage->addAction(Q(item.caption));
    language->setCheckable(true);
    language->setData(item.id);
    language->setVisible(item.visible);
  }
}

void TfrmMain::ConnectHandlers() {
  connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) FTreeChange(folderModel_->filePath(current));
          });
  connect(LV1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            if (!selected.indexes().isEmpty()) {
              LV1SelectItem(fileModel_->filePath(selected.indexes().first()));
            } else if (!deselected.indexes().isEmpty()) {
              LV1SelectItem(QString());
            }
          });
  connect(btnSelectFolder, &QPushButton::clicked, this, [this] { btnSelectFolderClick(); });
  connect(ChB_Resize, &QCheckBox::toggled, this, [this] { ChB_ResizeClick(); });
  connect(ChB_Preserve, &QCheckBox::toggled, this, [this] { ChB_PreserveClick(); });
  connect(E1, &QLineEdit::textChanged, this, [this] { E1Change(); });
  connect(E2, &QLineEdit::textChanged, this, [this] { E2Change(); });
  connect(ScrollBar1, &QSlider::valueChanged, this, [this](int value) { ScrollBar1Change(value); });
  for (QRadioButton* button : {chFLV_Player, chFLV, chSWF}) {
    connect(button, &QRadioButton::clicked, this, [this, button] { chSWFClick(button); });
  }
  connect(ChB_EnableAudio, &QCheckBox::toggled, this, [this] { ChB_EnableAudioClick(); });
  connect(IEMView1, &QListWidget::currentRowChanged, this,
          [this](int row) { IEMView1ImageSelect(row); });
  connect(btnConvertNow, &QPushButton::clicked, this, [this] { btnConvertNowClick(); });
  connect(Help1, &QAction::triggered, this, [this] { Help1Click(); });
  connect(About1, &QAction::triggered, this, [this] { About1Click(); });
  connect(mnuPreviewLastOutput, &QAction::triggered, this, [this] {
    if (!ui_->LastPage().empty()) ui_->PreviewPage(ui_->LastPage());
  });
  connect(TBPopupMenu1, &QMenu::aboutToShow, this,
          [this] { mnuPreviewLastOutput->setEnabled(!ui_->LastPage().empty()); });
  connect(tbTranslate, &QAction::triggered, this, [this] { tbTranslateClick(); });
  connect(mnuLanguage, &QMenu::aboutToShow, this, [this] { mnuLanguagePopup(); });
  for (QAction* language : mnuLanguage->actions()) {
    if (language->data().isValid()) {
      connect(language, &QAction::triggered, this,
              [this, language] { EnglishClick(language->data().toInt()); });
    }
  }
  for (QLineEdit* field : {E1, E2, EKey}) field->installEventFilter(this);
  // A right click on a look opens the menu but leaves the chosen look alone.
  IEMView1->viewport()->installEventFilter(this);
  // A deep saved folder comes into view as the tree loads the folders above it.
  connect(folderModel_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
    if (treeFollowsLastDir_ && QDir::cleanPath(Q(LastDir)).startsWith(loaded)) ShowLastDirInTree();
  });
  connect(FTree, &QTreeView::pressed, this, [this] { treeFollowsLastDir_ = false; });
}

// ---------------------------------------------------------------- life cycle

void TfrmMain::FormCreate() {
  // The user's own language, before any choice of the interface language.
  SystemLanguage = SystemLanguageFromLocale();
  PlayerIndex = 0;
  resize(kDesignedWidth, kDesignedHeight);
  if (const QScreen* desktop = screen()) {
    ArrangeForScreen(desktop->geometry().size(), desktop->availableGeometry().size());
  } else {
    ArrangeForScreen(QSize(1280, 1024));
  }
  ABox->setCurrentIndex(0);
  CB1->setCurrentIndex(0);
  ChB_Preserve->setChecked(true);
  ChB_Resize->setChecked(false);

  // Every option waits for a file.
  for (QWidget* control : std::initializer_list<QWidget*>{
           L_QualitySize, ScrollBar1, L_Poor,         L_Best,   L_KeyFrame,      EKey,
           L_Width,       E1,         L_Height,       E2,       ChB_Preserve,    ChB_Resize,
           L_URL,         URL,        L_AudioQuality, ABox,     ChB_EnableAudio, ChB_Stereo,
           chFLV_Player,  chFLV,      chSWF,          ChB_Loop, lbl_Player}) {
    control->setEnabled(false);
  }

  FirstFramePath = DefaultFirstFramePath();
  frmAbout = new TfrmAbout(this, QStringLiteral("https://clipray.example.org/"),
                           QStringLiteral("support@clipray.example.org"));
  frmTranslate = new TfrmTranslate(this);
  ApplyTexts();
  Readini();
  SearchLanguages();
}

void TfrmMain::SearchLanguages() {
  ui_->ProcessEvents();
  languageMenu_.SearchLanguages(LanguagesFolder());
  for (QAction* language : mnuLanguage->actions()) {
    if (!language->data().isValid()) continue;
    const LanguageItem* item = languageMenu_.FindById(language->data().toInt());
    language->setVisible(item && item->visible);
  }
}

void TfrmMain::ApplyLanguage() {
  LoadLanguageTexts(ActiveLanguage, languageMenu_, texts_);
  ApplyQtTranslations();
  ApplyTexts();
  // Longer captions may need a smaller font to stay on the screen.
  FitToScreen();
}

void TfrmMain::ApplyQtTranslations() {
  // Qt's own texts (buttons of message boxes, the folder dialog, the menus of
  // text fields) in the language the window speaks, when Qt has them.
  if (qtTranslator_) {
    QCoreApplication::removeTranslator(qtTranslator_.get());
    qtTranslator_.reset();
  }
  const int spoken = languageMenu_.InstalledOrEnglish(ActiveLanguage);
  const QLocale locale(Q(LanguageCode(spoken)));
  QLocale::setDefault(locale);
  if (spoken == kEnglishLanguage) return;
  auto translator = std::make_unique<QTranslator>();
  if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator.get());
    qtTranslator_ = std::move(translator);
  }
}

void TfrmMain::mnuLanguagePopup() {
  const int checked = languageMenu_.CheckedLanguage(ActiveLanguage);
  bool done = false;
  for (QAction* language : mnuLanguage->actions()) {
    if (!language->data().isValid()) continue;
    // Only the first item of a language is marked.
    const bool mark = !done && language->data().toInt() == checked;
    language->setChecked(mark);
    done = done || mark;
  }
  const bool invite = languageMenu_.ShowTranslateCommand(SystemLanguage);
  tbTranslate->setVisible(invite);
  tbTranslate2->setVisible(invite);
}

void TfrmMain::EnglishClick(int language) {
  ActiveLanguage = ChooseLanguage(language);
  ApplyLanguage();
}

void TfrmMain::tbTranslateClick() {
  const auto invitation = PrepareTranslation(SystemLanguage, languageMenu_, texts_);
  // A language outside the table has no file name to offer.
  if (!invitation) return;
  frmTranslate->Invite(Q(invitation->caption), Q(invitation->text), Q(invitation->path),
                       Q(texts_.Get("btnOK")));
  CentreOnDesktop(frmTranslate, this);
}

void TfrmMain::ArrangeForScreen(QSize screenSize, QSize available) {
  screenSize_ = screenSize;
  available_ = available.isValid() ? available : screenSize;
  FitToScreen();
  // On a screen exactly 600 high the window starts 530 high.
  resize(kDesignedWidth, screenSize_.height() == 600 ? 530 : kDesignedHeight);
}

void TfrmMain::FitToScreen() {
  // On a screen exactly 600 high the lists and the strip of looks give up
  // the difference to the shorter window.
  const bool small = screenSize_.height() == 600;
  const int height = small ? 530 : kDesignedHeight;
  const QSize room(available_.width() - kFrameWidth,
                   small ? height : available_.height() - kFrameHeight);
  // Start from the desktop's font; where its captions make the window larger
  // than the screen, the font gives way step by step.
  QFont font = QApplication::font(this);
  setFont(font);
  int strip = kStripHeight;
  for (;;) {
    FitControlsToFont();
    strip = small ? kStripHeight - (kDesignedHeight - height) : kStripHeight;
    IEMView1->setFixedHeight(strip);
    // The designed size is also the smallest, unless the desktop's fonts need
    // more: the layout keeps every caption whole and grows the window for it.
    RzSplitter1->setMinimumHeight(height - statusBar()->sizeHint().height() - 14);
    RefreshLayouts(IEMView1);
    if (small) {
      // Where the captions make the options taller, the strip gives way.
      const int excess = layout()->minimumSize().height() - height;
      if (excess > 0) strip = std::max(kStripHeight / 3, strip - excess);
      IEMView1->setFixedHeight(strip);
      RefreshLayouts(IEMView1);
    }
    const QSize needed = layout()->minimumSize();
    const bool fits = needed.width() <= room.width() && needed.height() <= room.height();
    if (fits || font.pointSizeF() - 0.5 < kSmallestPoints) break;
    font.setPointSizeF(font.pointSizeF() - 0.5);
    setFont(font);
  }
  // Thumbnails are square, 30 pixels less than the strip is high.
  IEMView1->setIconSize(QSize(strip - 30, strip - 30));
  RefreshLayouts(IEMView1);
}

void TfrmMain::FitControlsToFont() {
  // Number fields hold four digits; the filter box shows its whole text.
  for (QLineEdit* field : {EKey, E1, E2}) {
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 10);
  }
  middlePane_->setMinimumWidth(std::max(210, CB1->sizeHint().width()));
}

void TfrmMain::RefreshLayouts(QWidget* changed) {
  // Sizes settle through posted events; a size chosen now must see them at once.
  for (QWidget* widget = changed; widget; widget = widget->parentWidget()) {
    if (widget->layout()) widget->layout()->invalidate();
    if (widget == this) break;
    widget->updateGeometry();
  }
  layout()->activate();
}

void TfrmMain::ApplyTexts() {
  const auto text = [this](const char* key) { return Q(texts_.Get(key)); };
  Gr_VideoSettings->setTitle(text("txtVideoSettings"));
  qualityBase_ = text("txtQuaitySize");
  ShowQualityCaption();
  L_Poor->setText(text("txtPoor"));
  L_Best->setText(text("txtBest"));
  L_KeyFrame->setText(text("txtKeyframe"));
  L_Width->setText(text("txtWidth"));
  L_Height->setText(text("txtHeight"));
  ChB_Preserve->setText(text("txtAspect"));
  ChB_Resize->setText(text("txtResize"));
  L_URL->setText(text("txtLink"));
  Gr_AudioSettings->setTitle(text("txtAudioSettings"));
  L_AudioQuality->setText(text("txtAudioQuality"));
  ChB_EnableAudio->setText(text("txtEnableAudio"));
  ChB_Stereo->setText(text("txtStereo"));
  Gr_OutputFormat->setTitle(text("txtOutputFormat"));
  chFLV_Player->setText(text("txtFLVPplayer"));
  chFLV->setText(text("txtFLV"));
  chSWF->setText(text("txtSWF"));
  ruffleModeBox->setToolTip(text("txtRuffle"));
  ruffleModeBox->setItemText(0, text("txtRufflePublic"));
  ruffleModeBox->setItemText(1, text("txtRuffleCopy"));
  ruffleModeBox->setItemText(2, text("txtRuffleNone"));
  ABox->setItemText(0, text("txtAudioBest"));
  ABox->setItemText(1, text("txtAudioGood"));
  ABox->setItemText(2, text("txtAudioPoor"));
  ChB_Loop->setText(text("txtLoopPlayback"));
  btnConvertNow->setText(WithAccelerator(text("btnConvertNow")));
  Gr_OutputFolder->setTitle(text("txtOutputFolder"));
  btnSelectFolder->setText(WithAccelerator(text("btnSelect")));
  lbl_Player->setText(text("txtSelectPlayer"));
  Help1->setText(text("mnuHelp"));
  About1->setText(text("mnuAbout") + QStringLiteral("..."));
  mnuLanguage->setTitle(text("mnuSelectLanguage"));
  mnuPreviewLastOutput->setText(text("mnuPreviewLastOutput"));
  static_cast<FileListModel*>(fileModel_)
      ->SetCaptions({text("txtColumnName"), text("txtColumnSize"), text("txtColumnDate")});
  LV1->viewport()->update();
  if (placeholderShown_) ShowPlaceholder();
  tbTranslate->setText(text("mnuTranslate"));
  frmAbout->ApplyTexts(text("mnuAbout"), text("txtTrademarks"), text("txtHomepage"),
                       text("txtEmail"), text("btnOK"));
}

void TfrmMain::FormShow() {
  // With no language chosen or set up, the locale's, when a file speaks it.
  ActiveLanguage = StoredInterfaceLanguage(DefaultSettingsPlaces(),
                                           languageMenu_.InstalledOrEnglish(SystemLanguage));
  ApplyLanguage();
  if (Memo1->toPlainText() == QStringLiteral("NO")) {
    Memo1->setPlainText(Q(texts_.Get("msgNoFileSelected")));
  }
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  FormShow();
  // Once the window is on the screen, not on every paint: one message is enough.
  QTimer::singleShot(0, this, [this] { CheckEncoderPresence(); });
}

void TfrmMain::CheckEncoderPresence() {
  if (presenceChecked_) return;
  presenceChecked_ = true;
  if (EncoderPresent()) return;
  ui_->ShowMessage(texts_.Get("msgFatalError"), MessageIcon::kError);
  close();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (busy_ > 0) {
    // Work of ours is still on the stack: stop it and close once it returned.
    closeRequested_ = true;
    ui_->RequestStop();
    KillFFmpeg(*ui_);
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TfrmMain::FormClose() {
  Writeini();
  ui_->StopPreview();
  KillFFmpeg(*ui_);
  if (!FirstFramePath.empty()) ::unlink(FirstFramePath.c_str());
}

void TfrmMain::CloseWhenIdle() {
  if (closeRequested_ && busy_ == 0) {
    closeRequested_ = false;
    QTimer::singleShot(0, this, &QWidget::close);
  }
}

void TfrmMain::contextMenuEvent(QContextMenuEvent* event) {
  TBPopupMenu1->exec(event->globalPos());
}

// ---------------------------------------------------------------- settings

void TfrmMain::Readini() {
  const RestoredSettings restored = clipray::LoadSettings();
  LastDir = restored.lastFolder;
  // LoadSettings registered the folder with the Flash Player already.
  OutputFolder = restored.outputFolder;
  JamPathLabel1->SetPath(Q(OutputFolder));
  if (!restored.trustError.empty()) RzStatusPane2->setText(Q(restored.trustError));

  for (QModelIndex index = folderModel_->index(QDir::homePath()); index.isValid();
       index = index.parent()) {
    FTree->expand(index);
  }
  const QString last = QDir::cleanPath(Q(LastDir));
  FTree->setCurrentIndex(folderModel_->index(last));
  treeFollowsLastDir_ = true;
  ShowLastDirInTree();
  FTreeChange(last);

  // The saved place and size as far as they were read; the rest stays designed.
  move(restored.left.value_or(x()), restored.top.value_or(y()));
  resize(restored.width.value_or(width()), restored.height.value_or(height()));
  Quality = restored.quality;
  ui_->previewInBrowser = restored.previewInBrowser;
  ruffleModeBox->setCurrentIndex(ruffleModeBox->findData(static_cast<int>(restored.ruffle)));
}

void TfrmMain::ShowLastDirInTree() {
  const QModelIndex index = folderModel_->index(QDir::cleanPath(Q(LastDir)));
  if (!index.isValid()) return;
  for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) {
    FTree->expand(above);
  }
  FTree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TfrmMain::Writeini() {
  try {
    clipray::SaveSettings({LastDir, OutputFolder, x(), y(), width(), height(), Quality,
                           ui_->previewInBrowser, ChosenRuffleMode()});
  } catch (const SettingsError& error) {
    // Closing goes on: the settings of the previous run stay as they were.
    ui_->ShowMessage(error.what(), MessageIcon::kWarning);
  }
}

void TfrmMain::SetOutputFolder(const std::string& folder) {
  OutputFolder = folder;
  JamPathLabel1->SetPath(Q(folder));
  try {
    AddTrustedFolder(folder);
  } catch (const std::exception& error) {
    // The folder stays usable; only its test pages may not play from the disk.
    RzStatusPane2->setText(QString::fromUtf8(error.what()));
  }
}

// ---------------------------------------------------------------- handlers

void TfrmMain::FTreeChange(const QString& folder) {
  LastDir = folder.toStdString();
  const QModelIndex root = fileModel_->setRootPath(folder);
  LV1->setRootIndex(root);
  LV1->clearSelection();
}

void TfrmMain::LV1SelectItem(const QString& file) {
  // File choices wait while a conversion runs: it would be stopped otherwise.
  if (Gauge->isVisible() || converting_) return;
  ui_->ClearStop();
  KillFFmpeg(*ui_);
  ui_->ProcessEvents();
  SourceFile = file.toStdString();
  InspectSelection();
}

void TfrmMain::InspectSelection() {
  const uint64_t generation = ++inspectionGeneration_;
  if (!SourceFile.empty()) {
    SetMemo({texts_.Get("infoFilename") + FileNamePart(SourceFile)}, true);
    ImageEn1->SetPicture(QImage());
  }
  InspectionSettings settings(*ui_, texts_);
  settings.firstFramePath = FirstFramePath;
  settings.previewWidth = std::max(1, ImageEn1->width());
  settings.previewHeight = std::max(1, ImageEn1->height());
  settings.previousWidth = Source.videoWidth;
  settings.previousHeight = Source.videoHeight;
  settings.overtaken = [this, generation] { return generation != inspectionGeneration_; };
  InspectionResult result;
  ++busy_;
  try {
    result = ReadProperties(SourceFile, settings);
  } catch (const std::exception& error) {
    --busy_;
    ApplicationEvents1Exception(*ui_, texts_, error.what());
    CloseWhenIdle();
    return;
  }
  --busy_;
  if (result.ending != InspectionEnding::Overtaken && generation == inspectionGeneration_ &&
      !closeRequested_) {
    if (result.ending == InspectionEnding::NoFileSelected)
      ApplyEmptySelection(result);
    else
      ApplyInspection(result);
  }
  CloseWhenIdle();
}

void TfrmMain::SetMemo(const std::vector<std::string>& lines, bool windowColour) {
  SetBackground(Memo1, windowColour ? QPalette::Base : QPalette::Button);
  QStringList text;
  for (const std::string& line : lines) text << Q(line);
  Memo1->setPlainText(text.join('\n'));
}

void TfrmMain::ShowPlaceholder() {
  // "Could not preview" in the interface language and the check boxes' font,
  // 4 points larger, centred across, its top at the middle, on button grey.
  placeholderShown_ = true;
  const QSize size = ImageEn1->size().expandedTo(QSize(1, 1));
  QImage picture(size, QImage::Format_RGB888);
  picture.fill(QApplication::palette().color(QPalette::Button));
  QFont font = ChB_Preserve->font();
  font.setPointSizeF(font.pointSizeF() + 4);
  const QString text = Q(texts_.Get("txtCouldNotPreview"));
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
  ImageEn1->SetPicture(picture);
}

void TfrmMain::ShowPreview(const RgbImage& picture) {
  placeholderShown_ = false;
  if (picture.Empty()) {
    ImageEn1->SetPicture(QImage());
    return;
  }
  const QImage image(picture.pixels.data(), picture.width, picture.height, picture.width * 3,
                     QImage::Format_RGB888);
  ImageEn1->SetPicture(image.copy());
}

void TfrmMain::SetQualitySlider(int minimum, int position, bool enabled) {
  // The slider's own change events leave Quality as it is here.
  const QSignalBlocker blocker(ScrollBar1);
  ScrollBar1->setMinimum(minimum);
  ScrollBar1->setValue(position);
  ScrollBar1->setEnabled(enabled);
}

void TfrmMain::ShowQualityCaption() {
  L_QualitySize->setText(L_QualitySize->isEnabled() ? qualityBase_ + QString::number(Quality)
                                                    : qualityBase_);
}

void TfrmMain::ApplyEmptySelection(const InspectionResult& result) {
  SetMemo(result.memo, false);
  ImageEn1->SetPicture(QImage());
  ChB_Preserve->setChecked(true);
  ChB_Preserve->setEnabled(false);
  ChB_Resize->setChecked(false);
  ChB_Resize->setEnabled(false);
  for (QWidget* control : std::initializer_list<QWidget*>{
           L_Width, L_Height, ChB_Loop, L_URL, URL, L_KeyFrame, EKey, L_QualitySize, L_Poor, L_Best,
           btnConvertNow, chFLV_Player, chFLV, chSWF}) {
    control->setEnabled(false);
  }
  SetQualitySlider(0, 0, false);
  ShowQualityCaption();
  ChB_EnableAudio->setChecked(false);
  ChB_EnableAudio->setEnabled(false);
  ChB_EnableAudioClick();
  ClearThumbnails();
  lbl_Player->setEnabled(false);
  // Last, so that the check boxes' rules above cannot refill them.
  Updating = true;
  E1->setText(QStringLiteral("0"));
  E2->setText(QStringLiteral("0"));
  Updating = false;
  E1->setEnabled(false);
  E2->setEnabled(false);
}

void TfrmMain::ApplyAudioChoice(const AudioChoice& choice) {
  if (choice.usable) {
    ChB_EnableAudio->setEnabled(true);
    ChB_EnableAudio->setChecked(true);
    ChB_Stereo->setChecked(choice.stereo);
    if (choice.qualityItem >= 0) ABox->setCurrentIndex(choice.qualityItem);
    L_AudioQuality->setEnabled(true);
    ChB_Stereo->setEnabled(true);
    ABox->setEnabled(true);
  } else {
    ChB_EnableAudio->setEnabled(false);
    ChB_EnableAudio->setChecked(false);
    L_AudioQuality->setEnabled(false);
    ChB_Stereo->setEnabled(false);
    ABox->setEnabled(false);
  }
}

void TfrmMain::ApplyInspection(const InspectionResult& result) {
  Source = result.source;
  SetMemo(result.memo, true);
  if (result.previewPlaceholder)
    ShowPlaceholder();
  else
    ShowPreview(result.preview);
  if (result.audio) ApplyAudioChoice(*result.audio);
  if (result.ending != InspectionEnding::Success) {
    btnConvertNow->setEnabled(false);
    return;
  }
  E1->setEnabled(false);
  E2->setEnabled(false);
  Updating = true;
  E1->setText(QString::number(Source.videoWidth));
  E2->setText(QString::number(Source.videoHeight));
  Updating = false;
  ChB_Preserve->setChecked(true);
  ChB_Preserve->setEnabled(false);
  ChB_Resize->setChecked(false);
  ChB_Resize->setEnabled(true);
  L_Width->setEnabled(false);
  L_Height->setEnabled(false);
  const bool swf = chSWF->isChecked();
  ChB_Loop->setEnabled(swf);
  L_URL->setEnabled(swf);
  URL->setEnabled(swf);
  for (QWidget* control :
       std::initializer_list<QWidget*>{L_KeyFrame, EKey, L_QualitySize, L_Poor, L_Best}) {
    control->setEnabled(true);
  }
  SetQualitySlider(1, Quality, true);
  ShowQualityCaption();
  for (QWidget* control :
       std::initializer_list<QWidget*>{btnConvertNow, chSWF, chFLV, chFLV_Player}) {
    control->setEnabled(true);
  }
  if (chFLV_Player->isChecked()) {
    FillPlayerThumbnails();
    lbl_Player->setEnabled(true);
  }
}

void TfrmMain::btnSelectFolderClick() {
  QFileDialog dialog(this, Q(texts_.Get("btnSelectFolder")), Q(OutputFolder));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // Qt's own dialog (where the desktop offers none) with its columns whole.
  dialog.setProxyModel(new LocalizedFileColumns(&dialog));
  dialog.resize(dialog.sizeHint().expandedTo(QSize(720, 440)));
  if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  }
  if (auto* places = dialog.findChild<QSplitter*>(QStringLiteral("splitter"))) {
    places->setSizes({180, 540});
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SetOutputFolder(dialog.selectedFiles().first().toStdString());
}

void TfrmMain::ChB_ResizeClick() {
  const bool resize = ChB_Resize->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{L_Width, L_Height, E1, E2, ChB_Preserve})
    control->setEnabled(resize);
  if (!resize) {
    E1->setText(QString::number(Source.videoWidth));
    E2->setText(QString::number(Source.videoHeight));
  }
}

void TfrmMain::ChB_PreserveClick() { E1Change(); }

void TfrmMain::E1Change() {
  // A source without a size gives nothing to keep in proportion.
  if (!ChB_Preserve->isChecked() || Updating || Source.videoWidth == 0) return;
  Updating = true;
  const int width = TextToInt(E1->text().toStdString());
  E2->setText(QString::number(ProportionalSize(width, Source.videoWidth, Source.videoHeight)));
  Updating = false;
}

void TfrmMain::E2Change() {
  if (!ChB_Preserve->isChecked() || Updating || Source.videoHeight == 0) return;
  Updating = true;
  const int height = TextToInt(E2->text().toStdString());
  E1->setText(QString::number(ProportionalSize(height, Source.videoHeight, Source.videoWidth)));
  Updating = false;
}

void TfrmMain::E1Exit() {
  if (Updating) return;
  Updating = true;
  if (IntegerIn(E1->text()).value_or(0) == 0) E1->setText(QString::number(Source.videoWidth));
  if (IntegerIn(E2->text()).value_or(0) == 0) E2->setText(QString::number(Source.videoHeight));
  Updating = false;
}

void TfrmMain::EKeyExit() {
  int keyframe = IntegerIn(EKey->text()).value_or(20);
  if (keyframe == 0) keyframe = 1;
  // Without a frame count there is nothing to cap at.
  if (Source.frameCount > 0) keyframe = std::min(keyframe, static_cast<int>(Source.frameCount));
  EKey->setText(QString::number(keyframe));
}

void TfrmMain::ScrollBar1Change(int position) {
  Quality = position;
  ShowQualityCaption();
}

void TfrmMain::chSWFClick(QRadioButton* sender) {
  L_URL->setEnabled(sender == chSWF);
  URL->setEnabled(sender == chSWF);
  if (sender == chFLV_Player) {
    lbl_Player->setEnabled(true);
    FillPlayerThumbnails();
  } else {
    ClearThumbnails();
    lbl_Player->setEnabled(false);
  }
}

void TfrmMain::ChB_EnableAudioClick() {
  const bool audio = ChB_EnableAudio->isChecked();
  ChB_Stereo->setEnabled(audio);
  ABox->setEnabled(audio);
  L_AudioQuality->setEnabled(audio);
}

void TfrmMain::IEMView1ImageSelect(int index) {
  if (index >= 0) PlayerIndex = index;
}

void TfrmMain::ClearThumbnails() {
  const QSignalBlocker blocker(IEMView1);
  IEMView1->clear();
}

void TfrmMain::FillPlayerThumbnails() {
  ClearThumbnails();
  QDir players(Q(DataFolder()) + QStringLiteral("/Players"));
  QStringList names = players.entryList(QDir::Files | QDir::Readable, QDir::NoSort);
  std::sort(names.begin(), names.end(), NaturalLess);
  const QSize size = IEMView1->iconSize();
  {
    const QSignalBlocker blocker(IEMView1);
    for (const QString& name : names) {
      QImageReader reader(players.filePath(name));
      const QImage picture = reader.read();
      if (picture.isNull()) continue;
      QPixmap square(size);
      square.fill(Qt::white);
      QPainter painter(&square);
      const QImage fitted = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      painter.drawImage((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2,
                        fitted);
      painter.end();
      auto* item = new QListWidgetItem(QIcon(square), QString(), IEMView1);
      item->setToolTip(name);
      item->setData(Qt::UserRole, players.filePath(name));
      item->setSizeHint(size + QSize(8, 8));
    }
  }
  if (PlayerIndex < IEMView1->count()) {
    IEMView1->setCurrentRow(PlayerIndex);
    IEMView1->scrollToItem(IEMView1->item(PlayerIndex));
  }
}

RuffleMode TfrmMain::ChosenRuffleMode() const {
  return static_cast<RuffleMode>(ruffleModeBox->currentData().toInt());
}

ConversionRequest TfrmMain::MakeRequest() const {
  ConversionRequest request;
  request.sourcePath = SourceFile;
  request.route = Source.sourceRoute;
  request.codecName =
      Source.sourceRoute == SourceRoute::CodecMissing ? Source.missingCodec : Source.codecName;
  request.sourceWidth = Source.videoWidth;
  request.sourceHeight = Source.videoHeight;
  request.frameCount = Source.frameCount;
  request.frameRate = Source.frameRate;
  request.frameRateRounded = Source.wholeFrameRate;
  request.format = chSWF->isChecked()   ? OutputFormat::Swf
                   : chFLV->isChecked() ? OutputFormat::Flv
                                        : OutputFormat::FlvPlayer;
  request.widthText = E1->text().toStdString();
  request.heightText = E2->text().toStdString();
  request.resize = ChB_Resize->isChecked();
  request.quality = Quality;
  request.keyframeText = EKey->text().toStdString();
  request.audioEnabled = ChB_EnableAudio->isChecked();
  request.audioQuality = ABox->currentIndex();
  request.stereo = ChB_Stereo->isChecked();
  request.loop = ChB_Loop->isChecked();
  request.linkUrl = URL->text().toStdString();
  request.outputFolder = OutputFolder;
  request.skinIndex = PlayerIndex;
  if (QListWidgetItem* look = IEMView1->item(PlayerIndex)) {
    request.skinImagePath = look->data(Qt::UserRole).toString().toStdString();
  }
  request.firstFramePicture = FirstFramePath;
  request.ruffle = ChosenRuffleMode();
  request.windowId = std::to_string(::getpid());
  return request;
}

void TfrmMain::btnConvertNowClick() {
  // One conversion at a time: the button's second click waits for nothing.
  if (converting_) return;
  converting_ = true;
  ++busy_;
  qApp->installEventFilter(this);
  ui_->ClearStop();
  try {
    AVIReCode(MakeRequest(), *ui_, texts_);
  } catch (const std::exception& error) {
    ApplicationEvents1Exception(*ui_, texts_, error.what());
  }
  qApp->removeEventFilter(this);
  --busy_;
  converting_ = false;
  CloseWhenIdle();
}

void TfrmMain::Help1Click() {
  // The strip of looks and the "FLV+player" choice have a topic of their own.
  QWidget* focus = QApplication::focusWidget();
  const bool looks = focus && (focus == IEMView1 || focus == chFLV_Player);
  ui_->openUrl(HelpUrl(looks ? 1 : 0));
}

void TfrmMain::About1Click() {
  CentreOnDesktop(frmAbout, this);
  frmAbout->exec();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == IEMView1->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
       event->type() == QEvent::MouseButtonDblClick)) {
    // The right button only opens the menu; it chooses no look.
    return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (converting_ && key->key() == Qt::Key_Escape) {
      ui_->RequestStop();
      return true;
    }
    if (watched == E1 || watched == E2 || watched == EKey) {
      // Digits, backspace and tab pass; Escape and every other character are
      // swallowed. Editing keys without a character (arrows, Delete) pass.
      const QString text = key->text();
      if (!text.isEmpty()) {
        const QChar typed = text.front();
        if (typed == QChar(27)) return true;
        if (typed.unicode() >= 32 && typed.unicode() != 127 && !(typed >= '0' && typed <= '9'))
          return true;
      }
    }
  } else if (event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Leaving the field, not the window: a message box or menu is no exit.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      if (watched == E1 || watched == E2) E1Exit();
      if (watched == EKey) EKeyExit();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace clipray
