// The three programs as a user runs them: a table of command lines with the
// exit status and output each must give, and Ctrl+C at several moments.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Takes `a` by value and appends to that copy, so callers can chain it to put an environment or
// program before arguments without touching their own vectors.
Strings Join(Strings a, const Strings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every regular file under `folder`, relative to it.
Strings FilesUnder(const std::string& folder) {
  Strings names;
  // The error_code forms of the iterator report failure instead of throwing, and a folder that
  // does not exist then gives an empty list; the checks below rely on that to mean nothing was
  // written.
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Directories themselves are left out, so a tree of empty folders counts as empty.
    if (!it->is_directory()) names.push_back(it->path().lexically_relative(folder));
  }
  // Sorted because the order of a directory walk is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets fresh temporary folders: home_ stands in for HOME, the settings and TMPDIR,
// media_ holds the sources, out_ receives results, and bin_ holds the substitute program folders.
class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here skips every test of the fixture before any folder or media is made.
    if (!testing::Exists(testing::ProgramDir() + "/mmpeg")) GTEST_SKIP() << "mmpeg is not built";
    // Env() points TMPDIR here, so tests can check afterwards that nothing was left in it.
    fs::create_directories(home_ / "tmp");
    source_ = media_ / "clip.avi";
    // One second of 160x120 test picture at 25 frames per second with a sine tone, stored as
    // MPEG-4 video and 16-bit PCM sound.
    testing::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f",
                        "lavfi", "-i", "sine=duration=1", "-c:v", "mpeg4", "-c:a", "pcm_s16le"},
                       source_);
    // A program folder of our own: the terminal front beside an encoder that
    // notes every start in a log, and the build's data.
    fs::create_directories(bin_ / "fake");
    // The front is copied, not linked. The cases below expect each copy to use the mmpeg in its
    // own folder, so the folder decides which encoder a run gets.
    fs::copy_file(testing::ProgramDir() + "/clipray-convert", bin_ / "fake/clipray-convert");
    // The data folders are linked, not copied, so the copy sees the build's own languages and
    // players.
    for (const char* data : {"Languages", "Players"}) {
      fs::create_directory_symlink(testing::ProgramDir() + "/" + data,
                                   bin_ / ("fake/" + std::string(data)));
    }
    // The wrapper appends its arguments to bin_/log on each start, then execs the real encoder
    // with them. A log that does not exist therefore shows that no encoder was started.
    testing::WriteFile(bin_ / "fake/mmpeg", "#!/bin/sh\necho \"$*\" >> '" + bin_ / "log" +
                                                "'\nexec '" + testing::ProgramDir() +
                                                "/mmpeg' \"$@\"\n");
    // owner_all gives the owner read, write and execute, which is enough for the script to run.
    fs::permissions(bin_ / "fake/mmpeg", fs::perms::owner_all);
    // The broken folder's encoder fails at once, and the none folder has no encoder at all. Both
    // are expected to give the re-install message.
    fs::create_directories(bin_ / "broken");
    fs::copy_file(testing::ProgramDir() + "/clipray-convert", bin_ / "broken/clipray-convert");
    testing::WriteFile(bin_ / "broken/mmpeg", "#!/bin/sh\nexit 1\n");
    fs::permissions(bin_ / "broken/mmpeg", fs::perms::owner_all);
    fs::create_directories(bin_ / "none");
    fs::copy_file(testing::ProgramDir() + "/clipray-convert", bin_ / "none/clipray-convert");
  }

  // The environment of a run: its own home, settings and temporary folder.
  Strings Env() {
    // A private HOME and XDG_CONFIG_HOME keep settings and the Flash Player trust file inside
    // home_. LC_ALL sets a UTF-8 locale for every run.
    return {"env", "HOME=" + home_.path(), "XDG_CONFIG_HOME=" + home_.path() + "/config",
            "TMPDIR=" + home_.path() + "/tmp", "LC_ALL=C.UTF-8"};
  }
  // An empty program means the built clipray-convert. A path picks one of the copies under bin_.
  Strings Convert(const Strings& args, const std::string& program = "") {
    return Join(
        Join(Env(), {program.empty() ? testing::ProgramDir() + "/clipray-convert" : program}),
        args);
  }
  // Standard output alone, for a JSON reader.
  std::string StandardOutput(const Strings& argv) {
    // exec in the shell discards standard error, so a JSON parser gets standard output alone. "$@"
    // keeps each argument whole, and the trailing "sh" fills $0.
    return testing::RunProgram(Join({"sh", "-c", "exec \"$@\" 2>/dev/null", "sh"}, argv)).output;
  }

  testing::TempDir home_, media_, out_, bin_;
  std::string source_;
};

TEST_F(ProgramsTest, CommandLinesGiveTheirStatusAndOutput) {
  const std::string convert = testing::ProgramDir() + "/clipray-convert";
  const std::string mmpeg = testing::ProgramDir() + "/mmpeg";
  const std::string window = testing::ProgramDir() + "/clipray";
  // A plain file where the output folder should be, and a path below that file, both make the
  // output-folder cases fail with Error 6.
  testing::WriteFile(out_ / "file", "a file where the output folder would go");
  struct Case {
    Strings argv;
    int exitCode;
    std::string said;                     // found in the output
    // Defaults to doing nothing, so most cases give only the command line, the status and the
    // text.
    std::function<void()> check = [] {};  // what must hold afterwards
  };
  const std::string error6 =
      "Error 6. Could not write the file to the output folder. Check permissions or disk space.";
  // Cases run in order and share out_, home_ and bin_/log. Here status 2 goes with rejected
  // options and 1 with a run that fails.
  const Case cases[] = {
      {Convert({"--help"}), 0, "Usage: clipray-convert [OPTIONS]"},
      {Convert({"-h"}), 0, "--output-folder DIR"},
      {Convert({"--version"}), 0, "clipray-convert 1.5\n"},
      {Convert({"swf-from-flv", "--help"}), 0, "Usage: clipray-convert swf-from-flv"},
      {Convert({"--inspect", "--help"}), 0, "--json"},
      {Convert({"--preview", "-h"}), 0, "--no-open"},
      {{mmpeg, "--help"}, 0, "Usage: mmpeg -i INPUT"},
      {{mmpeg, "-h"}, 0, "Usage: mmpeg -i INPUT"},
      {{mmpeg, "--version"}, 0, "mmpeg 1.5\nlibavformat "},
      {{mmpeg, "-version"}, 0, "mmpeg 1.5\n"},
      {Convert({"--quality=0", source_}), 2, "clipray-convert: --quality"},
      {Convert({"--format=avi", source_}), 2, "clipray-convert: --format"},
      {Convert({"--mono", "--stereo", source_}), 2, "excludes"},
      {Convert({"--format=swf", "--no-audio", "--output-folder=" + out_ / "swf", source_}), 0,
       "The file clip.swf has been successfully created.",
       [&] { EXPECT_TRUE(fs::is_regular_file(out_ / "swf/clip_avi_SWF/clip.swf")); }},
      {Convert({"--format", "flv", "--output-folder", out_ / "new/made/here", source_}), 0,
       "successfully created",
       [&] {
         // The output folder's missing parents must have been created.
         EXPECT_TRUE(fs::is_regular_file(out_ / "new/made/here/clip_avi_FLV/clip.flv"));
         // The folder used is the one registered with the Flash Player.
         const std::string trust = testing::ReadFile(
             home_ / ".macromedia/Flash_Player/#Security/FlashPlayerTrust/CLIPRAY.cfg");
         // The registered folder carries a trailing slash in the trust file.
         EXPECT_NE(trust.find(out_ / "new/made/here/"), std::string::npos) << trust;
       }},
      // Found before any encoder starts: the encoder's log stays empty.
      {Convert({"--output-folder", out_ / "file", source_}, bin_ / "fake/clipray-convert"), 1,
       error6, [&] { EXPECT_FALSE(fs::exists(bin_ / "log")); }},
      {Convert({"--output-folder", out_ / "file/below", source_}, bin_ / "fake/clipray-convert"), 1,
       error6, [&] { EXPECT_FALSE(fs::exists(bin_ / "log")); }},
      {Convert({"--output-folder", out_ / "none", source_, source_}, bin_ / "none/clipray-convert"),
       1, "Fatal error: Could not load the library. Please re-install this program.\n",
       [&] { EXPECT_TRUE(FilesUnder(out_ / "none").empty()); }},
      {Convert({"--output-folder", out_ / "broken", source_}, bin_ / "broken/clipray-convert"), 1,
       "Fatal error: Could not load the library. Please re-install this program.\n",
       [&] { EXPECT_TRUE(FilesUnder(out_ / "broken").empty()); }},
      {Convert({"--output-folder", out_ / "missing", media_ / "nothing.avi"}), 1, "",
       [&] { EXPECT_TRUE(FilesUnder(out_ / "missing").empty()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.argv));
    const testing::ProcessResult result = testing::RunProgram(c.argv);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    // An empty `said`, as in the last case, is found in any output, so that case checks only the
    // status and the empty folder.
    EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;
    c.check();
  }
  // After all the cases, whether they succeeded, failed or were rejected, nothing may remain in
  // the temporary folder.
  EXPECT_TRUE(FilesUnder(home_ / "tmp").empty());
}

// The terminal front loads the FFmpeg libraries only when it reads pictures
// itself: not for its help or version, nor for a conversion that the encoder
// does alone. The dynamic loader's notes of clipray-convert's own process are read.
TEST_F(ProgramsTest, TheFfmpegLibrariesAreLoadedOnlyWhenPicturesAreReadHere) {
  // Uncompressed BGR video, unlike source_'s MPEG-4, is the one case where the front is expected
  // to read pictures itself.
  const std::string raw = media_ / "raw.avi";
  testing::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1", "-c:v",
                      "rawvideo", "-pix_fmt", "bgr24"},
                     raw);
  const struct {
    Strings args;
    bool loaded;
  } cases[] = {
      {{"--version"}, false},
      {{"--help"}, false},
      {{"--format=flv", "--output-folder", out_ / "plain", source_}, false},
      {{"--format=flv", "--output-folder", out_ / "raw", raw}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    testing::TempDir notes;
    // LD_DEBUG=libs makes the glibc dynamic loader log library searches and loads. With
    // LD_DEBUG_OUTPUT it writes one file per process, named with the process id, so the encoder
    // started by the front gets its own file.
    const testing::ProcessResult result =
        testing::RunProgram(Join(Join(Env(), {"LD_DEBUG=libs", "LD_DEBUG_OUTPUT=" + notes / "ld"}),
                                 Join({testing::ProgramDir() + "/clipray-convert"}, c.args)));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::string front;
    // Only the file whose "initialize program" line names clipray-convert is kept, so libraries
    // loaded by the encoder's process do not count.
    for (const auto& entry : fs::directory_iterator(notes.path())) {
      const std::string text = testing::ReadFile(entry.path());
      if (text.find("initialize program: " + testing::ProgramDir() + "/clipray-convert") !=
          std::string::npos) {
        front = text;
      }
    }
    ASSERT_FALSE(front.empty());
    // A mention of libavcodec in that file is taken to mean the FFmpeg libraries were loaded.
    EXPECT_EQ(front.find("libavcodec") != std::string::npos, c.loaded);
  }
}

TEST_F(ProgramsTest, TheWindowProgramAnswersWithoutADisplay) {
  const std::string window = testing::ProgramDir() + "/clipray";
  if (!testing::Exists(window)) GTEST_SKIP() << "the window is not built";
  // With no display variable set, help and version must still succeed, so they cannot depend on
  // opening a window.
  const Strings env{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
  for (const char* option : {"--help", "-h"}) {
    const testing::ProcessResult help = testing::RunProgram(Join(env, {window, option}));
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_NE(help.output.find("[FILE...]"), std::string::npos) << help.output;
  }
  const testing::ProcessResult version = testing::RunProgram(Join(env, {window, "--version"}));
  EXPECT_EQ(version.exitCode, 0) << version.output;
  // Compared whole, so any extra line such as a platform warning fails the test.
  EXPECT_EQ(version.output, "clipray 1.5\n");
}

// Each output names the input itself: by the same path, through "..", through a symlink, or as a
// folder. Each run must end with status 1 and leave the FLV byte for byte as it was.
TEST_F(ProgramsTest, SwfFromFlvOntoItselfLeavesTheFlvAsItWas) {
  testing::MakeMedia(
      {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=10", "-t", "0.5", "-c:v", "flv1"},
      media_ / "in.flv");
  const std::string before = testing::ReadFile(media_ / "in.flv");
  fs::create_directory(media_ / "sub");
  // The link is made before the loop, so the symlink case finds an existing link.
  fs::create_symlink(media_ / "in.flv", media_ / "link.flv");
  for (const std::string& out :
       {media_ / "in.flv", media_ / "sub/../in.flv", media_ / "link.flv", media_ / "sub"}) {
    SCOPED_TRACE(out);
    const testing::ProcessResult result =
        testing::RunProgram(Convert({"swf-from-flv", media_ / "in.flv", out}));
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // Comparing with == keeps the binary contents out of the failure message.
    EXPECT_TRUE(testing::ReadFile(media_ / "in.flv") == before) << "the FLV was changed";
  }
}

TEST_F(ProgramsTest, NoOverwriteSkipsAndJsonSaysSo) {
  fs::create_directories(out_ / "clip_avi_FLV");
  // A file already sits at the exact path the FLV result would take, and its content "mine" must
  // survive.
  testing::WriteFile(out_ / "clip_avi_FLV/clip.flv", "mine");
  const Strings argv = Convert(
      {"--format", "flv", "--no-overwrite", "--json", "--output-folder", out_.path(), source_});
  const testing::ProcessResult result = testing::RunProgram(argv);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("skipped: " + out_ / "clip_avi_FLV/clip.flv" + " exists"),
            std::string::npos)
      << result.output;
  // The same command runs again for standard output alone. Because of --no-overwrite, the second
  // run skips the same file.
  const nlohmann::json json = nlohmann::json::parse(StandardOutput(argv));
  EXPECT_EQ(json["ending"], "skipped");
  // The message holds what the terminal said.
  const std::string message = json["message"];
  EXPECT_NE(message.find("skipped: " + out_ / "clip_avi_FLV/clip.flv" + " exists"),
            std::string::npos)
      << message;
  // The JSON message must also appear word for word in the combined terminal output of the first
  // run.
  EXPECT_NE(result.output.find(message), std::string::npos) << message << "\n" << result.output;
  // The folder is reported with a trailing slash even though nothing was written into it.
  EXPECT_EQ(json["folder"], out_ / "clip_avi_FLV/");
  EXPECT_EQ(testing::ReadFile(out_ / "clip_avi_FLV/clip.flv"), "mine");
}

TEST_F(ProgramsTest, JsonStaysValidForNamesThatAreNotUtf8) {
  // 0xE9 followed by '.' is not valid UTF-8, so the name cannot be copied into JSON byte for byte.
  const std::string odd = media_ / "caf\xE9.avi";
  fs::copy_file(source_, odd);
  const std::string output = StandardOutput(
      Convert({"--format", "flv", "--json", "--output-folder", out_.path(), odd, source_}));
  std::istringstream lines(output);
  int objects = 0;
  // Each line is one JSON object, one per file and then a summary, so two files give three lines.
  // `objects` counts every line, the summary included.
  for (std::string line; std::getline(lines, line); ++objects) {
    const nlohmann::json json = nlohmann::json::parse(line);  // throws on invalid UTF-8
    if (json.contains("summary")) {
      EXPECT_EQ(json["summary"]["converted"], 2) << line;
      continue;
    }
    EXPECT_EQ(json["ending"], "converted") << line;
    EXPECT_EQ(json["code"], 0);
    EXPECT_FALSE(json["output"].get<std::string>().empty());
  }
  EXPECT_EQ(objects, 3) << output;
}

// Whether the process has its own handler for SIGINT, as its status in /proc says.
bool CatchesInterrupt(pid_t process) {
  // SigCgt is a hexadecimal mask of the signals the process catches, with bit n-1 for signal n.
  // SIGINT is 2, so bit 1 is tested.
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) {
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1) & 1) != 0;
    }
  }
  // When no SigCgt line is read, for example because the file could not be opened, the process
  // counts as not catching.
  return false;
}

// Ctrl+C at several moments of a batch: inspection, sound, encoding. Each ends
// with the abort message and 130, no encoder left and nothing left behind.
TEST_F(ProgramsTest, CtrlCStopsTheWholeBatchAndLeavesNothing) {
  // Two 40-second 640x480 sources make the batch long enough to still be running at the later
  // delays, with the short source_ last.
  const std::string longer = media_ / "long.avi";
  testing::MakeMedia(
      {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=40", "-f", "lavfi", "-i",
       "sine=duration=40", "-c:v", "mpeg4", "-q:v", "3", "-c:a", "pcm_s16le"},
      longer);
  fs::copy_file(longer, media_ / "long2.avi");
  // The delays aim at different stages: inspection, sound and encoding.
  for (int delayMs : {300, 1000, 2500, 5000}) {
    SCOPED_TRACE(delayMs);
    const std::string out = out_ / ("stopped" + std::to_string(delayMs));
    const Strings argv =
        Convert({"--format", "flv", "--output-folder", out, longer, media_ / "long2.avi", source_});
    // Standard output and standard error share one pipe, so `said` keeps the messages in the order
    // a user would see them.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // fork and execvp are used instead of RunProgram because the test needs the child's pid to
    // poll its signal mask and to send SIGINT.
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(pipeFds[1], 1);
      ::dup2(pipeFds[1], 2);
      ::close(pipeFds[0]);
      // argv starts with env, so execvp runs env, which execs clipray-convert. The pid stays the
      // same, so the pid watched and signalled below becomes the front's.
      std::vector<char*> raw;
      for (const std::string& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
      raw.push_back(nullptr);
      ::execvp(raw[0], raw.data());
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The moments count from when the program catches Ctrl+C: on a loaded machine its start
    // alone can take longer than the first moment.
    int status = 0;
    bool endedFirst = false;
    // Waits up to 60 seconds, polling each millisecond, for the SIGINT handler to appear. If that
    // time runs out, the test carries on and the signal is sent anyway.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !endedFirst && !CatchesInterrupt(child) && std::chrono::steady_clock::now() < until;) {
      endedFirst = ::waitpid(child, &status, WNOHANG) == child;
      if (!endedFirst) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // On a fast machine the batch may be over before the later moments.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
         !endedFirst && std::chrono::steady_clock::now() < until;) {
      // Then waits delayMs longer. If the batch has already ended, no signal is sent and status
      // holds its exit.
      endedFirst = ::waitpid(child, &status, WNOHANG) == child;
      if (!endedFirst) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Unlike Ctrl+C in a terminal, which reaches the whole foreground process group, this reaches
    // only the front. Stopping the encoder is left to the front, and pgrep below checks that it
    // did.
    if (!endedFirst) ::kill(child, SIGINT);
    std::string said;
    char buffer[4096];
    // Reads until end of file, which comes only once every process holding the write end, encoder
    // included, has closed it. Draining the pipe before the blocking waitpid keeps a full pipe
    // from stalling the child.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    ::close(pipeFds[0]);
    if (!endedFirst) ::waitpid(child, &status, 0);
    // A death by signal fails here: the front must catch SIGINT and exit on its own.
    ASSERT_TRUE(WIFEXITED(status)) << said;
    if (endedFirst) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 130) << said;
      EXPECT_NE(said.find("File conversion has been aborted."), std::string::npos) << said;
    }
    // No run may report Error 24, whether it was interrupted or not.
    EXPECT_EQ(said.find("Error 24"), std::string::npos) << said;
    // Only the results said to be complete stay.
    for (const std::string& file : FilesUnder(out)) {
      // A file may stay in the output only if the output announced it as created, so a partial
      // result of the interrupted file must have been removed.
      EXPECT_NE(said.find("The file " + fs::path(file).filename().string() +
                          " has been successfully created."),
                std::string::npos)
          << file << "\n"
          << said;
    }
    EXPECT_TRUE(FilesUnder(home_ / "tmp").empty()) << said;
    // pgrep exits nonzero when no command line contains the temporary folder's path, which is
    // taken to mean no encoder is left.
    EXPECT_NE(testing::RunProgram({"pgrep", "-f", home_.path() + "/tmp"}).exitCode, 0);
  }
}

// A batch with --ruffle copy: each result folder holds the whole runtime beside
// its page, and the output folder takes the room of one runtime (du counts a
// file's hard links once).
TEST_F(ProgramsTest, RuffleCopiesOfABatchTakeTheRoomOfOne) {
  // Skipped when the build has no Ruffle runtime to copy.
  const std::string runtime = testing::ProgramDir() + "/Players/ruffle";
  if (!testing::Exists(runtime + "/ruffle.js")) GTEST_SKIP() << "Ruffle is not in the build";
  Strings args{"--ruffle", "copy", "--output-folder", out_.path()};
  for (const char* name : {"one", "two", "three"}) {
    fs::copy_file(source_, media_ / (std::string(name) + ".avi"));
    args.push_back(media_ / (std::string(name) + ".avi"));
  }
  // Three copies of one source under different names give three result folders, each of which must
  // hold its own ruffle folder.
  const testing::ProcessResult run = testing::RunProgram(Convert(args));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto kilobytes = [](const std::string& folder) {
    // du -sk prints the size in kilobytes before a tab, and stoll reads up to that tab.
    return std::stoll(testing::RunProgram({"du", "-sk", folder}).output);
  };
  const long long ruffle = kilobytes(runtime), results = kilobytes(out_.path());
  // Three separate copies would take about three times the runtime. For example, with a 10000 KB
  // runtime the limit is 11000 KB, so the copies must share storage as hard links, which du counts
  // once.
  EXPECT_LT(results, ruffle + ruffle / 10) << "Ruffle: " << ruffle << " KB";
  for (const char* name : {"one", "two", "three"}) {
    // No --format is given, yet the results go to _FLV_player folders, so FLV with a player page
    // is expected to be the default.
    const std::string folder = out_ / (std::string(name) + "_avi_FLV_player/");
    EXPECT_NE(testing::ReadFile(folder + name + ".html").find("src=\"ruffle/ruffle.js\""),
              std::string::npos);
    for (const auto& file : fs::directory_iterator(runtime)) {
      const std::string copy = folder + "ruffle/" + file.path().filename().string();
      // Every runtime file must sit beside every page with the same bytes. Comparing with == keeps
      // the contents out of the failure message.
      EXPECT_TRUE(testing::ReadFile(copy) == testing::ReadFile(file.path())) << copy;
    }
  }
}

}  // namespace
}  // namespace clipray
