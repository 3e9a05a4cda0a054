/*
 * Drives a terminal front for progress, messages and the overwrite question, writing everything
 * except printed paths to standard error under one mutex. Signal handlers and the Escape key both
 * record a stop in one process-wide flag, which ProcessEvents turns into a stop request on the
 * interface. The gauge is a bar redrawn in place when standard error is a terminal, and otherwise
 * at most one line per tenth of a named stage. RawTerminal switches standard input to
 * non-canonical mode on first use and restores it at normal exit.
 */
#include "cli/terminal_ui.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "platform/special_folders.h"

namespace clipray {
namespace {

// The signal that stopped the run; the first one counts.
std::atomic<int> stopSignal{0};
// Serialises every write in this file, so a bar redraw, a message and a prompt from different
// threads never interleave on one line.
std::mutex outputMutex;

// The handler only touches the atomic flag; the swap from 0 keeps the first signal, so a SIGTERM
// after Ctrl+C still reports 130.
void OnStop(int signal) {
  int none = 0;
  stopSignal.compare_exchange_strong(none, signal);
}

// "1:05" for 65 seconds.
std::string Duration(double seconds) {
  // Negative times count as 0 and the total is rounded to whole seconds: 59.6 becomes 60, printed
  // as 1:00.
  const long whole = std::lround(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

// Puts the terminal into non-canonical mode while work runs, so that a lone
// Escape can be read without Enter, and restores it on every way out.
class RawTerminal {
 public:
  // Built on first call, so the terminal mode changes only once something asks for it; the
  // static's destructor puts the saved settings back at exit.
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
    // When standard input is not a terminal or its settings cannot be read, nothing changes and
    // Active stays false, so Escape is never looked for.
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= ~(ICANON | ECHO);
    // With VMIN and VTIME at 0, read returns at once with whatever is waiting, so the
    // poll-then-read loops below never block.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    // Active only if the new settings took, which is also the condition for the destructor to
    // restore the old ones.
    active_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  termios saved_{};
  bool active_ = false;
};

bool EscapePressed() {
  if (!RawTerminal::Instance().Active()) return false;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  bool escape = false;
  // Drains every waiting key so typed text does not pile up for a later prompt; one Escape
  // anywhere among them counts.
  while (::poll(&input, 1, 0) > 0) {
    char key;
    if (::read(STDIN_FILENO, &key, 1) != 1) break;
    if (key == 27) escape = true;
  }
  return escape;
}

}  // namespace

TerminalUserInterface::TerminalUserInterface(Options options)
    : options_(std::move(options)),
      terminal_(::isatty(STDERR_FILENO)),
      stageStart_(std::chrono::steady_clock::now()) {
  // Quiet overrides showProgress: no bar and no progress lines.
  if (options_.quiet) options_.showProgress = false;
}

// Erases a bar still on screen so the next output starts on a clean line.
TerminalUserInterface::~TerminalUserInterface() { ClearLine(); }

void TerminalUserInterface::InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  // A closed terminal or ssh session stops the run as SIGTERM does, cleaning up.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  // Touching the singleton here switches the terminal mode before any work starts.
  if (::isatty(STDIN_FILENO)) RawTerminal::Instance();
}

bool TerminalUserInterface::Interrupted() { return stopSignal.load() != 0; }

int TerminalUserInterface::StopStatus() {
  const int signal = stopSignal.load();
  return signal == 0 ? 0 : 128 + signal;
}

// Puts Ctrl+C in place of the first of three key spellings found in the localized hint; when none
// appears, the whole hint follows a "Ctrl+C: " label.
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
  // A new hint starts a new stage: its clock restarts for the elapsed and remaining times, and
  // line output restarts from the first tenth.
  if (hint != hint_) {
    stageStart_ = std::chrono::steady_clock::now();
    linePrinted_ = -1;
  }
  hint_ = hint;
  // A line is printed with the stage's first percentage, not the last one's.
  if (gaugeVisible_ && terminal_) Draw();
}

void TerminalUserInterface::SetGauge(int percent) {
  // Stored even while hidden, so a later ShowGauge(true) draws the current value.
  percent_ = percent;
  if (gaugeVisible_) Draw();
}

void TerminalUserInterface::Draw() {
  if (!options_.showProgress) return;
  if (terminal_) {
    DrawBar();
  } else if (options_.progressLines) {
    DrawLine();
  }
}

void TerminalUserInterface::DrawBar() {
  constexpr int kWidth = 30;
  const int percent = std::clamp(percent_, 0, 100);
  // 30 cells, rounded down: 50 % fills 15, and 3 % fills none.
  const int filled = percent * kWidth / 100;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - stageStart_).count();
  std::string times = "  " + Duration(elapsed);
  // The stage's pace so far says what remains of it.
  if (percent > 0 && percent < 100) {
    // After 20 s at 25 %, 20 × 75 / 25 = 60 s remain, shown as "about 1:00 left".
    times += ", about " + Duration(elapsed * (100 - percent) / percent) + " left";
  }
  std::lock_guard lock(outputMutex);
  // The carriage return and erase-to-end-of-line make each call overwrite the previous bar instead
  // of adding a line.
  std::fprintf(stderr, "\r\033[K%s%s[%s%s] %3d%%%s%s%s", options_.prefix.c_str(), hint_.c_str(),
               std::string(filled, '#').c_str(), std::string(kWidth - filled, '.').c_str(), percent,
               times.c_str(), stopHint_.empty() ? "" : "  ", stopHint_.c_str());
  std::fflush(stderr);
  lineDrawn_ = true;
}

void TerminalUserInterface::DrawLine() {
  // Only a named stage is worth a line.
  if (hint_.empty()) return;
  const int tenth = std::clamp(percent_, 0, 100) / 10;
  // Only the first percentage that reaches a new tenth prints: starting from -1, 5 % prints (tenth
  // 0), 9 % is skipped, and 12 % prints.
  if (tenth <= linePrinted_) return;
  linePrinted_ = tenth;
  std::lock_guard lock(outputMutex);
  std::cerr << options_.prefix << hint_ << percent_ << "%" << std::endl;
}

void TerminalUserInterface::ClearLine() {
  if (!lineDrawn_) return;
  std::lock_guard lock(outputMutex);
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  lineDrawn_ = false;
}

void TerminalUserInterface::ShowMessage(const std::string& text, MessageIcon icon) {
  // Every message is recorded for Messages, even those that quiet mode keeps off the screen;
  // errors print in any mode.
  ClearLine();
  messages_.push_back(text);
  if (options_.quiet && icon != MessageIcon::kError) return;
  std::lock_guard lock(outputMutex);
  std::cerr << options_.prefix << text << std::endl;
}

void TerminalUserInterface::ShowWaiting(const std::string& text) {
  // An empty text prints nothing and leaves any bar in place.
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
  if (options_.overwrite != OverwriteAnswer::kAsk)
    return options_.overwrite == OverwriteAnswer::kYes;
  ClearLine();
  std::lock_guard lock(outputMutex);
  // Without a terminal to answer on, the answer is No; the reason is printed unless quiet.
  if (!::isatty(STDIN_FILENO)) {
    if (options_.quiet) return false;
    std::cerr << options_.prefix << text << " No (not asked: no terminal; see --overwrite)"
              << std::endl;
    return false;
  }
  std::cerr << options_.prefix << text << " [y/N] " << std::flush;
  // The terminal may be in non-canonical mode: read keys up to the end of the
  // line, echoing them, and give up on Ctrl+C or the end of input.
  const bool echo = RawTerminal::Instance().Active();
  std::string answer;
  // Polls with a 100 ms timeout so that a stop signal ends the wait. A failed read or the end of
  // input ends the answer like Enter, and control keys and Delete are dropped. The mutex stays
  // held throughout, so other output waits for the answer.
  while (stopSignal.load() == 0) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 100) <= 0) continue;
    char key;
    if (::read(STDIN_FILENO, &key, 1) != 1 || key == '\n' || key == '\r') break;
    if (static_cast<unsigned char>(key) < ' ' || key == 127) continue;
    answer += key;
    if (echo) std::cerr << key << std::flush;
  }
  std::cerr << std::endl;
  // Only the first character counts: "yes" and "Y" say yes; an empty answer or "n" says no.
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

void TerminalUserInterface::ProcessEvents() {
  // Escape stops the whole batch, as Ctrl+C does.
  if (EscapePressed()) OnStop(SIGINT);
  if (stopSignal.load() != 0) RequestStop();
}

void TerminalUserInterface::OpenFolder(const std::string& folder) {
  // Paths go to standard output, apart from the messages on standard error, so they can be piped
  // on their own.
  if (!options_.printPaths) return;
  std::lock_guard lock(outputMutex);
  std::cout << folder << std::endl;
}

void TerminalUserInterface::OpenDocument(const std::string& path) { OpenFolder(path); }

void TerminalUserInterface::ShowHelpTopic(int topic) {
  OpenFolder(DataFolder() + "/help/index.html#topic" + std::to_string(topic));
}

}  // namespace clipray
