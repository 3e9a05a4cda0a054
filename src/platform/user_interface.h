// The small interface through which long work (conversion, inspection, SWF
// building) talks to whoever drives it: the window, the terminal front, tests.
#pragma once

#include <atomic>
#include <string>

namespace clipray {

enum class MessageIcon { kInformation, kWarning, kError, kQuestion };

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // The progress gauge of the status bar, with its hint text before the percentage.
  virtual void ShowGauge(bool visible) = 0;
  virtual void SetGaugeHint(const std::string& hint) = 0;
  virtual void SetGauge(int percent) = 0;
  // The status pane beside the gauge.
  virtual void SetStatus(const std::string& text) = 0;
  // Says what the work waits for (another conversion's folder, say), or clears
  // that with an empty text. The status pane unless a front shows it otherwise.
  virtual void ShowWaiting(const std::string& text) { SetStatus(text); }
  // A message box captioned "CLIPRAY".
  virtual void ShowMessage(const std::string& text, MessageIcon icon) = 0;
  // A Yes/No question captioned "CLIPRAY" with the question icon; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // Lets the window handle pending events in the middle of long work.
  virtual void ProcessEvents() = 0;
  // Opens a folder in the file browser, or a document with its default program.
  virtual void OpenFolder(const std::string& folder) = 0;
  virtual void OpenDocument(const std::string& path) = 0;
  // Shows a topic of the help pages (1: output formats and looks, 2: missing codecs).
  virtual void ShowHelpTopic(int topic) = 0;

  // Set by Escape, Ctrl+C or a failure; read by every long step. Atomic because
  // a signal handler of the terminal front may set it.
  bool StopRequested() const { return stop_requested_.load(); }
  void RequestStop() { stop_requested_.store(true); }
  void ClearStop() { stop_requested_.store(false); }

 private:
  std::atomic<bool> stop_requested_{false};
};

// Shows nothing and answers every question No: for work that only a stop
// request ends, such as a step run beside another or a check of the encoder.
class SilentUserInterface : public UserInterface {
 public:
  void ShowGauge(bool) override {}
  void SetGaugeHint(const std::string&) override {}
  void SetGauge(int) override {}
  void SetStatus(const std::string&) override {}
  void ShowMessage(const std::string&, MessageIcon) override {}
  bool AskYesNo(const std::string&) override { return false; }
  void ProcessEvents() override {}
  void OpenFolder(const std::string&) override {}
  void OpenDocument(const std::string&) override {}
  void ShowHelpTopic(int) override {}
};

}  // namespace clipray
