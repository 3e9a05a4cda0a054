// The terminal front's side of the user interface: a progress bar with the
// gauge's hint on a terminal, messages on standard error, the overwrite
// question answered by an option or at the prompt, Ctrl+C and Escape to stop.
#pragma once

#include <string>
#include <vector>

#include "i18n/localized_texts.h"
#include "platform/user_interface.h"

namespace clipray {

enum class OverwriteAnswer { Ask, Yes, No };

class TerminalUserInterface : public UserInterface {
 public:
  struct Options {
    OverwriteAnswer overwrite = OverwriteAnswer::Ask;
    bool showProgress = true;  // only drawn when standard error is a terminal
    bool printPaths = true;    // folders and pages that the window would open
    std::string prefix;        // put before each message (the file, when several run at once)
  };
  explicit TerminalUserInterface(Options options);
  ~TerminalUserInterface() override;

  void ShowGauge(bool visible) override;
  void SetGaugeHint(const std::string& hint) override;
  void SetGauge(int percent) override;
  void SetStatus(const std::string&) override {}
  // A line on standard error, with how to stop.
  void ShowWaiting(const std::string& text) override;
  void ShowMessage(const std::string& text, MessageIcon icon) override;
  bool AskYesNo(const std::string& text) override;
  void ProcessEvents() override;
  void OpenFolder(const std::string& folder) override;
  void OpenDocument(const std::string& path) override;
  void ShowHelpTopic(int topic) override;

  // Routes Ctrl+C (SIGINT, SIGTERM) to every terminal interface's stop flag,
  // and Escape on the terminal while work runs.
  static void InstallStopHandlers();
  // True once Ctrl+C (or SIGTERM) came: the whole run stops, not one file.
  static bool Interrupted();

  // Shown after the progress bar: how to stop.
  void SetStopHint(const std::string& hint) { stopHint_ = hint; }
  // Every message shown, in order: what --json reports as the message.
  const std::vector<std::string>& Messages() const { return messages_; }
  // True when the overwrite question was answered No (by option or at the prompt).
  bool DeclinedOverwrite() const { return declined_; }

 private:
  bool Ask(const std::string& text);
  void Draw();
  void ClearLine();

  Options options_;
  bool gaugeVisible_ = false;
  bool lineDrawn_ = false;
  std::string hint_;
  int percent_ = 0;
  std::string stopHint_;
  std::vector<std::string> messages_;
  bool declined_ = false;
};

// "Press Ctrl+C to abort" in the chosen language: the window's "Press ESC to
// abort" with the terminal's key.
std::string StopHint(const LocalizedTexts& texts);

}  // namespace clipray
