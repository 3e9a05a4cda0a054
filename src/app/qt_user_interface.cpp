/*
 * Implements the user interface on the window's thread by forwarding calls to the status bar's
 * gauge and label, to modal message boxes owned by the window, and to a replaceable URL opener.
 * Paths for which IsPage holds are remembered as the last page and, while the browser preview is
 * on, served through the page preview. If the preview cannot serve one, the page opens as a local
 * file instead. HelpUrl builds the address of the local help index, with a fragment for each topic
 * above zero.
 */
#include "app/qt_user_interface.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>

#include "platform/special_folders.h"
#include "preview/preview_content.h"
#include "preview/preview_error.h"

namespace clipray {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation:
      return QMessageBox::Information;
    case MessageIcon::kWarning:
      return QMessageBox::Warning;
    case MessageIcon::kError:
      return QMessageBox::Critical;
    case MessageIcon::kQuestion:
      return QMessageBox::Question;
  }
  // Reached for any value the switch does not list, so the function always returns an icon.
  return QMessageBox::NoIcon;
}

}  // namespace

QtUserInterface::QtUserInterface(QWidget* owner, QProgressBar* gauge, QLabel* status)
    : urlOpener_([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      owner_(owner),
      gauge_(gauge),
      status_(status) {}

void QtUserInterface::ShowGauge(bool visible) { gauge_->setVisible(visible); }

void QtUserInterface::SetGaugeHint(const std::string& hint) {
  // The percentage follows the hint, as in "FLV encoding 42%".
  gauge_->setFormat(QString::fromStdString(hint) + QStringLiteral("%p%"));
}

void QtUserInterface::SetGauge(int percent) { gauge_->setValue(percent); }

void QtUserInterface::SetStatus(const std::string& text) {
  status_->setText(QString::fromStdString(text));
}

void QtUserInterface::ShowMessage(const std::string& text, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), QStringLiteral("CLIPRAY"), QString::fromStdString(text),
                  QMessageBox::Ok, owner_);
  box.exec();
}

bool QtUserInterface::AskYesNo(const std::string& text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("CLIPRAY"), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, owner_);
  // No is the default, so pressing Enter without choosing declines.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void QtUserInterface::OpenFolder(const std::string& folder) {
  OpenUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

void QtUserInterface::OpenDocument(const std::string& path) {
  if (IsPage(path)) {
    // The page is recorded even when it then opens as a file, so it can still be shown again
    // later.
    lastPage_ = path;
    // On failure PreviewPage has already put the reason in the status pane, and control falls
    // through to opening the file.
    if (previewInBrowser_ && PreviewPage(path)) return;
  }
  OpenUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool QtUserInterface::PreviewPage(const std::string& page) {
  try {
    // Only a PreviewError is caught here; any other exception passes to the caller.
    OpenUrl(QUrl(QString::fromStdString(preview_.AddressOf(page))));
    return true;
  } catch (const PreviewError& failure) {
    SetStatus(failure.what());
    return false;
  }
}

void QtUserInterface::ShowHelpTopic(int topic) { OpenUrl(HelpUrl(topic)); }

QUrl HelpUrl(int topic) {
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(DataFolder()) +
                                 QStringLiteral("/help/index.html"));
  // Topic 0 or below gives the contents with no fragment; topic 2 gives index.html#topic2.
  if (topic > 0) url.setFragment(QStringLiteral("topic%1").arg(topic));
  return url;
}

}  // namespace clipray
