// The terminal front's side of the user interface: a progress bar with the
// gauge's hint, the time taken and an estimate of what remains on a terminal,
// a line per stage and per 10 % elsewhere; messages on standard error; the
// overwrite question answered by an option or at the prompt; Ctrl+C, Escape,
// SIGTERM and SIGHUP to stop.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "i18n/localized_texts.h"
#include "platform/user_interface.h"

namespace clipray {

enum class OverwriteAnswer { kAsk, kYes, kNo };

class TerminalUserInterface : public UserInterface {
 public:
  struct Options {
    OverwriteAnswer overwrite = OverwriteAnswer::kAsk;
    bool showProgress = true;    // a bar on a terminal
    bool progressLines = false;  // elsewhere a line per stage and per 10 %, else nothing
    bool quiet = false;          // only the error messages are shown
    bool printPaths = true;      // folders and pages that the window would open
    std::string prefix;          // put before each message (the file, when several run at once)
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

  // Routes Ctrl+C (SIGINT), SIGTERM and SIGHUP to every terminal interface's
  // stop flag, and Escape on the terminal while work runs (as Ctrl+C).
  static void InstallStopHandlers();
  // True once a stop came: the whole run stops, not one file.
  static bool Interrupted();
  // The exit status of the stop, as shells report the signal: 130 for
  // Ctrl+C or Escape, 143 for SIGTERM, 129 for SIGHUP; 0 when none came.
  static int StopStatus();

  // The answer to the overwrite question from now on.
  void SetOverwrite(OverwriteAnswer answer) { options_.overwrite = answer; }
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

  void DrawBar();
  void DrawLine();

  Options options_;
  bool terminal_ = false;  // standard error is a terminal: the bar is redrawn
  std::chrono::steady_clock::time_point stageStart_;
  int linePrinted_ = -1;  // the tenth of the stage last printed as a line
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
