#include "encoder_client/process_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string_view>

#include "support/test_support.h"

namespace clipray {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(ProgressPercent, FirstCounterOfAChunk) {
  struct Case {
    std::string chunk;
    int32_t frameCount;
    bool swf;
    std::optional<int> percent;
  };
  const Case cases[] = {
      {"frame=   50 fps= 25 q=6.0 size=     12kB time=2.00", 200, false, 25},
      {"frame=   50 fps=...\rframe=  150 fps=...", 200, false, 25},  // only the first counts
      {"frame=    1 fps", 8, false, 12},                             // 12.5 halves to even
      {"frame=    3 fps", 8, false, 38},                             // 37.5 halves to even
      {"frame=  300 fps", 300, false, 100},
      {"frame=  310 fps", 300, true, 99},
      {"frame=   42 fps", 0, false, 42},  // no frame count: the counter is the percentage
      {"frame=  420 fps", 0, false, 100},
      {"frame=  420 fps", 0, true, 99},
      {"frame=  1", 10, false, 10},      // cut by the chunk boundary
      {"frame=  1x fps", 10, false, 0},  // not a number
      {"Input #0, avi, from 'a.avi':", 10, false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressPercent(c.chunk, c.frameCount, c.swf), c.percent) << c.chunk;
  }
}

EncoderResult RunShell(const std::string& script, EncoderMode mode, RunnerContext& context) {
  return RunEncoder({"/bin/sh", "-c", script}, mode, context);
}

TEST(RunEncoder, CaptureModeCollectsStdoutAndStderr) {
  testing::RecordingUserInterface ui;
  RunnerContext context{ui};
  std::string script = "printf 'Input #0, avi\\r\\n'; printf '  Duration: 00:00:01.00\\r\\n' >&2";
  EncoderResult run = RunShell(script, EncoderMode::kProbe, context);
  EXPECT_EQ(run.ending, EncoderEnding::kFinished);
  EXPECT_EQ(run.probeOutput, "Input #0, avi\r\n  Duration: 00:00:01.00\r\n");
}

TEST(RunEncoder, LongOutputArrivesInChunksOfAtMost255Bytes) {
  testing::RecordingUserInterface ui;
  RunnerContext context{ui};
  EncoderResult run = RunShell("head -c 1000 /dev/zero | tr '\\0' x", EncoderMode::kProbe, context);
  EXPECT_EQ(run.probeOutput, std::string(1000, 'x'));
  EXPECT_LE(run.lastChunk.size(), 255u);
  EXPECT_FALSE(run.lastChunk.empty());
}

TEST(RunEncoder, ProgressModeDrivesTheGauge) {
  testing::RecordingUserInterface ui;
  RunnerContext context{ui};
  context.frameCount = 40;
  EncoderResult run =
      RunShell("printf 'frame=   10 fps=\\r'; sleep 0.2; printf 'frame=   40 fps=\\r'",
               EncoderMode::kProgress, context);
  EXPECT_EQ(ui.gauge, (std::vector<int>{25, 100}));
  EXPECT_TRUE(run.probeOutput.empty());
}

TEST(RunEncoder, ReportsTheExitCode) {
  struct Case {
    std::string script;
    std::optional<int> exitCode;
  };
  const Case cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -KILL $$", std::nullopt}};
  for (const Case& c : cases) {
    testing::RecordingUserInterface ui;
    RunnerContext context{ui};
    EncoderResult run = RunShell(c.script, EncoderMode::kQuiet, context);
    EXPECT_EQ(run.ending, EncoderEnding::kFinished) << c.script;
    EXPECT_EQ(run.exitCode, c.exitCode) << c.script;
  }
}

TEST(RunEncoder, RefusesToStartAfterAStop) {
  testing::TempDir folder;
  testing::RecordingUserInterface ui;
  ui.RequestStop();
  RunnerContext context{ui};
  EncoderResult run = RunShell("touch " + folder / "ran", EncoderMode::kProbe, context);
  EXPECT_EQ(run.ending, EncoderEnding::kRefused);
  EXPECT_TRUE(run.lastChunk.empty());
  EXPECT_FALSE(testing::Exists(folder / "ran"));
}

TEST(RunEncoder, MissingProgramIsAStartError) {
  testing::RecordingUserInterface ui;
  RunnerContext context{ui};
  EncoderResult run = RunEncoder({"/no/such/mmpeg", "-i", "x"}, EncoderMode::kQuiet, context);
  EXPECT_EQ(run.ending, EncoderEnding::kStartFailed);
  EXPECT_FALSE(run.exitCode.has_value());
}

// Requests a stop as soon as the first progress chunk has been shown.
class StoppingUserInterface : public testing::RecordingUserInterface {
 public:
  void SetGauge(int percent) override {
    RecordingUserInterface::SetGauge(percent);
    RequestStop();
  }
};

TEST(RunEncoder, StopKillsTheProcessPromptly) {
  testing::TempDir folder;
  StoppingUserInterface ui;
  RunnerContext context{ui};
  auto start = steady_clock::now();
  EncoderResult run = RunEncoder(
      {"/bin/sh", "-c", "printf 'frame=    1 fps\\r'; sleep 30; touch " + folder / "finished"},
      EncoderMode::kProgress, context);
  EXPECT_LT(steady_clock::now() - start, milliseconds(5000));
  EXPECT_EQ(run.ending, EncoderEnding::kStopped);
  EXPECT_FALSE(ui.gaugeVisible);
  EXPECT_FALSE(testing::Exists(folder / "finished"));
}

TEST(RunEncoder, TheEncoderDiesWithItsParent) {
  testing::TempDir folder;
  const std::string pidFile = folder / "pid";
  // A program that runs the encoder and is then killed outright.
  const pid_t parent = ::fork();
  if (parent == 0) {
    testing::RecordingUserInterface ui;
    RunnerContext context{ui};
    RunEncoder(
        {"/bin/sh", "-c",
         "echo $$ > " + pidFile + ".new; mv " + pidFile + ".new " + pidFile + "; exec sleep 30"},
        EncoderMode::kQuiet, context);
    ::_exit(0);
  }
  ASSERT_GT(parent, 0);
  const auto deadline = steady_clock::now() + milliseconds(10000);
  while (!testing::Exists(pidFile) && steady_clock::now() < deadline) ::usleep(10'000);
  ASSERT_TRUE(testing::Exists(pidFile));
  const pid_t encoder = std::stoi(testing::ReadFile(pidFile));
  ::kill(parent, SIGKILL);
  ::waitpid(parent, nullptr, 0);
  // The encoder is not this test's child: it is gone once no process of that
  // id runs (a zombie that nobody has reaped yet has ended too).
  auto running = [encoder] {
    // Read at once: the file may vanish under a reader.
    char stat[512] = {};
    const int fd = ::open(("/proc/" + std::to_string(encoder) + "/stat").c_str(), O_RDONLY);
    if (fd < 0) return false;
    const ssize_t got = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (got <= 0) return false;
    const std::string_view text(stat, static_cast<size_t>(got));
    const size_t end = text.rfind(") ");
    return end != std::string_view::npos && end + 2 < text.size() && text[end + 2] != 'Z' &&
           text[end + 2] != 'X';
  };
  while (running() && steady_clock::now() < deadline) ::usleep(10'000);
  EXPECT_FALSE(running()) << "the encoder outlived its parent";
}

TEST(RunEncoder, KeepsTheEndOfTheOutputInEveryMode) {
  testing::RecordingUserInterface ui;
  RunnerContext context{ui};
  EncoderResult run =
      RunEncoder({"/bin/sh", "-c", "head -c 20000 /dev/zero | tr '\\0' x; echo; echo last"},
                 EncoderMode::kQuiet, context);
  ASSERT_GE(run.outputTail.size(), 4096u);
  EXPECT_LE(run.outputTail.size(), 8192u);
  EXPECT_EQ(run.outputTail.substr(run.outputTail.size() - 6), "\nlast\n");
  EXPECT_TRUE(run.probeOutput.empty());
}

TEST(RunEncoder, RunLimitStopsASilentProcess) {
  testing::RecordingUserInterface ui;
  RunnerContext context{ui};
  context.runLimit = milliseconds(300);
  auto start = steady_clock::now();
  EncoderResult run = RunShell("exec sleep 30", EncoderMode::kProbe, context);
  EXPECT_LT(steady_clock::now() - start, milliseconds(5000));
  EXPECT_EQ(run.ending, EncoderEnding::kStopped);
  EXPECT_GT(ui.eventsProcessed, 0);  // the window stayed alive while waiting
}

TEST(StopEncoders, StopsOnlyTheOwnersProcesses) {
  testing::TempDir folder;
  StoppingUserInterface mine;
  testing::RecordingUserInterface other;
  // The other owner's run is stopped from within this run's progress update:
  // a StopEncoders for `other` must not reach this run's process.
  class KillingOther : public testing::RecordingUserInterface {
   public:
    explicit KillingOther(UserInterface& victim) : victim_(victim) {}
    void SetGauge(int percent) override {
      RecordingUserInterface::SetGauge(percent);
      StopEncoders(victim_);
    }

   private:
    UserInterface& victim_;
  } killer(other);
  RunnerContext context{killer};
  EncoderResult run = RunEncoder(
      {"/bin/sh", "-c", "printf 'frame=    1 fps\\r'; sleep 0.3; touch " + folder / "survived"},
      EncoderMode::kProgress, context);
  EXPECT_EQ(run.ending, EncoderEnding::kFinished);
  EXPECT_TRUE(testing::Exists(folder / "survived"));
}

TEST(ReportUnexpectedError, ShowsErrorTen) {
  testing::RecordingUserInterface ui;
  ui.ShowGauge(true);
  ui.SetStatus("Press ESC to abort");
  LocalizedTexts texts;
  EXPECT_EQ(ReportUnexpectedError(ui, texts, "cannot create /x/y.html: Permission denied"),
            "Error 10. cannot create /x/y.html: Permission denied");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], "Error 10. cannot create /x/y.html: Permission denied");
  EXPECT_EQ(ui.icons[0], MessageIcon::kError);
  EXPECT_FALSE(ui.gaugeVisible);
  EXPECT_EQ(ui.status, "");
}

}  // namespace
}  // namespace clipray
