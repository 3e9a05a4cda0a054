#include "cli/terminal_ui.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "platform/special_folders.h"

namespace clipray {
namespace {

std::atomic<bool> interrupted{false};
std::mutex outputMutex;

void OnInterrupt(int) { interrupted.store(true); }

// Puts the terminal into non-canonical mode while work runs, so that a lone
// Escape can be read without Enter, and restores it on every way out.
class RawTerminal {
 public:
  static RawTerminal& Instance() {
    static RawTerminal terminal;
    return terminal;
  }
  bool Active() const { return active_; }
  ~RawTerminal() {
    if (active_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }

 private:
  RawTerminal() {
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    active_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  termios saved_{};
  bool active_ = false;
};

bool EscapePressed() {
  if (!RawTerminal::Instance().Active()) return false;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  bool escape = false;
  while (::poll(&input, 1, 0) > 0) {
    char key;
    if (::read(STDIN_FILENO, &key, 1) != 1) break;
    if (key == 27) escape = true;
  }
  return escape;
}

}  // namespace

TerminalUserInterface::TerminalUserInterface(Options options) : options_(std::move(options)) {
  if (!::isatty(STDERR_FILENO)) options_.showProgress = false;
}

TerminalUserInterface::~TerminalUserInterface() { ClearLine(); }

void TerminalUserInterface::InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  if (::isatty(STDIN_FILENO)) RawTerminal::Instance();
}

bool TerminalUserInterface::Interrupted() { return interrupted.load(); }

std::string StopHint(const LocalizedTexts& texts) {
  std::string hint = texts.Get("msgESCtoAbort");
  for (const char* key : {"ESC",
                          "\xC3\x89"
                          "chap",
                          "Esc"}) {
    const size_t at = hint.find(key);
    if (at != std::string::npos) return hint.replace(at, std::string_view(key).size(), "Ctrl+C");
  }
  return "Ctrl+C: " + hint;
}

void TerminalUserInterface::ShowGauge(bool visible) {
  gaugeVisible_ = visible;
  if (visible)
    Draw();
  else
    ClearLine();
}

void TerminalUserInterface::SetGaugeHint(const std::string& hint) {
  hint_ = hint;
  if (gaugeVisible_) Draw();
}

void TerminalUserInterface::SetGauge(int percent) {
  percent_ = percent;
  if (gaugeVisible_) Draw();
}

void TerminalUserInterface::Draw() {
  if (!options_.showProgress) return;
  constexpr int kWidth = 30;
  const int filled = percent_ * kWidth / 100;
  std::lock_guard lock(outputMutex);
  std::fprintf(stderr, "\r\033[K%s%s[%s%s] %3d%%%s%s", options_.prefix.c_str(), hint_.c_str(),
               std::string(filled, '#').c_str(), std::string(kWidth - filled, '.').c_str(),
               percent_, stopHint_.empty() ? "" : "  ", stopHint_.c_str());
  std::fflush(stderr);
  lineDrawn_ = true;
}

void TerminalUserInterface::ClearLine() {
  if (!lineDrawn_) return;
  std::lock_guard lock(outputMutex);
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  lineDrawn_ = false;
}

void TerminalUserInterface::ShowMessage(const std::string& text, MessageIcon) {
  ClearLine();
  messages_.push_back(text);
  std::lock_guard lock(outputMutex);
  std::cerr << options_.prefix << text << std::endl;
}

void TerminalUserInterface::ShowWaiting(const std::string& text) {
  if (text.empty()) return;
  ClearLine();
  std::lock_guard lock(outputMutex);
  std::cerr << options_.prefix << text << (stopHint_.empty() ? "" : " (" + stopHint_ + ")")
            << std::endl;
}

bool TerminalUserInterface::AskYesNo(const std::string& text) {
  const bool yes = Ask(text);
  declined_ = !yes;
  return yes;
}

bool TerminalUserInterface::Ask(const std::string& text) {
  if (options_.overwrite != OverwriteAnswer::Ask) return options_.overwrite == OverwriteAnswer::Yes;
  ClearLine();
  std::lock_guard lock(outputMutex);
  if (!::isatty(STDIN_FILENO)) {
    std::cerr << options_.prefix << text << " No (not asked: no terminal; see --overwrite)"
              << std::endl;
    return false;
  }
  std::cerr << options_.prefix << text << " [y/N] " << std::flush;
  // The terminal may be in non-canonical mode: read keys up to the end of the
  // line, echoing them, and give up on Ctrl+C or the end of input.
  const bool echo = RawTerminal::Instance().Active();
  std::string answer;
  while (!interrupted.load()) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 100) <= 0) continue;
    char key;
    if (::read(STDIN_FILENO, &key, 1) != 1 || key == '\n' || key == '\r') break;
    if (static_cast<unsigned char>(key) < ' ' || key == 127) continue;
    answer += key;
    if (echo) std::cerr << key << std::flush;
  }
  std::cerr << std::endl;
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

void TerminalUserInterface::ProcessEvents() {
  if (interrupted.load() || EscapePressed()) RequestStop();
}

void TerminalUserInterface::OpenFolder(const std::string& folder) {
  if (!options_.printPaths) return;
  std::lock_guard lock(outputMutex);
  std::cout << folder << std::endl;
}

void TerminalUserInterface::OpenDocument(const std::string& path) { OpenFolder(path); }

void TerminalUserInterface::ShowHelpTopic(int topic) {
  OpenFolder(DataFolder() + "/help/index.html#topic" + std::to_string(topic));
}

}  // namespace clipray
