#include "encoder_client/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "i18n/result_code.h"
#include "platform/file_descriptor.h"

extern char** environ;

namespace clipray {
namespace {

constexpr size_t kChunkSize = 255;
// How often a silent encoder is checked for a stop request or the run limit.
constexpr int kPollMilliseconds = 100;
// An encoder closes its output when it exits, but may still be finishing its
// file at that moment: it is never stopped within this much time.
constexpr int kMinimumExitWaitMilliseconds = 5000;

// The encoder processes each owner started, so that stopping them never
// touches anything else.
class ProcessRegistry {
 public:
  void Add(UserInterface* owner, pid_t pid) {
    std::lock_guard lock(mutex_);
    processes_[owner].insert(pid);
  }
  void Remove(UserInterface* owner, pid_t pid) {
    std::lock_guard lock(mutex_);
    auto found = processes_.find(owner);
    if (found == processes_.end()) return;
    found->second.erase(pid);
    if (found->second.empty()) processes_.erase(found);
  }
  std::vector<pid_t> Of(UserInterface* owner) {
    std::lock_guard lock(mutex_);
    auto found = processes_.find(owner);
    if (found == processes_.end()) return {};
    return {found->second.begin(), found->second.end()};
  }

 private:
  std::mutex mutex_;
  std::map<UserInterface*, std::set<pid_t>> processes_;
};

ProcessRegistry& Registry() {
  static ProcessRegistry registry;
  return registry;
}

// The child, registered while it runs and always reaped: it is stopped and
// waited for if the run ends early.
class ChildProcess {
 public:
  ChildProcess(UserInterface& owner, pid_t pid) : owner_(owner), pid_(pid) {
    Registry().Add(&owner_, pid_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (!reaped_) {
      ::kill(pid_, SIGKILL);
      WaitFor(-1);
    }
    Registry().Remove(&owner_, pid_);
  }

  // Waits up to `milliseconds` (negative: for ever); true when it has ended.
  bool WaitFor(int milliseconds) {
    if (reaped_) return true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      int status = 0;
      pid_t done = ::waitpid(pid_, &status, milliseconds < 0 ? 0 : WNOHANG);
      if (done == pid_ || (done < 0 && errno != EINTR)) {
        reaped_ = true;
        if (done == pid_ && WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
        return true;
      }
      if (milliseconds >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
      if (milliseconds >= 0) ::usleep(10'000);
    }
  }

  // The exit code once it has ended by itself.
  std::optional<int> ExitCode() const { return exitCode_; }

 private:
  UserInterface& owner_;
  pid_t pid_;
  bool reaped_ = false;
  std::optional<int> exitCode_;
};

// Starts argv[0] with standard input from /dev/null and both output streams
// into `output`. The child is stopped when this process dies, however it dies,
// so that no encoder runs on for nobody: the death signal is asked for in the
// child, and a parent that died before that is caught by looking again. Only
// calls that are safe after fork in a threaded process run in the child.
// A program that cannot be started is told through a pipe that exec closes.
pid_t StartChild(const std::vector<char*>& argv, int output) {
  const pid_t parent = ::getpid();
  FileDescriptor input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  int failurePipe[2];
  if (!input.IsOpen() || ::pipe2(failurePipe, O_CLOEXEC) != 0) return -1;
  FileDescriptor failureRead(failurePipe[0]), failureWrite(failurePipe[1]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    auto fail = [&] {
      const int error = errno;
      [[maybe_unused]] ssize_t told = ::write(failureWrite.Get(), &error, sizeof error);
      ::_exit(127);
    };
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) fail();
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Handlers do not survive exec; ignored signals would, and the encoder
    // must hear SIGINT and SIGTERM (and SIGPIPE, which this program ignores).
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    if (::dup2(input.Get(), 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0) fail();
    ::execve(argv[0], argv.data(), environ);
    fail();
  }
  if (pid < 0) return -1;
  failureWrite.Reset();
  int error = 0;
  ssize_t told;
  while ((told = ::read(failureRead.Get(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (told > 0) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return pid;
}

// Keeps the end of a run's output: enough for the encoder's last complaint.
void KeepTail(std::string& tail, std::string_view chunk) {
  constexpr size_t kTailSize = 4096;
  tail += chunk;
  if (tail.size() > 2 * kTailSize) tail.erase(0, tail.size() - kTailSize);
}

}  // namespace

std::optional<int> ProgressPercent(std::string_view chunk, int32_t frameCount, bool swfFormat) {
  size_t at = chunk.find("frame=");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view digits = chunk.substr(at + 6, 6);
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  int64_t frames = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), frames);
  if (error != std::errc() || end != digits.data() + digits.size()) frames = 0;
  const double total = frameCount == 0 ? 100.0 : frameCount;
  int percent = static_cast<int>(std::nearbyint(static_cast<double>(frames) * 100.0 / total));
  if (percent >= 100) percent = swfFormat ? 99 : 100;
  return percent;
}

EncoderResult RunEncoder(const CommandLine& command, EncoderMode mode, RunnerContext& context) {
  UserInterface& ui = context.ui;
  EncoderResult result;

  int outputPipe[2];
  if (::pipe2(outputPipe, O_CLOEXEC) != 0 || ui.StopRequested()) {
    result.ending = EncoderEnding::kRefused;
    return result;
  }
  FileDescriptor readEnd(outputPipe[0]), writeEnd(outputPipe[1]);

  std::vector<char*> argv;
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = command.empty() ? -1 : StartChild(argv, writeEnd.Get());
  if (pid < 0) {
    result.ending = EncoderEnding::kStartFailed;
    return result;
  }
  ChildProcess child(ui, pid);
  writeEnd.Reset();

  const auto started = std::chrono::steady_clock::now();
  char buffer[kChunkSize + 1];
  bool overLimit = false;
  for (;;) {
    if (ui.StopRequested()) break;
    if (context.runLimit.count() > 0 &&
        std::chrono::steady_clock::now() - started >= context.runLimit) {
      overLimit = true;
      break;
    }
    pollfd waiting{readEnd.Get(), POLLIN, 0};
    int ready = ::poll(&waiting, 1, kPollMilliseconds);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) {
      // Keeps the window alive while the encoder is silent.
      ui.ProcessEvents();
      continue;
    }
    ssize_t got = ::read(readEnd.Get(), buffer, kChunkSize);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::string chunk(buffer, static_cast<size_t>(got));
    KeepTail(result.outputTail, chunk);
    if (mode == EncoderMode::kProgress) {
      if (auto percent = ProgressPercent(chunk, context.frameCount, context.swfFormat)) {
        ui.SetGauge(*percent);
        ui.ProcessEvents();
      }
    } else if (mode == EncoderMode::kProbe) {
      result.probeOutput += chunk;
    }
    result.lastChunk = std::move(chunk);
  }

  const bool ended =
      !ui.StopRequested() && !overLimit && child.WaitFor(kMinimumExitWaitMilliseconds);
  if (!ended) {
    StopEncoders(ui);
    // The encoder removes its partial output when asked to stop; give it a
    // moment before it is killed outright.
    child.WaitFor(2000);
    result.ending = EncoderEnding::kStopped;
    return result;
  }
  result.ending = EncoderEnding::kFinished;
  result.exitCode = child.ExitCode();
  return result;
}

void StopEncoders(UserInterface& owner) {
  bool stopped = false;
  // SIGTERM, so that the encoder removes its partial output.
  for (pid_t pid : Registry().Of(&owner)) {
    if (pid > 0 && ::kill(pid, SIGTERM) == 0) stopped = true;
  }
  if (stopped) {
    owner.ShowGauge(false);
    owner.SetStatus("");
  }
}

std::string ReportUnexpectedError(UserInterface& ui, const LocalizedTexts& texts,
                                  const std::string& message) {
  StopEncoders(ui);
  ui.ShowGauge(false);
  ui.SetStatus("");
  const std::string shown = ErrorLabel(ResultCode::kUnexpected, texts) + ". " + message;
  ui.ShowMessage(shown, MessageIcon::kError);
  return shown;
}

}  // namespace clipray
