// deploy/parallel/clipray-parallel as a user runs it over a list: every entry
// gets its own complete result and one JSON line, a second run redoes only the
// entries that failed, and a fresh run of the whole list skips them all and
// changes no byte.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class ParallelProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::Exists(testing::ProgramDir() + "/mmpeg")) GTEST_SKIP() << "mmpeg is not built";
    if (testing::RunProgram({"parallel", "--version"}).exitCode != 0) {
      GTEST_SKIP() << "GNU Parallel is not installed";
    }
    fs::create_directory(home_ / "tmp");
  }

  void Clip(const std::string& name, int width) {
    fs::create_directories(fs::path(media_ / name).parent_path());
    testing::MakeMedia(
        {"-f", "lavfi", "-i", "testsrc=size=" + std::to_string(width) + "x96:rate=25:duration=0.3",
         "-c:v", "mpeg4"},
        media_ / name);
  }

  // The script's command line on the list into `output_`, keeping its state in `state`;
  // `options` go to the script (such as --sshlogin), `environment` is set for it.
  Strings Command(const std::string& state, const Strings& options = {},
                  const Strings& environment = {}) {
    Strings argv{"env",
                 "-u",
                 "JOB_COMPLETION_INDEX",
                 "-u",
                 "SLURM_ARRAY_TASK_ID",
                 "HOME=" + home_.path(),
                 "TMPDIR=" + home_.path() + "/tmp"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.insert(argv.end(), {testing::SourceDir() + "/deploy/parallel/clipray-parallel", "--jobs",
                             "2", "--retries", "1", "--state", state, "--program",
                             testing::ProgramDir() + "/clipray-convert"});
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {media_ / "all.list", output_.path(), "--format", "flv"});
    return argv;
  }

  testing::ProcessResult Run(const std::string& state, const Strings& options = {},
                             const Strings& environment = {}) {
    return testing::RunProgram(Command(state, options, environment));
  }

  // Twenty short clips, each its own picture, in one list.
  Strings TwentyClips() {
    Strings args{"-f", "lavfi", "-i", "testsrc=size=96x96:rate=25:duration=0.3"}, names;
    std::string list;
    for (int i = 0; i < 20; ++i) {
      names.push_back("clip " + std::to_string(i) + ".avi");
      list += names.back() + "\n";
      if (i == 19) break;
      args.insert(args.end(), {"-vf", "hue=h=" + std::to_string(i * 18), "-c:v", "mpeg4",
                               media_ / names.back()});
    }
    args.insert(args.end(), {"-vf", "negate", "-c:v", "mpeg4"});
    testing::MakeMedia(args, media_ / names.back());
    testing::WriteFile(media_ / "all.list", list);
    return names;
  }

  // Starts the script, lets it finish `done` jobs, then kills it and every process it started,
  // here or over ssh, with SIGKILL: nothing of it may end cleanly.
  void KillPartWay(const std::string& state, size_t done, const Strings& options = {},
                   const Strings& environment = {}) {
    const Strings argv = Command(state, options, environment);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The job log has a heading, then one line a finished job.
    size_t finished = 0;
    while (finished < done && ::waitpid(pid, nullptr, WNOHANG) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const std::string log =
          testing::Exists(state + "/joblog") ? testing::ReadFile(state + "/joblog") : "";
      finished = std::count(log.begin(), log.end(), '\n');
      finished = finished > 0 ? finished - 1 : 0;
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_LT(finished, 20u) << "the run ended before it was killed";
    // The jobs that ran over ssh are no children of this session: they are found by the
    // folders their command lines name.
    for (int quiet = 0; quiet < 2;) {
      quiet = KillEveryProcessNaming(media_.path()) ? 0 : quiet + 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // SIGKILL to every process whose command line names `folder`; false when there was none.
  static bool KillEveryProcessNaming(const std::string& folder) {
    bool found = false;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = std::stoi(name);
      if (pid == ::getpid()) continue;
      std::ifstream in(entry.path() / "cmdline", std::ios::binary);
      const std::string line((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      if (line.find(folder) == std::string::npos) continue;
      found = ::kill(pid, SIGKILL) == 0 || found;
    }
    return found;
  }

  // After a killed run and a second one: every entry has one complete result of its own and one
  // JSON line, no temporary file is left, and a fresh run of the whole list skips them all and
  // changes no byte.
  void ExpectCompleteOnceThenAllSkipped(const Strings& names, const std::string& state,
                                        const Strings& options = {},
                                        const Strings& environment = {}) {
    const std::vector<nlohmann::json> lines = Lines(state);
    ASSERT_EQ(lines.size(), names.size());
    std::set<std::string> movies, outputs;
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(lines[i]["file"], media_ / names[i]);
      EXPECT_TRUE(lines[i]["ending"] == "converted" || lines[i]["ending"] == "skipped") << lines[i];
      const std::string output = lines[i].value("output", "");
      outputs.insert(output);
      const std::string movie = testing::Exists(output) ? testing::ReadFile(output) : "";
      EXPECT_EQ(movie.substr(0, 3), "FLV") << output;
      movies.insert(movie);
    }
    EXPECT_EQ(outputs.size(), names.size());
    EXPECT_EQ(movies.size(), names.size()) << "each source has a result of its own";
    const auto all = Files(output_.path());
    for (const auto& [path, bytes] : all) {
      EXPECT_NE(fs::path(path).filename().string()[0], '.') << "left: " << path;
    }
    for (const auto& entry : fs::recursive_directory_iterator(home_ / "tmp")) {
      EXPECT_TRUE(entry.is_directory()) << "left: " << entry.path();
    }
    const testing::ProcessResult fresh = Run(media_ / "fresh", options, environment);
    EXPECT_EQ(fresh.exitCode, 0) << fresh.output;
    const std::vector<nlohmann::json> skipped = Lines(media_ / "fresh");
    ASSERT_EQ(skipped.size(), names.size());
    for (const nlohmann::json& line : skipped) EXPECT_EQ(line["ending"], "skipped") << line;
    EXPECT_EQ(Files(output_.path()), all);
  }

  // The JSON lines collected in `state`.
  static std::vector<nlohmann::json> Lines(const std::string& state) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(testing::ReadFile(state + "/results.jsonl"));
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  // Every file in `folder` and below, with its bytes.
  static std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) files[entry.path()] = testing::ReadFile(entry.path());
    }
    return files;
  }

  testing::TempDir home_, media_, output_;
};

TEST_F(ParallelProgramTest, EveryEntryOnceAndOnlyFailuresAgain) {
  Clip("a.avi", 96);
  Clip("with space.avi", 112);
  Clip("sub/c.avi", 128);
  testing::WriteFile(media_ / "bad.avi", "not a video at all");
  testing::WriteFile(media_ / "all.list", "a.avi\nwith space.avi\n\nsub/c.avi\r\nbad.avi\n");
  const Strings names{"a.avi", "with space.avi", "sub/c.avi", "bad.avi"};
  const std::string state = media_ / "state";

  // A bad file fails its job and only its job.
  testing::ProcessResult first = Run(state);
  EXPECT_EQ(first.exitCode, 1) << first.output;
  std::vector<nlohmann::json> lines = Lines(state);
  ASSERT_EQ(lines.size(), names.size()) << first.output;
  std::set<std::string> movies;
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(lines[i]["file"], media_ / names[i]);
    EXPECT_EQ(lines[i]["ending"], i < 3 ? "converted" : "failed") << lines[i]["message"];
    EXPECT_EQ(lines[i]["retry"], false);
    if (i < 3) movies.insert(testing::ReadFile(lines[i]["output"]));
  }
  EXPECT_EQ(movies.size(), 3u) << "each source has a result of its own";
  const auto converted = Files(output_.path());

  // The same command again runs only the failed entry.
  Clip("bad.avi", 144);
  testing::ProcessResult second = Run(state);
  EXPECT_EQ(second.exitCode, 0) << second.output;
  const std::vector<nlohmann::json> again = Lines(state);
  ASSERT_EQ(again.size(), names.size());
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(again[i], lines[i]) << "ran again: " << names[i];
  EXPECT_EQ(again[3]["ending"], "converted") << again[3]["message"];
  auto all = Files(output_.path());
  for (const auto& [path, bytes] : converted) EXPECT_EQ(all[path], bytes) << path;

  // A fresh run of the whole list skips everything and changes nothing.
  testing::ProcessResult fresh = Run(media_ / "fresh");
  EXPECT_EQ(fresh.exitCode, 0) << fresh.output;
  const std::vector<nlohmann::json> skipped = Lines(media_ / "fresh");
  ASSERT_EQ(skipped.size(), names.size());
  for (const nlohmann::json& line : skipped) EXPECT_EQ(line["ending"], "skipped") << line;
  EXPECT_EQ(Files(output_.path()), all);
  for (const auto& entry : fs::recursive_directory_iterator(home_ / "tmp")) {
    EXPECT_TRUE(entry.is_directory()) << "left: " << entry.path();
  }
}

TEST_F(ParallelProgramTest, KilledRunThenRunAgainGivesEveryResultOnce) {
  const Strings names = TwentyClips();
  const std::string state = media_ / "state";
  KillPartWay(state, 4);
  const testing::ProcessResult again = Run(state);
  EXPECT_EQ(again.exitCode, 0) << again.output;
  ExpectCompleteOnceThenAllSkipped(names, state);
}

// An sshd of the test's own on a high port of 127.0.0.2 and 127.0.0.3, for this user and
// with keys only, stopped with the test. GNU Parallel reaches it through PARALLEL_SSH.
class SshServer {
 public:
  explicit SshServer(const std::string& folder) : folder_(folder) {}
  ~SshServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Empty when it runs; else why not.
  std::string Start() {
    for (const char* key : {"host", "user"}) {
      const testing::ProcessResult made = testing::RunProgram(
          {"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", folder_ + "/" + key});
      if (made.exitCode != 0) return made.output;
    }
    const int port = FreePort();
    const std::string hostKey = testing::ReadFile(folder_ + "/host.pub");
    testing::WriteFile(folder_ + "/authorized_keys", testing::ReadFile(folder_ + "/user.pub"));
    testing::WriteFile(folder_ + "/known_hosts",
                       "[127.0.0.2]:" + std::to_string(port) + " " + hostKey +
                           "[127.0.0.3]:" + std::to_string(port) + " " + hostKey);
    // The jobs' HOME and TMPDIR are the test's, as on the machine that starts them.
    testing::WriteFile(folder_ + "/sshd_config",
                       "Port " + std::to_string(port) +
                           "\nListenAddress 127.0.0.2\nListenAddress 127.0.0.3\nHostKey " +
                           folder_ + "/host\nAuthorizedKeysFile " + folder_ +
                           "/authorized_keys\nPidFile none\nUsePAM no\nStrictModes no\n"
                           "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                           "PermitRootLogin prohibit-password\nMaxStartups 100\n"
                           "SetEnv " +
                           environment_ + "\n");
    testing::WriteFile(folder_ + "/ssh_config",
                       "Port " + std::to_string(port) + "\nIdentityFile " + folder_ +
                           "/user\nIdentitiesOnly yes\nUserKnownHostsFile " + folder_ +
                           "/known_hosts\nStrictHostKeyChecking yes\nBatchMode yes\n");
    if (::getuid() == 0) fs::create_directories("/run/sshd");
    const testing::ProcessResult checked =
        testing::RunProgram({kSshd, "-t", "-f", folder_ + "/sshd_config"});
    if (checked.exitCode != 0) return checked.output;
    const Strings argv{kSshd, "-D", "-e", "-f", folder_ + "/sshd_config"};
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (folder_ + "/sshd.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned = posix_spawn(&pid_, kSshd, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return "sshd did not start";
    for (const char* host : {"127.0.0.2", "127.0.0.3"}) {
      testing::ProcessResult answer;
      for (int i = 0; i < 100 && answer.exitCode != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        answer = testing::RunProgram({"ssh", "-F", folder_ + "/ssh_config", host, "true"});
      }
      if (answer.exitCode != 0) return answer.output + testing::ReadFile(folder_ + "/sshd.log");
    }
    return {};
  }

  void SetEnvironment(const std::string& variables) { environment_ = variables; }
  std::string Ssh() const { return "ssh -F " + folder_ + "/ssh_config"; }

 private:
  static constexpr const char* kSshd = "/usr/sbin/sshd";

  // A port the kernel has just given out on 127.0.0.2, free again.
  static int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x7f000002);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
  }

  std::string folder_, environment_;
  pid_t pid_ = 0;
};

TEST_F(ParallelProgramTest, OverSshToTwoAddressesKilledAndRunAgain) {
  if (!fs::exists("/usr/sbin/sshd")) GTEST_SKIP() << "sshd is not installed";
  testing::TempDir keys;
  SshServer server(keys.path());
  server.SetEnvironment("HOME=" + home_.path() + " TMPDIR=" + home_.path() + "/tmp");
  const std::string why = server.Start();
  ASSERT_EQ(why, "") << why;
  const Strings names = TwentyClips();
  const std::string state = media_ / "state";
  const Strings logins{"--sshlogin", "1/127.0.0.2", "--sshlogin", "1/127.0.0.3"};
  const Strings environment{"PARALLEL_SSH=" + server.Ssh()};
  KillPartWay(state, 4, logins, environment);
  const testing::ProcessResult again = Run(state, logins, environment);
  EXPECT_EQ(again.exitCode, 0) << again.output;
  // Both machines took jobs.
  const std::string log = testing::ReadFile(state + "/joblog");
  for (const char* host : {"\t127.0.0.2\t", "\t127.0.0.3\t"}) {
    EXPECT_NE(log.find(host), std::string::npos) << host << "\n" << log;
  }
  ExpectCompleteOnceThenAllSkipped(names, state, logins, environment);
}

}  // namespace
}  // namespace clipray
