// The window's side of the user interface that long work talks to: the
// status bar's gauge and text, message boxes captioned "CLIPRAY", and the
// desktop's default programs for folders, pages and help.
#pragma once

#include <QUrl>
#include <functional>
#include <string>
#include <utility>

#include "platform/user_interface.h"
#include "preview/page_preview.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace clipray {

class QtUserInterface : public UserInterface {
 public:
  QtUserInterface(QWidget* owner, QProgressBar* gauge, QLabel* status);

  void ShowGauge(bool visible) override;
  void SetGaugeHint(const std::string& hint) override;
  void SetGauge(int percent) override;
  void SetStatus(const std::string& text) override;
  void ShowMessage(const std::string& text, MessageIcon icon) override;
  bool AskYesNo(const std::string& text) override;
  // Long work runs on workers, never on the window's thread: its event loop
  // needs no pumping.
  void ProcessEvents() override {}
  void OpenFolder(const std::string& folder) override;
  void OpenDocument(const std::string& path) override;
  void ShowHelpTopic(int topic) override;

  // Opens an address with the desktop's default program, or with the opener
  // a test puts in its place.
  void OpenUrl(const QUrl& url) { urlOpener_(url); }
  void SetUrlOpener(std::function<void(const QUrl&)> opener) { urlOpener_ = std::move(opener); }

  // Test pages open through the browser preview (with the Flash runtime)
  // while this is on, else as files; the last one can be shown again.
  bool PreviewInBrowser() const { return previewInBrowser_; }
  void SetPreviewInBrowser(bool on) { previewInBrowser_ = on; }
  const std::string& LastPage() const { return lastPage_; }
  // Opens `page` through the preview; false (with the reason in the status
  // pane) when it cannot be served.
  bool PreviewPage(const std::string& page);
  void StopPreview() { preview_.Stop(); }

 private:
  std::function<void(const QUrl&)> urlOpener_;
  bool previewInBrowser_ = true;
  QWidget* owner_;
  QProgressBar* gauge_;
  QLabel* status_;
  std::string lastPage_;
  PagePreview preview_;
};

// The help pages in the program's folder: the contents (topic 0), the output
// formats and player looks (1), missing codecs (2).
QUrl HelpUrl(int topic);

}  // namespace clipray
