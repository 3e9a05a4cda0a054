// The converter window: folder tree, file list, properties memo and preview,
// the encoding options with their rules, the output folder, "Convert Now",
// the player-look strip, the status bar with its gauge, and the popup menu.
#pragma once

#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "i18n/languages.h"
#include "i18n/localized_texts.h"
#include "inspect/source_properties.h"
#include "request/conversion_request.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSplitter;
class QTranslator;
class QTreeView;

namespace clipray {

class QtUserInterface;
class TfrmAbout;
class TfrmTranslate;

// Shows one picture fitted into the control, keeping its proportions.
class PreviewView : public QWidget {
 public:
  explicit PreviewView(QWidget* parent = nullptr);
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

// A path shown right-aligned, shortened in the middle when it does not fit.
class PathLabel : public QLabel {
 public:
  explicit PathLabel(QWidget* parent = nullptr);
  void SetPath(const QString& path);
  const QString& Path() const { return path_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Elide();
  QString path_;
};

class TfrmMain : public QMainWindow {
 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Handlers named after their control and event.
  void FTreeChange(const QString& folder);
  void LV1SelectItem(const QString& file);
  void btnSelectFolderClick();
  void ChB_ResizeClick();
  void ChB_PreserveClick();
  void E1Change();
  void E2Change();
  void E1Exit();
  void EKeyExit();
  void ScrollBar1Change(int position);
  void chSWFClick(QRadioButton* sender);
  void ChB_EnableAudioClick();
  void IEMView1ImageSelect(int index);
  void btnConvertNowClick();
  void Help1Click();
  void About1Click();
  // The language submenu: a language item chosen, the submenu opening, and
  // the invitation to translate.
  void EnglishClick(int language);
  void mnuLanguagePopup();
  void tbTranslateClick();

  // The thumbnails of every readable picture in the program's Players/ folder,
  // in natural name order (player.png first, then skin1 ... skin14).
  void FillPlayerThumbnails();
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
  RuffleMode ChosenRuffleMode() const;
  bool Converting() const { return converting_; }
  QtUserInterface& UserInterfaceOfWindow() { return *ui_; }
  LocalizedTexts& Texts() { return texts_; }

  // Controls, under the names the rest of the program and the tests use.
  QSplitter* RzSplitter1 = nullptr;
  QTreeView* FTree = nullptr;
  PreviewView* ImageEn1 = nullptr;
  QTreeView* LV1 = nullptr;
  QComboBox* CB1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QGroupBox* Gr_VideoSettings = nullptr;
  QLabel* L_QualitySize = nullptr;
  QSlider* ScrollBar1 = nullptr;
  QLabel* L_Poor = nullptr;
  QLabel* L_Best = nullptr;
  QLabel* L_KeyFrame = nullptr;
  QLineEdit* EKey = nullptr;
  QLabel* L_Width = nullptr;
  QLineEdit* E1 = nullptr;
  QLabel* L_Height = nullptr;
  QLineEdit* E2 = nullptr;
  QCheckBox* ChB_Preserve = nullptr;
  QCheckBox* ChB_Resize = nullptr;
  QLabel* L_URL = nullptr;
  QLineEdit* URL = nullptr;
  QGroupBox* Gr_AudioSettings = nullptr;
  QLabel* L_AudioQuality = nullptr;
  QComboBox* ABox = nullptr;
  QCheckBox* ChB_EnableAudio = nullptr;
  QCheckBox* ChB_Stereo = nullptr;
  QGroupBox* Gr_OutputFormat = nullptr;
  QRadioButton* chFLV_Player = nullptr;
  QRadioButton* chFLV = nullptr;
  QRadioButton* chSWF = nullptr;
  QCheckBox* ChB_Loop = nullptr;
  // How the test pages bring Ruffle: items in the order of RuffleMode.
  QComboBox* ruffleModeBox = nullptr;
  QGroupBox* Gr_OutputFolder = nullptr;
  PathLabel* JamPathLabel1 = nullptr;
  QPushButton* btnSelectFolder = nullptr;
  QPushButton* btnConvertNow = nullptr;
  QLabel* lbl_Player = nullptr;
  QListWidget* IEMView1 = nullptr;
  QProgressBar* Gauge = nullptr;
  QLabel* RzStatusPane2 = nullptr;
  QMenu* TBPopupMenu1 = nullptr;
  QAction* Help1 = nullptr;
  QAction* About1 = nullptr;
  QMenu* mnuLanguage = nullptr;
  QAction* mnuPreviewLastOutput = nullptr;
  QAction* tbTranslate = nullptr;
  QAction* tbTranslate2 = nullptr;
  TfrmAbout* frmAbout = nullptr;
  TfrmTranslate* frmTranslate = nullptr;

  // Window state shared with the inspection and the conversion.
  std::string SourceFile;
  std::string FirstFramePath;
  std::string LastDir;
  std::string OutputFolder;
  bool Updating = false;
  int32_t Quality = 0;
  int PlayerIndex = 0;
  SourceState Source;
  int SystemLanguage = kEnglishLanguage;
  int ActiveLanguage = kEnglishLanguage;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void BuildControls();
  QWidget* BuildLeftPane();
  QWidget* BuildMiddlePane();
  QWidget* BuildOptionsColumn();
  QGroupBox* BuildVideoSettings();
  QGroupBox* BuildAudioSettings();
  QGroupBox* BuildOutputFormat();
  QGroupBox* BuildOutputFolder();
  void BuildStatusBar();
  void BuildPopupMenu();
  void ConnectHandlers();
  void SearchLanguages();
  void ApplyLanguage();
  void ApplyQtTranslations();
  void FitControlsToFont();
  void FitToScreen();
  void ShowLastDirInTree();

  void FormCreate();
  void FormShow();
  void CheckEncoderPresence();
  void FormClose();

  void Readini();
  void Writeini();

  void InspectSelection();
  void ApplyEmptySelection(const InspectionResult& result);
  void ApplyInspection(const InspectionResult& result);
  void ApplyAudioChoice(const AudioChoice& choice);
  void SetMemo(const std::vector<std::string>& lines, bool windowColour);
  void ShowPreview(const RgbImage& picture);
  void SetQualitySlider(int minimum, int position, bool enabled);
  void ShowQualityCaption();
  void ClearThumbnails();
  void CloseWhenIdle();
  void RefreshLayouts(QWidget* changed);

  std::unique_ptr<QtUserInterface> ui_;
  LocalizedTexts texts_;
  QFileSystemModel* folderModel_ = nullptr;
  QFileSystemModel* fileModel_ = nullptr;
  LanguageMenu languageMenu_;
  std::unique_ptr<QTranslator> qtTranslator_;
  QWidget* middlePane_ = nullptr;
  QSize screenSize_{1280, 1024}, available_{1280, 1024};
  bool placeholderShown_ = false;
  bool treeFollowsLastDir_ = false;
  QString qualityBase_;
  QImage placeholder_;
  uint64_t inspectionGeneration_ = 0;
  int busy_ = 0;  // inspections and conversions in progress on the stack
  bool converting_ = false;
  bool closeRequested_ = false;
  bool presenceChecked_ = false;
  bool shownOnce_ = false;
};

}  // namespace clipray
