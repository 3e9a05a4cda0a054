// The real program on a real (virtual) X display: the window appears with its
// caption. Xvfb stands in for a desktop; xwininfo lists the windows it shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

// Declared so the constructor can copy the test's own environment into the started program's.
extern char** environ;

namespace clipray {
namespace {

namespace fs = std::filesystem;

// A started program, stopped and reaped when the test is over.
class Started {
 public:
  // The argument and environment arrays hold pointers into the string vectors, so those vectors
  // must stay alive until posix_spawnp returns. The extra variables are appended after every
  // inherited entry.
  Started(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> args, env;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    for (const std::string& value : environment) env.push_back(const_cast<char*>(value.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The started program reads from /dev/null and its output is thrown away, so nothing it prints
    // reaches the test log.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawnp searches PATH for args[0]. On failure pid_ becomes -1, and both the destructor
    // and Running then treat the program as never started.
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // The destructor sends SIGTERM and then waits without a time limit. The process is therefore
  // gone before temporary directories declared earlier in a test are removed, because those are
  // destroyed after this object.
  ~Started() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status;
    ::waitpid(pid_, &status, 0);
  }
  // waitpid with WNOHANG returns 0 only while the child is still alive. Once it has ended, this
  // call reaps it and returns false.
  bool Running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  void Signal(int signal) const { ::kill(pid_, signal); }
  // The exit code once the program ended by itself within `limit`, else -1.
  int ExitCodeWithin(std::chrono::milliseconds limit) {
    // Polls every 20 ms. A reaped program sets pid_ to -1, so the destructor does nothing for it.
    // An end by signal reports 128. An unstarted program, or one still running at the limit, gives
    // -1.
    const auto start = std::chrono::steady_clock::now();
    while (pid_ > 0 && std::chrono::steady_clock::now() - start < limit) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

bool Installed(const std::string& program) {
  // `command -v` exits with 0 only when the shell finds the name on PATH.
  return testing::RunProgram({"sh", "-c", "command -v " + program}).exitCode == 0;
}

TEST(RunProgramTest, TheWindowAppearsWithItsCaptionOnAnXDisplay) {
  if (!Installed("Xvfb") || !Installed("xwininfo")) GTEST_SKIP() << "Xvfb or xwininfo missing";
  const std::string program = testing::ProgramDir() + "/clipray";
  ASSERT_TRUE(fs::exists(program));
  testing::TempDir home;
  // A display number of our own, so that tests running side by side never meet.
  const std::string number = std::to_string(100 + ::getpid() % 800);
  const std::string display = ":" + number;
  // One 1280x1024 screen at 24 bits with no TCP listener. Xvfb is ready once its Unix socket
  // appears, polled for up to 300 × 20 ms = 6 s.
  Started server({"Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {});
  const std::string socket = "/tmp/.X11-unix/X" + number;
  for (int i = 0; i < 300 && !fs::exists(socket); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(fs::exists(socket)) << "Xvfb did not start";

  const auto start = std::chrono::steady_clock::now();
  // Home, config and runtime folders all point into the temporary directory, so settings, lock and
  // socket never touch the user's own. xcb makes Qt draw on the Xvfb display.
  Started window({program}, {"DISPLAY=" + display, "HOME=" + home.path(),
                             "XDG_CONFIG_HOME=" + home.path() + "/config",
                             "XDG_RUNTIME_DIR=" + home.path(), "QT_QPA_PLATFORM=xcb"});
  std::string windows;
  bool shown = false;
  // The window tree is polled every 50 ms for up to 30 s. xwininfo prints window names in double
  // quotes, so the caption is matched with them.
  while (!shown && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    windows = testing::RunProgram({"xwininfo", "-display", display, "-root", "-tree"}).output;
    shown = windows.find("\"CLIPRAY Converter v.1.5\"") != std::string::npos;
  }
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  ASSERT_TRUE(shown) << windows;
  EXPECT_TRUE(window.Running());
  // The time taken is only reported, not checked.
  std::cout << "window shown after " << waited.count() << " ms" << std::endl;
}

TEST(RunProgramTest, ASecondCopyIsRefusedWhileOneRunsButAStaleLockStopsNobody) {
  const std::string program = testing::ProgramDir() + "/clipray";
  testing::TempDir home;
  const std::vector<std::string> environment = {
      "HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path() + "/config",
      "XDG_RUNTIME_DIR=" + home.path(), "QT_QPA_PLATFORM=offscreen"};
  // The lock file lives in the runtime folder, which here is the temporary home.
  const std::string lock = home / "CLIPRAY.lock";
  {
    // A running copy holds the lock: the second start ends at once.
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    Started second({program}, environment);
    // Exit code 0 within 20 s shows the second copy ends normally while the lock is taken.
    EXPECT_EQ(second.ExitCodeWithin(std::chrono::seconds(20)), 0);
    ::close(fd);
  }
  // The file a crashed copy left behind holds nothing: the program starts and
  // then holds the lock itself.
  ASSERT_TRUE(fs::exists(lock));
  Started first({program}, environment);
  // While the program holds its lock exclusively, a non-blocking shared flock fails. When the
  // attempt succeeds, the lock is dropped at once so the program can still take it. This runs for
  // up to 500 × 20 ms = 10 s, stopping early if the program ends.
  const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  bool taken = false;
  for (int i = 0; i < 500 && !taken && first.Running(); ++i) {
    taken = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    if (!taken) ::flock(fd, LOCK_UN);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(fd);
  EXPECT_TRUE(taken);
  EXPECT_TRUE(first.Running());
  // With the lock now held by the first copy, a second start must end with 0 and leave the first
  // running.
  Started second({program}, environment);
  EXPECT_EQ(second.ExitCodeWithin(std::chrono::seconds(20)), 0);
  EXPECT_TRUE(first.Running());
}

TEST(RunProgramTest, WithoutADisplayItSaysSoInOneLineAndEndsWith1) {
  testing::TempDir home;
  // env -u removes every display variable, so the program cannot find a display.
  const testing::ProcessResult run =
      testing::RunProgram({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                           "HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path() + "/config",
                           "XDG_RUNTIME_DIR=" + home.path(), testing::ProgramDir() + "/clipray"});
  EXPECT_EQ(run.exitCode, 1);
  // The message must be exactly this single line, with a trailing newline.
  EXPECT_EQ(run.output,
            "clipray: no display found (DISPLAY/WAYLAND_DISPLAY not set); use clipray-convert in "
            "a terminal\n");
}

TEST(RunProgramTest, ASecondCopyHandsItsFilesToTheFirstAndEndsAtOnce) {
  const std::string program = testing::ProgramDir() + "/clipray";
  testing::TempDir home;
  ::chmod(home.path().c_str(), 0700);
  // Only a file to hand over is needed here, so four bytes do.
  testing::WriteFile(home / "clip.avi", "RIFF");
  const std::vector<std::string> environment = {
      "HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path() + "/config",
      "XDG_RUNTIME_DIR=" + home.path(), "QT_QPA_PLATFORM=offscreen"};
  Started first({program}, environment);
  // The socket in the runtime folder marks a first copy that is listening. It is polled for up to
  // 10 s.
  for (int i = 0; i < 500 && !fs::exists(home / "clipray.socket"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(home / "clipray.socket"));
  // Run through env so the variables apply to the second copy, which gets the clip's path as its
  // argument.
  std::vector<std::string> command = {"env"};
  command.insert(command.end(), environment.begin(), environment.end());
  command.insert(command.end(), {program, home / "clip.avi"});
  const testing::ProcessResult second = testing::RunProgram(command);
  EXPECT_EQ(second.exitCode, 0);
  // Taken: the second copy says nothing of a copy that did not answer.
  EXPECT_EQ(second.output, "");
  EXPECT_TRUE(first.Running());
}

// The window serves previews: a browser that drops a download raises SIGPIPE
// in it, which must end that connection only, never the window.
TEST(RunProgramTest, TheWindowOutlivesSigpipe) {
  const std::string program = testing::ProgramDir() + "/clipray";
  testing::TempDir home;
  Started window({program}, {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path() + "/config",
                             "XDG_RUNTIME_DIR=" + home.path(), "QT_QPA_PLATFORM=offscreen"});
  // Started once it holds its lock.
  const int fd = ::open((home / "CLIPRAY.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  bool started = false;
  for (int i = 0; i < 500 && !started && window.Running(); ++i) {
    started = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    if (!started) ::flock(fd, LOCK_UN);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(fd);
  ASSERT_TRUE(started);
  // SIGPIPE's default action ends the process. A result of -1 means it had not ended after 2 s.
  window.Signal(SIGPIPE);
  EXPECT_EQ(window.ExitCodeWithin(std::chrono::seconds(2)), -1) << "ended by SIGPIPE";
  EXPECT_TRUE(window.Running());
}

TEST(RunProgramTest, InstallingPutsProgramsInBinAndTheirDataInShare) {
  testing::TempDir prefix;
  // Installs the build tree, named by the CLIPRAY_CMAKE and CLIPRAY_BUILD_DIR macros, into an
  // empty prefix.
  const testing::ProcessResult installed = testing::RunProgram(
      {CLIPRAY_CMAKE, "--install", CLIPRAY_BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(installed.exitCode, 0) << installed.output;
  for (const char* file :
       {"bin/clipray", "bin/clipray-convert", "lib/clipray/mmpeg",
        "lib/clipray/plugins/clipray-ffmpeg.so", "share/clipray/help/index.html",
        "share/clipray/Languages/CLIPRAY_Ger.txt", "share/clipray/Players/player.swf",
        "share/clipray/Players/ruffle/ruffle.js", "share/applications/clipray.desktop",
        "share/icons/hicolor/scalable/apps/clipray.svg",
        "share/metainfo/org.example.clipray.metainfo.xml",
        "share/bash-completion/completions/clipray-convert", "share/man/man1/clipray.1.gz",
        "share/man/man1/clipray-convert.1.gz", "share/man/man1/mmpeg.1.gz",
        "share/doc/clipray/copyright"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  }
  // The encoder is a private helper, out of the PATH.
  EXPECT_FALSE(fs::exists(prefix / "bin/mmpeg"));
  const std::string entry = testing::ReadFile(prefix / "share/applications/clipray.desktop");
  // The newline before each key makes it match only at the start of a line. Exec and Icon must
  // also end there, while MimeType only has to begin with video/.
  EXPECT_NE(entry.find("\nExec=clipray %F\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=clipray\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=video/"), std::string::npos) << entry;
  // Installed, the programs find their data in share/clipray: the terminal
  // front speaks German from the installed language file.
  testing::TempDir home;
  fs::create_directories(home / "config/Tervasto");
  // The settings file goes where the program looks under XDG_CONFIG_HOME, with Language under the
  // [1.5] group.
  testing::WriteFile(home / "config/Tervasto/CLIPRAY.conf", "[1.5]\nLanguage=7\n");
  testing::WriteFile(home / "file", "a file where the output folder would go");
  // The lambda runs the installed clipray-convert, not the build tree's copy, with the temporary
  // home and config folder.
  auto convert = [&](std::vector<std::string> args) {
    args.insert(args.begin(),
                {"env", "HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path() + "/config",
                 prefix.path() + "/bin/clipray-convert"});
    return testing::RunProgram(args);
  };
  // A regular file given as the output folder makes the run fail with 1 and a message containing
  // "Fehler 6.".
  const testing::ProcessResult run = convert({"--output-folder", home / "file", "clip.avi"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("Fehler 6."), std::string::npos) << run.output;
  // And it finds its encoder in lib/clipray: a clip becomes an FLV.
  testing::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1"},
                     home / "clip.avi");
  const testing::ProcessResult converted =
      convert({"--format", "flv", "--output-folder", home / "out", home / "clip.avi"});
  EXPECT_EQ(converted.exitCode, 0) << converted.output;
  // Output goes to <folder>/<name>_<extension>_FLV/<name>.flv. For example, clip.avi becomes
  // out/clip_avi_FLV/clip.flv.
  EXPECT_TRUE(fs::is_regular_file(home / "out/clip_avi_FLV/clip.flv")) << converted.output;
  // And its FFmpeg plugin there too: an uncompressed AVI's frames are read by
  // the program itself.
  testing::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1", "-c:v",
                      "rawvideo", "-pix_fmt", "bgr24"},
                     home / "raw.avi");
  const testing::ProcessResult rewritten =
      convert({"--format", "flv", "--output-folder", home / "out", home / "raw.avi"});
  EXPECT_EQ(rewritten.exitCode, 0) << rewritten.output;
  EXPECT_TRUE(fs::is_regular_file(home / "out/raw_avi_FLV/raw.flv")) << rewritten.output;
}

TEST(RunProgramTest, ThePackagesHoldWhatADebianSystemExpects) {
  for (const char* tool : {"/usr/bin/dpkg-deb", "/usr/bin/dpkg-shlibdeps"}) {
    if (!fs::exists(tool)) GTEST_SKIP() << tool << " is missing";
  }
  testing::TempDir packages;
  // cpack is looked for in the same folder as the cmake binary.
  const std::string cpack = fs::path(CLIPRAY_CMAKE).parent_path() / "cpack";
  // The paths reach the shell as $0, $1 and $2, so spaces in them need no quoting. cpack runs from
  // the build folder, where it reads its configuration, and -B puts the packages in the temporary
  // folder.
  const testing::ProcessResult made =
      testing::RunProgram({"sh", "-c", "cd \"$0\" && exec \"$1\" -B \"$2\"", CLIPRAY_BUILD_DIR,
                           cpack, packages.path()});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // The window; the terminal front with the encoder and no Qt, for servers and
  // worker images; and what both share, the same on every architecture.
  struct Package {
    // `fields` are substrings of `dpkg-deb -I` output, `files` are whole lines of `dpkg-deb -c`
    // output, `programs` are paths given to hardening-check, and `absent` must not occur in the
    // control info.
    std::string file;
    std::vector<std::string> fields, files, programs;
    std::string absent;
  };
  const std::vector<Package> expected = {
      {"clipray_1.5-1_amd64.deb",
       {"Package: clipray", "Recommends: qt6-translations-l10n", "Section: video",
        "Depends: clipray-cli (= 1.5-1), clipray-data (= 1.5-1), xdg-utils, ", "libqt6widgets6"},
       {"./usr/bin/clipray", "./usr/share/man/man1/clipray.1.gz",
        "./usr/share/doc/clipray/copyright",
        "./usr/share/metainfo/org.example.clipray.metainfo.xml",
        "./usr/share/applications/clipray.desktop"},
       {"usr/bin/clipray"},
       "./usr/lib/"},
      {"clipray-cli_1.5-1_amd64.deb",
       {"Package: clipray-cli", "Depends: clipray-data (= 1.5-1), ", "libavcodec",
        "Recommends: xdg-utils"},
       {"./usr/bin/clipray-convert", "./usr/lib/clipray/mmpeg",
        "./usr/lib/clipray/plugins/clipray-ffmpeg.so", "./usr/share/man/man1/clipray-convert.1.gz",
        "./usr/share/man/man1/mmpeg.1.gz",
        "./usr/share/bash-completion/completions/clipray-convert",
        "./usr/share/doc/clipray-cli/copyright"},
       {"usr/bin/clipray-convert", "usr/lib/clipray/mmpeg"},
       "libqt6"},
      {"clipray-data_1.5-1_all.deb",
       {"Package: clipray-data", "Architecture: all"},
       {"./usr/share/clipray/Players/ruffle/ruffle.js", "./usr/share/clipray/Players/player.swf",
        "./usr/share/clipray/Languages/CLIPRAY_Ger.txt", "./usr/share/clipray/help/index.html",
        "./usr/share/doc/clipray-data/copyright"},
       {},
       "Depends:"},
  };
  // The flags decide below whether hardening-check should also require control-flow protection.
  const std::string flags = testing::RunProgram({"env", "DEB_BUILD_MAINT_OPTIONS=hardening=+all",
                                                 "dpkg-buildflags", "--get", "CXXFLAGS"})
                                .output;
  std::vector<std::string> debs;
  for (const Package& package : expected) {
    const std::string deb = packages / package.file;
    ASSERT_TRUE(fs::is_regular_file(deb)) << made.output;
    debs.push_back(deb);
    const std::string info = testing::RunProgram({"dpkg-deb", "-I", deb}).output;
    for (const std::string& field : package.fields) {
      EXPECT_NE(info.find(field), std::string::npos) << field << "\n" << info;
    }
    EXPECT_EQ(info.find(package.absent), std::string::npos) << package.absent << "\n" << info;
    const std::string contents = testing::RunProgram({"dpkg-deb", "-c", deb}).output;
    for (const std::string& file : package.files) {
      // The appended newline requires the path to end its line, so a longer path sharing the same
      // start does not match.
      EXPECT_NE(contents.find(file + "\n"), std::string::npos) << file;
    }
    // No package may place the encoder in /usr/bin.
    EXPECT_EQ(contents.find("./usr/bin/mmpeg"), std::string::npos) << package.file;
    // Built as Debian builds its own programs: stack protector, _FORTIFY_SOURCE,
    // RELRO with BIND_NOW, position independent; control-flow protection too where
    // this Debian's flags have it.
    if (!fs::exists("/usr/bin/hardening-check")) continue;
    testing::TempDir unpacked;
    ASSERT_EQ(testing::RunProgram({"dpkg-deb", "-x", deb, unpacked.path()}).exitCode, 0);
    for (const std::string& program : package.programs) {
      std::vector<std::string> argv{"hardening-check"};
      if (flags.find("-fcf-protection") == std::string::npos) argv.push_back("--nocfprotection");
      argv.push_back(unpacked / program);
      const testing::ProcessResult check = testing::RunProgram(argv);
      EXPECT_EQ(check.exitCode, 0) << check.output;
    }
  }
  // No error and no warning but the one every first upload gets.
  if (fs::exists("/usr/bin/lintian")) {
    std::vector<std::string> argv{"lintian"};
    argv.insert(argv.end(), debs.begin(), debs.end());
    std::istringstream said(testing::RunProgram(argv).output);
    for (std::string line; std::getline(said, line);) {
      // rfind with position 0 tests for a prefix, so only lines starting with "E: " or "W: " are
      // checked. Each of these must be the initial-upload tag.
      if (line.rfind("E: ", 0) != 0 && line.rfind("W: ", 0) != 0) continue;
      EXPECT_NE(line.find(" initial-upload-closes-no-bugs "), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace clipray
