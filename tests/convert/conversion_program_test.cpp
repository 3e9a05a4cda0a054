// The whole converter, with the real encoder, tried as a careless or hostile
// user would: inputs that cannot be read, outputs that cannot be written, and
// runs killed or interrupted at every stage. Whatever happens, the inputs stay
// as they were, a final name only ever holds a complete file, no encoder runs
// on, and the next run leaves the temporary folder clean.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every file under `folder` with its bytes, by path relative to the folder.
std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file()) {
      files[it->path().lexically_relative(folder).string()] = testing::ReadFile(it->path());
    }
  }
  return files;
}

// A file of /proc, which may vanish while it is read: empty then.
std::string ReadProcFile(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
  ::close(fd);
  return got < 0 ? std::string() : bytes;
}

// The command lines of the running processes whose arguments mention `marker`.
std::vector<std::vector<std::string>> ProcessesMentioning(const std::string& marker) {
  std::vector<std::vector<std::string>> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string cmdline = ReadProcFile(std::string("/proc/") + entry->d_name + "/cmdline");
    if (cmdline.find(marker) == std::string::npos) continue;
    std::vector<std::string> args;
    for (size_t start = 0; start < cmdline.size();) {
      size_t end = cmdline.find('\0', start);
      if (end == std::string::npos) end = cmdline.size();
      args.push_back(cmdline.substr(start, end - start));
      start = end + 1;
    }
    found.push_back(args);
  }
  ::closedir(proc);
  return found;
}

bool IsEncoder(const std::vector<std::string>& args) {
  return !args.empty() && fs::path(args[0]).filename() == "mmpeg";
}

bool Contains(const std::vector<std::string>& args, const std::string& arg) {
  return std::find(args.begin(), args.end(), arg) != args.end();
}

class ConversionProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::Exists(testing::ProgramDir() + "/mmpeg")) GTEST_SKIP() << "mmpeg is not built";
    fs::create_directory(home_ / "tmp");
    source_ = media_ / "clip.mp4";
    testing::MakeMedia(
        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=6", "-f", "lavfi", "-i",
         "sine=duration=6:sample_rate=44100", "-ac", "2", "-c:v", "mpeg4", "-c:a", "aac"},
        source_);
    sourceBytes_ = testing::ReadFile(source_);
  }

  std::vector<std::string> Command(const std::vector<std::string>& args,
                                   const std::string& output) {
    return Join({"env", "HOME=" + home_.path(), "XDG_CONFIG_HOME=" + home_.path() + "/config",
                 "TMPDIR=" + home_.path() + "/tmp", testing::ProgramDir() + "/clipray-convert",
                 "--output-folder", output},
                args);
  }

  // Starts a run in a process group of its own (as a terminal's foreground
  // job), its output into a file; returns its id.
  pid_t Start(const std::vector<std::string>& argv, const std::string& log) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int in = ::open("/dev/null", O_RDONLY);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::setpgid(pid, pid);
    return pid;
  }

  int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Waits until no encoder of this test's runs is left (they die with their
  // parent); true when none is.
  bool NoEncoderLeft() {
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
      bool any = false;
      // Every encoder command names the source or the temporary folder.
      for (const std::string& marker : {home_.path(), media_.path()}) {
        for (const auto& args : ProcessesMentioning(marker)) any = any || IsEncoder(args);
      }
      if (!any) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  std::vector<std::string> TemporaryFiles() {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Contents(home_ / "tmp")) names.push_back(name);
    return names;
  }

  testing::TempDir home_, media_, outputs_;
  std::string source_, sourceBytes_;
};

TEST_F(ConversionProgramTest, FilesThatCannotBeReadAreNamedWithTheirCause) {
  ASSERT_EQ(::mkfifo((media_ / "pipe.mp4").c_str(), 0600), 0);
  fs::create_directory(media_ / "folder.mp4");
  fs::create_symlink("loop.mp4", media_ / "loop.mp4");
  fs::create_symlink("pipe.mp4", media_ / "to-pipe.mp4");
  struct Case {
    std::string file, cause;
  };
  const Case cases[] = {{media_ / "missing.mp4", "No such file or directory"},
                        {media_ / "folder.mp4", "is a folder"},
                        {media_ / "pipe.mp4", "not a regular file"},
                        {media_ / "to-pipe.mp4", "not a regular file"},
                        {"/dev/zero", "not a regular file"},
                        {media_ / "loop.mp4", "Too many levels of symbolic links"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A run that blocked on a pipe would be ended by the bound and fail here.
    const testing::ProcessResult result = testing::RunProgram(
        Join({"timeout", "60"}, Command({"--json", "--format", "swf", c.file}, outputs_.path())));
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("Error 22: Could not open the video file (" + c.file + ": " +
                                 c.cause + ")"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("\"code\":22"), std::string::npos) << result.output;
  }
  // The encoder refuses such inputs by itself, before opening them.
  const testing::ProcessResult probe = testing::RunProgram(
      {"timeout", "60", testing::ProgramDir() + "/mmpeg", "-i", media_ / "pipe.mp4"});
  EXPECT_EQ(probe.exitCode, 1) << probe.output;
  EXPECT_NE(probe.output.find(media_ / "pipe.mp4: not a regular file"), std::string::npos)
      << probe.output;
  EXPECT_TRUE(fs::is_empty(outputs_.path()));
  EXPECT_TRUE(NoEncoderLeft());
}

TEST_F(ConversionProgramTest, TheEncoderNamesTheFileItCouldNotWrite) {
  // A full disk, as /dev/full plays it.
  fs::create_symlink("/dev/full", media_ / "full.wav");
  const testing::ProcessResult result = testing::RunProgram(
      {testing::ProgramDir() + "/mmpeg", "-y", "-i", source_, "-vn", media_ / "full.wav"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.output.find(media_ / "full.wav: writing wav: No space left on device"),
            std::string::npos)
      << result.output;
}

TEST_F(ConversionProgramTest, OutputsThatCannotBeWrittenAreNamed) {
  // The output's name is a folder; the source lies where its own output goes.
  fs::create_directories(outputs_ / "clip_mp4_FLV/clip.flv");
  const std::string inside = outputs_ / "clip_flv_FLV/clip.flv";
  fs::create_directories(outputs_ / "clip_flv_FLV");
  fs::copy_file(source_, inside);
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {{"--format", "flv", "--overwrite", source_},
       outputs_ / "clip_mp4_FLV/clip.flv: is a folder)"},
      {{"--format", "flv", "--overwrite", inside}, inside + ": the source is one of the outputs)"},
      {{"--format", "flv", "--output-folder", outputs_ / std::string(300, 'n'), source_},
       "File name too long)"},
  };
  for (const Case& c : cases) {
    const testing::ProcessResult result = testing::RunProgram(Command(c.args, outputs_.path()));
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("Error 6. "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(c.expected), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("successfully"), std::string::npos) << result.output;
  }
  EXPECT_EQ(testing::ReadFile(inside), sourceBytes_);
  EXPECT_TRUE(NoEncoderLeft());
}

TEST_F(ConversionProgramTest, TwoRunsIntoOneOutputDoNotBothSucceed) {
  // The second waits for the first's folder, then finds its output there.
  const pid_t first = Start(Command({"--format", "flv", source_}, outputs_.path()), home_ / "1");
  const pid_t second = Start(Command({"--format", "flv", source_}, outputs_.path()), home_ / "2");
  // One converts; the other's answer to the overwrite question is No (no
  // terminal), whatever exit status a skipped file gets.
  const int firstStatus = Wait(first), secondStatus = Wait(second);
  const std::string logs = testing::ReadFile(home_ / "1") + testing::ReadFile(home_ / "2");
  EXPECT_TRUE(firstStatus == 0 || secondStatus == 0) << logs;
  const size_t success = logs.find("successfully created");
  ASSERT_NE(success, std::string::npos) << logs;
  EXPECT_EQ(logs.find("successfully created", success + 1), std::string::npos) << logs;
  EXPECT_NE(logs.find("already exists"), std::string::npos) << logs;
  EXPECT_EQ(
      testing::RunProgram({"ffprobe", "-v", "error", outputs_ / "clip_mp4_FLV/clip.flv"}).exitCode,
      0);
}

TEST_F(ConversionProgramTest, TinyPicturesAndLongLinksAreNamedBeforeEncoding) {
  const std::string tiny = media_ / "tiny.avi";
  testing::MakeMedia({"-f", "lavfi", "-i", "color=size=2x2:rate=5:duration=1", "-vf", "scale=1:1",
                      "-pix_fmt", "bgr24", "-c:v", "rawvideo"},
                     tiny);
  struct Case {
    std::vector<std::string> args;
    std::string cause;
  };
  const Case cases[] = {
      {{"--format", "flv", "--size", "1x1", source_}, "is too small"},
      {{"--format", "flv", tiny}, "is too small"},
      {{"--format", "swf", "--link", "http://" + std::string(65536, 'x'), source_}, "is too long"},
  };
  for (const Case& c : cases) {
    const testing::ProcessResult result = testing::RunProgram(Command(c.args, outputs_.path()));
    EXPECT_EQ(result.exitCode, 1) << result.output.substr(0, 2000);
    EXPECT_NE(result.output.find(c.cause), std::string::npos) << result.output.substr(0, 2000);
  }
}

TEST_F(ConversionProgramTest, EveryFinalNameHoldsACompleteFileWhateverStopsTheRun) {
  // The reference: the same conversion, undisturbed.
  const std::vector<std::string> args{"--format",    "swf",  "--link", "http://example.org/",
                                      "--overwrite", source_};
  testing::TempDir reference;
  const testing::ProcessResult made = testing::RunProgram(Command(args, reference.path()));
  ASSERT_EQ(made.exitCode, 0) << made.output;
  const std::map<std::string, std::string> expected = Contents(reference.path());
  ASSERT_EQ(expected.size(), 2u);

  // The stage a run is in, read from the encoders it runs and the files it
  // makes: the moment the signal goes is that stage's start plus a delay.
  const std::string work = "clip_mp4_SWF";
  using Stage = std::function<bool(const std::string& output)>;
  auto encoderWith = [this](const std::string& arg) {
    return [this, arg](const std::string&) {
      for (const auto& running : ProcessesMentioning(home_.path())) {
        if (IsEncoder(running) && Contains(running, arg)) return true;
      }
      return false;
    };
  };
  // The SWF step takes a few milliseconds: its start is seen as the creation of
  // its hidden file in the result folder, which the kernel reports as it happens.
  int watch = -1;
  auto building = [&watch](const std::string&) {
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, 2) <= 0) return false;
    alignas(inotify_event) char events[4096];
    const ssize_t size = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < size;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      const std::string_view name = event->len ? event->name : "";
      if (name.starts_with(".clipray-") && !name.starts_with(".clipray-write-test-")) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return false;
  };
  // The movie is in place and the page not yet: too short a moment to be
  // caught every time.
  auto pages = [&](const std::string& output) {
    return testing::ReadFile(output + "/clip_mp4_SWF/clip.swf") ==
               expected.at("clip_mp4_SWF/clip.swf") &&
           testing::ReadFile(output + "/clip_mp4_SWF/clip.html") == "old clip_mp4_SWF/clip.html";
  };
  struct Moment {
    const char* stage;
    Stage reached;
    std::chrono::milliseconds delay;
    bool alwaysCaught = true;
  };
  const Moment moments[] = {
      {"inspection", encoderWith("-i"), 0ms},
      {"sound", encoderWith("-vn"), 0ms},
      {"sound", encoderWith("-vn"), 100ms},
      {"encoding", encoderWith("-qscale"), 50ms},
      {"encoding", encoderWith("-qscale"), 400ms},
      {"SWF building", building, 0ms},
      {"SWF building", building, 20ms},
      {"pages", pages, 0ms, false},
  };
  for (int signal : {SIGKILL, SIGINT}) {
    for (const Moment& moment : moments) {
      SCOPED_TRACE(std::string(moment.stage) + " +" + std::to_string(moment.delay.count()) +
                   " ms, signal " + std::to_string(signal));
      testing::TempDir output;
      // An earlier conversion's outputs, which must stay whole until replaced.
      fs::create_directory(output / work);
      std::map<std::string, std::string> old;
      for (const auto& [name, bytes] : expected) {
        old[name] = "old " + name;
        testing::WriteFile(output / name, old[name]);
      }
      watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      ASSERT_GE(::inotify_add_watch(watch, (output / work).c_str(), IN_CREATE), 0);
      const pid_t run = Start(Command(args, output.path()), home_ / "log.txt");
      const auto deadline = Clock::now() + 60s;
      bool reached = false, ended = false;
      int status = 0;
      while (Clock::now() < deadline && !reached && !ended) {
        reached = moment.reached(output.path());
        int raw;
        ended = !reached && ::waitpid(run, &raw, WNOHANG) == run;
        if (ended) status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        if (!reached && !ended) std::this_thread::sleep_for(2ms);
      }
      if (!ended) {
        std::this_thread::sleep_for(moment.delay);
        // SIGKILL reaches the converter alone; Ctrl+C reaches the whole job.
        if (signal == SIGKILL) ::kill(run, SIGKILL);
        if (signal == SIGINT) ::kill(-run, SIGINT);
        status = Wait(run);
      }
      ::close(watch);
      const std::string log = testing::ReadFile(home_ / "log.txt");
      if (moment.alwaysCaught) {
        EXPECT_TRUE(reached) << "the run ended before the moment came:\n" << log;
      }

      EXPECT_EQ(testing::ReadFile(source_), sourceBytes_);
      EXPECT_TRUE(NoEncoderLeft());
      const std::map<std::string, std::string> left = Contents(output.path());
      bool replaced = true;
      for (const auto& [name, bytes] : left) {
        if (fs::path(name).filename().string().starts_with(".clipray-")) continue;
        ASSERT_TRUE(expected.count(name)) << name;
        EXPECT_TRUE(bytes == old[name] || bytes == expected.at(name)) << name << " is incomplete";
        replaced = replaced && bytes == expected.at(name);
      }
      if (status == 0) {
        EXPECT_TRUE(replaced) << log;  // the run was over before the signal came
      } else if (signal == SIGKILL) {
        EXPECT_EQ(status, 128 + SIGKILL) << log;
      } else {
        // A stop that comes after the movie was reported made leaves that movie whole.
        if (log.find("successfully") != std::string::npos) {
          EXPECT_EQ(left.at("clip_mp4_SWF/clip.swf"), expected.at("clip_mp4_SWF/clip.swf")) << log;
        }
        EXPECT_TRUE(status == 130 || status == 1) << status << "\n" << log;
      }

      // The next run cleans up after the killed one and replaces every output.
      const testing::ProcessResult again = testing::RunProgram(Command(args, output.path()));
      EXPECT_EQ(again.exitCode, 0) << again.output;
      EXPECT_EQ(Contents(output.path()), expected);
      EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
      EXPECT_TRUE(NoEncoderLeft());
    }
  }
}

// Another user of the machine plants files, links to the victim's private
// files and named pipes under every name that the temporary files of the
// next runs could have in the shared temporary folder. Nothing planted is ever
// taken: no run hangs, and no planted or private byte reaches a result.
TEST_F(ConversionProgramTest, FilesPlantedByAnotherUserInTheTemporaryFolderAreNeverTaken) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs the superuser";
  const std::string shared = home_ / "tmp";
  ::chmod(home_.path().c_str(), 0755);
  ::chmod(media_.path().c_str(), 0755);
  ::chmod(shared.c_str(), 01777);
  const std::string secret = home_ / "secret.txt";
  testing::WriteFile(secret, "VICTIM-PRIVATE-BYTES");
  ::chmod(secret.c_str(), 0600);
  const std::string marker = "PLANTED-BY-ANOTHER-USER";
  testing::MakeMedia({"-f", "lavfi", "-i", "color=red:size=32x32:rate=5:duration=1", "-c:v", "flv1",
                      "-metadata", "comment=" + marker},
                     media_ / "planted.flv");
  testing::MakeMedia(
      {"-f", "lavfi", "-i", "sine=frequency=300:duration=6", "-metadata", "comment=" + marker},
      media_ / "planted.wav");
  const std::string plantedFlv = testing::ReadFile(media_ / "planted.flv");
  const std::string plantedWav = testing::ReadFile(media_ / "planted.wav");
  const std::string plantedSwf = std::string("FWS\x06\x0f\0\0\0", 8) + marker;

  const long last = std::stol(testing::ReadFile("/proc/sys/kernel/ns_last_pid"));
  ASSERT_TRUE(testing::RunAsAnotherUser([&] {
    for (long pid = last; pid < last + 1500; ++pid) {
      for (const std::string& id :
           {std::to_string(pid), std::to_string(pid) + "-1", std::to_string(pid) + "-2"}) {
        const std::string base = shared + "/" + id + "_001";
        if (pid % 2) {
          ::mkfifo((base + ".wav").c_str(), 0666);
          if (::symlink(secret.c_str(), (base + ".flv").c_str()) != 0) return false;
        } else {
          testing::WriteFile(base + ".wav", plantedWav);
          testing::WriteFile(base + ".flv", plantedFlv);
        }
        testing::WriteFile(base + ".swf", plantedSwf);
        testing::WriteFile(base + ".avi", "RIFF" + marker);
        ::chmod((base + ".flv").c_str(), 0666);
      }
    }
    // The folder of this user's previews, taken first.
    return ::mkdir((shared + "/clipray-0").c_str(), 0777) == 0;
  }));

  struct Case {
    std::vector<std::string> options;
    std::string folder;
  };
  const Case cases[] = {
      {{"--format", "flv-player"}, "clip_mp4_FLV_player"},
      {{"--format", "flv"}, "clip_mp4_FLV"},
      {{"--format", "swf"}, "clip_mp4_SWF"},
      {{"--format", "swf", "--link", "http://example.org/"}, "clip_mp4_SWF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string output = outputs_ / c.folder;
    const pid_t run =
        Start(Command(Join(Join(c.options, {"--size", "160x120"}), {source_}), outputs_.path()),
              home_ / "log.txt");
    ASSERT_LT(run, last + 1500) << "the run's names were not among those planted";
    int status = -1;
    for (auto deadline = Clock::now() + 120s; Clock::now() < deadline;) {
      int raw = 0;
      if (::waitpid(run, &raw, WNOHANG) == run) {
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    if (status < 0) {
      ::kill(-run, SIGKILL);
      Wait(run);
      FAIL() << "the run hung:\n" << testing::ReadFile(home_ / "log.txt");
    }
    EXPECT_EQ(status, 0) << testing::ReadFile(home_ / "log.txt");
    const auto results = Contents(output);
    EXPECT_FALSE(results.empty());
    for (const auto& [name, bytes] : results) {
      EXPECT_EQ(bytes.find(marker), std::string::npos) << name;
      EXPECT_EQ(bytes.find("VICTIM-PRIVATE-BYTES"), std::string::npos) << name;
      EXPECT_NE(bytes, plantedFlv) << name;
    }
    fs::remove_all(output);
  }
  // What the other user planted is theirs: left alone.
  EXPECT_EQ(testing::ReadFile(shared + "/" + std::to_string(last) + "-1_001.swf"), plantedSwf);
  EXPECT_EQ(testing::ReadFile(secret), "VICTIM-PRIVATE-BYTES");
}

}  // namespace
}  // namespace clipray
