// Batches of clipray-convert as users and job engines run them: every source
// gets its own complete result (byte for byte the one a conversion of that
// file alone makes), the JSON lines and the exit status say what happened,
// and no stop leaves a temporary file or an empty folder behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// How a run is stopped once its encoder has started writing.
enum class Stop { kNone, kTerm, kHangup, kEscape };

struct Outcome {
  int status = -1;
  std::string out, err;
  std::vector<nlohmann::json> lines;  // standard output's JSON lines
};

// Reads every descriptor of `fds` until all of them end, calling `poke` after
// each wait until it returns true.
void Drain(std::vector<std::pair<int, std::string*>> fds, const std::function<bool()>& poke) {
  // Once a poke returns true it is never called again, so each stop is sent at most once; a poke
  // that returns false, such as a failed kill, is tried again after the next wait.
  bool poked = false;
  while (!fds.empty()) {
    std::vector<pollfd> polled;
    for (const auto& [fd, text] : fds) polled.push_back({fd, POLLIN, 0});
    ::poll(polled.data(), polled.size(), 50);
    // Walking backwards lets an erase at `i` leave the lower indices unvisited and still aligned
    // with `polled`, which was built from `fds` in the same order.
    for (size_t i = polled.size(); i-- > 0;) {
      // A hang-up or error without data still counts, so that the read below can see the end and
      // drop the descriptor.
      if (!(polled[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      // A result of 0 at end of stream, or of -1 on error, both close and drop the descriptor; the
      // loop ends only when every stream has been dropped this way.
      const ssize_t got = ::read(fds[i].first, buffer, sizeof buffer);
      if (got > 0) {
        fds[i].second->append(buffer, got);
      } else {
        ::close(fds[i].first);
        fds.erase(fds.begin() + i);
      }
    }
    if (!poked && poke) poked = poke();
  }
}

class BatchProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every run needs mmpeg beside the program, so without it the whole fixture is skipped rather
    // than failed.
    if (!testing::Exists(testing::ProgramDir() + "/mmpeg")) GTEST_SKIP() << "mmpeg is not built";
    // TemporaryFiles and TemporaryMovieStarted scan this folder, so it must exist before any run.
    fs::create_directory(home_ / "tmp");
  }

  // A short clip whose picture size tells it from the others.
  std::string Clip(const std::string& name, int width) {
    const std::string path = media_ / name;
    fs::create_directories(fs::path(path).parent_path());
    // The width comes from the caller and the height is fixed at 120, so each clip differs in
    // picture size. 0.4 s at 25 frames per second gives 10 frames; for example,
    // Clip("d2/clip.avi", 176) makes a 176x120 clip.
    testing::MakeMedia(
        {"-f", "lavfi", "-i", "testsrc=size=" + std::to_string(width) + "x120:rate=25:duration=0.4",
         "-c:v", "mpeg4"},
        path);
    return path;
  }

  // Job engines' indexes reach the program only through `environment`.
  Strings Command(const Strings& args, const Strings& environment = {}) {
    // The isolated entries come first and the caller's NAME=VALUE extras follow them, so both
    // precede the program path and its arguments.
    Strings argv = testing::IsolatedEnvironment(home_.path());
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.push_back(testing::ProgramDir() + "/clipray-convert");
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }

  // Runs clipray-convert in `media_` with `input` on its standard input; a
  // stop is sent once the encoder writes its temporary movie. Escape goes
  // through a pseudo-terminal, which then carries every stream.
  Outcome Run(const Strings& args, const std::string& input = "", Stop stop = Stop::kNone,
              const Strings& environment = {}) {
    const Strings argv = Command(args, environment);
    std::vector<char*> raw;
    // The pointers point into `argv`'s strings, so `argv` must outlive execvp; the null pointer
    // pushed next ends the list as execvp requires.
    for (const std::string& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
    raw.push_back(nullptr);
    Outcome outcome;
    // `terminal` stays -1 unless a pseudo-terminal is opened; the pipes are used only when there
    // is none.
    int inPipe[2], outPipe[2], errPipe[2], terminal = -1;
    pid_t child;
    if (stop == Stop::kEscape) {
      // The child gets the pseudo-terminal as its standard input, output and error, so for Escape
      // all of its text lands in outcome.out and outcome.err stays empty.
      child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    } else {
      // If any pipe cannot be made, the outcome keeps status -1 and no child is started.
      if (::pipe(inPipe) || ::pipe(outPipe) || ::pipe(errPipe)) return outcome;
      child = ::fork();
    }
    if (child == 0) {
      if (stop != Stop::kEscape) {
        ::dup2(inPipe[0], 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        // The child keeps only descriptors 0, 1 and 2. Its copy of the input pipe's write end
        // would otherwise keep standard input from ever ending.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
          ::close(fd);
      }
      // Relative sources such as "d1/clip.avi" resolve against media_. Exit status 126 marks a
      // failed chdir and 127 a failed exec, so these tell a start failure from the program's own
      // statuses.
      if (::chdir(media_.path().c_str()) != 0) ::_exit(126);
      ::execvp(raw[0], raw.data());
      ::_exit(127);
    }
    auto poke = [&]() -> bool {
      // With no stop there is nothing to wait for, so the poke reports done at once.
      if (stop == Stop::kNone) return true;
      // The stop waits until an .flv file appears at any depth under home_/tmp, that is, until the
      // encoder has started its temporary movie.
      if (!TemporaryMovieStarted()) return false;
      // The pause lets the encoder get partway into writing before the stop arrives.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (stop == Stop::kEscape) {
        // The escape byte reaches the program as if typed at its terminal.
        return ::write(terminal, "\x1b", 1) == 1;
      }
      return ::kill(child, stop == Stop::kTerm ? SIGTERM : SIGHUP) == 0;
    };
    if (stop == Stop::kEscape) {
      Drain({{terminal, &outcome.out}}, poke);
    } else {
      ::close(inPipe[0]);
      ::close(outPipe[1]);
      ::close(errPipe[1]);
      // All of the input is written before draining, and closing the write end right after gives
      // the child end-of-file. A failed write returns the outcome with status -1.
      if (!input.empty() && ::write(inPipe[1], input.data(), input.size()) < 0) return outcome;
      ::close(inPipe[1]);
      Drain({{outPipe[0], &outcome.out}, {errPipe[0], &outcome.err}}, poke);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A killed child gets 128 plus its signal number, like a shell reports it. For example,
    // SIGTERM (15) gives 143 and SIGHUP (1) gives 129; the Escape case expects 130 from the
    // program itself.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::istringstream lines(outcome.out);
    for (std::string line; std::getline(lines, line);) {
      // A pseudo-terminal ends lines with "\r\n" and may carry the bar's
      // clearing before a line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Text before the first `{"`, such as the bar's clearing, is cut off, and lines without it
      // are not collected. Malformed JSON after it makes parse throw, which fails the test.
      const size_t json = line.find("{\"");
      if (json != std::string::npos)
        outcome.lines.push_back(nlohmann::json::parse(line.substr(json)));
    }
    return outcome;
  }

  bool TemporaryMovieStarted() {
    for (const std::string& name : TemporaryFiles()) {
      if (name.ends_with(".flv")) return true;
    }
    return false;
  }

  // The error_code overloads make a missing folder yield an empty list instead of throwing. Names
  // are relative to home_/tmp, and folders themselves are not listed, so only files left behind
  // count.
  Strings TemporaryFiles() {
    Strings names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(home_ / "tmp", error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (!it->is_directory()) names.push_back(it->path().lexically_relative(home_ / "tmp"));
    }
    return names;
  }

  // Folders under `folder` with nothing in them.
  static Strings EmptyFolders(const std::string& folder) {
    Strings names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      // Nested folders are checked too, so an empty folder at any depth is reported by its full
      // path.
      if (it->is_directory() && fs::is_empty(it->path())) names.push_back(it->path());
    }
    return names;
  }

  // The movie a conversion of `source` alone makes with `options`.
  std::string AloneMovie(const std::string& source, const Strings& options) {
    // The cache key is the source path plus the printed option list, so the same source with
    // different options is converted separately.
    const std::string key = source + "|" + ::testing::PrintToString(options);
    if (auto known = alone_.find(key); known != alone_.end()) return known->second;
    testing::TempDir folder;
    // The options go first, then the fixed ones, then the source last, so the output folder is
    // always the fresh temporary one.
    Strings args = options;
    args.insert(args.end(), {"--overwrite", "--json", "--output-folder", folder.path(), source});
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::string movie;
    // The bytes are read now, not the path, so the cached movie stays valid after `folder` goes
    // out of scope. With no JSON line the result is an empty string.
    if (!outcome.lines.empty()) movie = testing::ReadFile(outcome.lines[0]["output"]);
    return alone_[key] = movie;
  }

  // media_ holds the sources and is the working directory of every run; output_ holds the results
  // of the batch tests.
  testing::TempDir home_, media_, output_;
  std::map<std::string, std::string> alone_;
};

struct Expected {
  std::string file;    // as the JSON line names it
  std::string ending;  // converted, skipped, failed, aborted
  bool retry = false;
  // An empty folder means the result's folder is not checked.
  std::string folder = "";  // the result's folder below the output folder, when it matters
};

struct Case {
  std::string name;
  std::function<void()> prepare;  // makes the sources and what the output holds
  Strings args;                   // after the common options
  std::string input;              // standard input
  // Status 2 means the run must print no JSON lines and leave the output folder empty; the case
  // loop checks nothing else for it.
  int status = 0;
  std::vector<Expected> files;  // in any order
  Stop stop = Stop::kNone;
  Strings environment = {};  // NAME=VALUE
};

TEST_F(BatchProgramTest, EverySourceGetsItsOwnCompleteResult) {
  const Strings flv{"--format", "flv"};
  const std::string out = output_.path();
  // The widths 160, 176, 192 and 208 make each movie distinct, so a result taken from the wrong
  // source fails the byte comparison; clip.avi and clip.AVI differ only in the case of their
  // names.
  Clip("d1/clip.avi", 160);
  Clip("d2/clip.avi", 176);
  Clip("upper/clip.avi", 192);
  Clip("upper/clip.AVI", 208);
  const Strings nonLatin{"\xc3\xa9t\xc3\xa9.avi", "\xce\xb1.avi", "\xd0\xb6.avi", "~tilde.avi"};
  // By position the widths are 160, 176, 192 and 208 (160 + 16 × 3 for the last).
  for (size_t i = 0; i < nonLatin.size(); ++i) Clip("many/" + nonLatin[i], 160 + 16 * i);
  testing::WriteFile(media_ / "bad.avi", "not a video at all");
  // The empty regular file "a file" is later used as a folder in an output path, so nothing can be
  // created below it.
  testing::WriteFile(media_ / "a file", "");
  fs::create_directories(media_ / "lists");
  // The explicit length of 30 keeps the embedded NULs: two names of 14 bytes each plus a NUL after
  // each. Built from the literal alone, the string would end at the first NUL.
  testing::WriteFile(media_ / "lists/null.list",
                     std::string("../d1/clip.avi\0../d2/clip.avi\0", 30));
  // The list mixes "\n", "\r\n" and a blank line. The --index cases expect entries 0, 1 and 2 to
  // be d1, d2 and upper/clip.AVI, so the blank line does not count as an entry.
  testing::WriteFile(media_ / "lists/three.list",
                     "../d1/clip.avi\n../d2/clip.avi\r\n\n../upper/clip.AVI\n");
  // Each call builds a prepare step that converts d1/clip.avi into `out` beforehand with the given
  // options and asserts that it succeeds.
  const auto convertFirst = [&](const Strings& options) {
    return [this, options, out] {
      Strings args = options;
      args.insert(args.end(), {"--output-folder", out, "d1/clip.avi"});
      ASSERT_EQ(Run(args).status, 0);
    };
  };
  // These are the page and skin of that earlier result; two cases remove one of them to make the
  // result incomplete.
  const std::string page = out + "/clip_avi_FLV_player/clip.html";
  const std::string skin = out + "/clip_avi_FLV_player/skin3.swf";

  const Case cases[] = {
      {"same name in two folders, --overwrite",
       {},
       {"--format", "flv", "--overwrite", "d1/clip.avi", "d2/clip.avi"},
       "",
       1,
       {{"d1/clip.avi", "converted"}, {"d2/clip.avi", "failed"}}},
      {"same name in two folders, the first one's result there",
       convertFirst(flv),
       {"--format", "flv", "d1/clip.avi", "d2/clip.avi"},
       "",
       1,
       {{"d1/clip.avi", "skipped"}, {"d2/clip.avi", "failed"}}},
      {"same name in two folders, --keep-folders",
       {},
       {"--format", "flv", "--keep-folders", "--jobs", "2", "d1/clip.avi", "d2/clip.avi"},
       "",
       0,
       {{"d1/clip.avi", "converted"}, {"d2/clip.avi", "converted"}}},
      {"clip.avi beside clip.AVI",
       {},
       {"--format", "flv", "upper/clip.avi", "upper/clip.AVI"},
       "",
       0,
       {{"upper/clip.avi", "converted"}, {"upper/clip.AVI", "converted"}}},
      {"four non-Latin names at once",
       {},
       {"--jobs", "4", "--overwrite", "many/" + nonLatin[0], "many/" + nonLatin[1],
        "many/" + nonLatin[2], "many/" + nonLatin[3]},
       "",
       0,
       {{"many/" + nonLatin[0], "converted"},
        {"many/" + nonLatin[1], "converted"},
        {"many/" + nonLatin[2], "converted"},
        {"many/" + nonLatin[3], "converted"}}},
      {"a result missing its page is made again",
       [&] {
         convertFirst({})();
         fs::remove(page);
       },
       {"--no-overwrite", "d1/clip.avi"},
       "",
       0,
       {{"d1/clip.avi", "converted"}}},
      {"a result missing its skin is made again",
       [&] {
         convertFirst({"--skin", "3"})();
         fs::remove(skin);
       },
       {"--no-overwrite", "--skin", "3", "d1/clip.avi"},
       "",
       0,
       {{"d1/clip.avi", "converted"}}},
      {"a complete result is kept",
       convertFirst({"--skin", "3"}),
       {"--no-overwrite", "--skin", "3", "d1/clip.avi"},
       "",
       0,
       {{"d1/clip.avi", "skipped"}}},
      {"--files-from standard input",
       {},
       {"--format", "flv", "--keep-folders", "--files-from", "-"},
       "d1/clip.avi\nd2/clip.avi\n",
       0,
       {{"d1/clip.avi", "converted"}, {"d2/clip.avi", "converted"}}},
      {"--files-from with --null, relative to the list",
       {},
       {"--format", "flv", "--keep-folders", "--null", "--files-from", "lists/null.list"},
       "",
       0,
       {{"lists/../d1/clip.avi", "converted"}, {"lists/../d2/clip.avi", "converted"}}},
      {"--index 0",
       {},
       {"--format", "flv", "--files-from", "lists/three.list", "--index", "0"},
       "",
       0,
       {{"lists/../d1/clip.avi", "converted"}}},
      {"--index at the last entry",
       {},
       {"--format", "flv", "--files-from", "lists/three.list", "--index", "2"},
       "",
       0,
       {{"lists/../upper/clip.AVI", "converted"}}},
      {"--index in a job array: a clash with an entry another task converts",
       {},
       {"--format", "flv", "--files-from", "lists/three.list", "--index", "1"},
       "",
       1,
       {{"lists/../d2/clip.avi", "failed"}}},
      {"--index in a job array with --keep-folders",
       {},
       {"--format", "flv", "--keep-folders", "--files-from", "lists/three.list", "--index", "1"},
       "",
       0,
       {{"lists/../d2/clip.avi", "converted", false, "d2/clip_avi_FLV/"}}},
      {"--index past the end", {}, {"--files-from", "lists/three.list", "--index", "3"}, "", 2, {}},
      {"a Kubernetes Indexed Job's index",
       {},
       {"--format", "flv", "--files-from", "lists/three.list"},
       "",
       0,
       {{"lists/../upper/clip.AVI", "converted"}},
       Stop::kNone,
       {"JOB_COMPLETION_INDEX=2"}},
      {"a Slurm array task's index",
       {},
       {"--format", "flv", "--files-from", "lists/three.list"},
       "",
       0,
       {{"lists/../d1/clip.avi", "converted"}},
       Stop::kNone,
       {"SLURM_ARRAY_TASK_ID=0"}},
      {"--index before the job engine's",
       {},
       {"--format", "flv", "--files-from", "lists/three.list", "--index", "0"},
       "",
       0,
       {{"lists/../d1/clip.avi", "converted"}},
       Stop::kNone,
       {"JOB_COMPLETION_INDEX=2"}},
      {"a job engine's index past the end",
       {},
       {"--files-from", "lists/three.list"},
       "",
       2,
       {},
       Stop::kNone,
       {"SLURM_ARRAY_TASK_ID=3"}},
      {"a job engine's index that is no number",
       {},
       {"--files-from", "lists/three.list"},
       "",
       2,
       {},
       Stop::kNone,
       {"JOB_COMPLETION_INDEX=two"}},
      {"no list: the job engine's index does not count",
       {},
       {"--format", "flv", "upper/clip.avi", "upper/clip.AVI"},
       "",
       0,
       {{"upper/clip.avi", "converted"}, {"upper/clip.AVI", "converted"}},
       Stop::kNone,
       {"SLURM_ARRAY_TASK_ID=1"}},
      {"a bad file beside a good one",
       {},
       {"--format", "flv", "bad.avi", "d1/clip.avi"},
       "",
       1,
       {{"bad.avi", "failed"}, {"d1/clip.avi", "converted"}}},
      {"a file where the output folder goes",
       {},
       {"--format", "flv", "--output-folder", media_ / "a file/out", "d1/clip.avi", "d2/clip.avi"},
       "",
       1,
       {{"d1/clip.avi", "failed"}, {"d2/clip.avi", "failed"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty output folder, so results of earlier cases cannot be skipped
    // or clashed with.
    fs::remove_all(out);
    fs::create_directory(out);
    if (c.prepare) c.prepare();
    // The common options come first; a case's own --output-folder appears later in `args`.
    Strings args{"--json", "--output-folder", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = Run(args, c.input, c.stop, c.environment);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    // For status 2, no line may be printed and nothing may be written to the output folder.
    if (c.status == 2) {
      EXPECT_TRUE(outcome.lines.empty());
      EXPECT_TRUE(fs::is_empty(out));
      continue;
    }
    // A batch of more than one file ends with its summary.
    const size_t summaries = c.files.size() > 1 ? 1 : 0;
    // Lines are counted before being matched by name, so an extra or missing line fails even when
    // every expected file is found.
    ASSERT_EQ(outcome.lines.size(), c.files.size() + summaries) << outcome.out << outcome.err;
    if (summaries) {
      // The summary's status must equal the process's exit status.
      EXPECT_EQ(outcome.lines.back()["summary"]["status"], c.status);
    }
    Strings folders;
    for (const Expected& expected : c.files) {
      SCOPED_TRACE(expected.file);
      // Files are matched by the name as the JSON line prints it, which is relative to the working
      // directory media_; order does not matter.
      auto line = std::find_if(
          outcome.lines.begin(), outcome.lines.end(),
          [&](const nlohmann::json& j) { return j.value("file", "") == expected.file; });
      ASSERT_NE(line, outcome.lines.end()) << outcome.out;
      EXPECT_EQ((*line)["ending"], expected.ending) << (*line)["message"];
      EXPECT_EQ((*line)["retry"], expected.retry);
      const std::string output = (*line)["output"];
      if (expected.ending == "failed") {
        // A failed file has no result, so there is nothing to compare.
        EXPECT_EQ(output, "") << "a failed file names no one's result";
        continue;
      }
      // The relative output path joined to the output folder must give the absolute one.
      EXPECT_EQ(out + "/" + (*line)["output_relative"].get<std::string>(), output);
      if (!expected.folder.empty()) {
        EXPECT_EQ((*line)["folder_relative"], expected.folder);
      }
      folders.push_back((*line)["folder"]);
      // The format and look of the run, for the conversion alone.
      Strings options;
      for (const char* option : {"--format", "--skin"}) {
        auto at = std::find(c.args.begin(), c.args.end(), option);
        // Only --format and --skin, each with the value after it, are passed on, so the comparison
        // movie has the same format and look as the batch run.
        if (at != c.args.end()) options.insert(options.end(), {at[0], at[1]});
      }
      // Both converted and skipped files must equal a conversion of the same source alone; for a
      // skipped file this checks the kept result.
      EXPECT_EQ(testing::ReadFile(output), AloneMovie(media_ / expected.file, options));
      if (expected.ending == "converted" &&
          std::find(c.args.begin(), c.args.end(), "flv") == c.args.end()) {
        const Strings files = (*line)["files"];
        const std::string base = fs::path(output).stem().string();
        EXPECT_NE(std::find(files.begin(), files.end(), base + ".html"), files.end());
        EXPECT_NE(std::find(files.begin(), files.end(), "player.swf"), files.end());
      }
    }
    std::sort(folders.begin(), folders.end());
    // After sorting, unique returns end only if no two results shared a folder.
    EXPECT_EQ(std::unique(folders.begin(), folders.end()), folders.end()) << "shared folders";
    // No run may leave any file under home_/tmp.
    EXPECT_EQ(TemporaryFiles(), Strings{});
  }
}

// A read-only file system as the output folder, in a mount namespace of our
// own: every file fails as one that a later run may convert.
TEST_F(BatchProgramTest, UnwritableOutputFolderIsATemporaryFailure) {
  Clip("d1/clip.avi", 160);
  Clip("d2/clip.avi", 176);
  const std::string out = output_ / "read-only";
  fs::create_directory(out);
  // unshare -r -m gives the run a user namespace in which it may mount and a mount namespace of
  // its own. In the script, $0 is `out` and $1 is media_. A failed mount exits 99; after cd and
  // shift, "$@" is the clipray-convert command.
  Strings argv{
      "unshare", "-r",
      "-m",      "sh",
      "-c",      "mount -t tmpfs -o ro none \"$0\" || exit 99; cd \"$1\" && shift && exec \"$@\"",
      out,       media_.path()};
  const Strings command =
      Command({"--json", "--format", "flv", "--output-folder", out, "d1/clip.avi", "d2/clip.avi"});
  argv.insert(argv.end(), command.begin(), command.end());
  const testing::ProcessResult result = testing::RunProgram(argv);
  // Exit status 99 or a message from unshare means this host allows no such namespace, so the test
  // is skipped rather than failed.
  if (result.exitCode == 99 || result.output.find("unshare:") != std::string::npos) {
    GTEST_SKIP() << "no private mount namespace here: " << result.output;
  }
  // 75 is the sysexits code for a temporary failure.
  EXPECT_EQ(result.exitCode, 75) << result.output;
  std::istringstream lines(result.output);
  int retries = 0;
  for (std::string line; std::getline(lines, line);) {
    // Only per-file lines are checked here; the summary line starts differently and is matched by
    // the search for status 75 below.
    if (!line.starts_with("{\"file\"")) continue;
    const nlohmann::json json = nlohmann::json::parse(line);
    EXPECT_EQ(json["ending"], "failed");
    // The comparison yields a bool, which adds 0 or 1, so each of the two files must be marked for
    // retry.
    retries += json["retry"] == true;
  }
  EXPECT_EQ(retries, 2) << result.output;
  EXPECT_NE(result.output.find(R"("status":75)"), std::string::npos) << result.output;
}

TEST_F(BatchProgramTest, EachStopEndsTheWholeBatchAndLeavesNothing) {
  const std::string longer = media_ / "in/long.avi";
  fs::create_directory(media_ / "in");
  // A 60-second 640x480 clip at high quality with PCM audio keeps the encoder busy long enough for
  // the stop to land mid-conversion.
  testing::MakeMedia(
      {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=60", "-f", "lavfi", "-i",
       "sine=duration=60", "-c:v", "mpeg4", "-q:v", "2", "-c:a", "pcm_s16le"},
      longer);
  // The copy is a second source, which the stop must keep from ever starting.
  fs::copy_file(longer, media_ / "in/second.avi");
  struct StopCase {
    Stop stop;
    int status;
  };
  for (const StopCase& c :
       {StopCase{Stop::kTerm, 143}, StopCase{Stop::kHangup, 129}, StopCase{Stop::kEscape, 130}}) {
    SCOPED_TRACE(c.status);
    // Neither level of this folder exists yet, so the run creates both, and after the stop neither
    // may remain.
    const std::string out = output_ / "made/deeper";
    const Outcome outcome = Run({"--format", "flv", "--keep-folders", "--output-folder", out,
                                 "--json", "in/long.avi", "in/second.avi"},
                                "", c.stop);
    EXPECT_EQ(outcome.status, c.status) << outcome.out << outcome.err;
    ASSERT_FALSE(outcome.lines.empty()) << outcome.out;
    EXPECT_EQ(outcome.lines.back()["summary"]["status"], c.status);
    // With two sources and one stop, exactly one source must be reported as not started.
    EXPECT_EQ(outcome.lines.back()["summary"]["not_started"], 1) << "the whole batch stops";
    EXPECT_EQ(TemporaryFiles(), Strings{});
    EXPECT_FALSE(fs::exists(output_ / "made")) << "no folder the run made stays empty";
    // This also catches empty folders left anywhere else under output_.
    EXPECT_EQ(EmptyFolders(output_.path()), Strings{});
  }
}

}  // namespace
}  // namespace clipray
