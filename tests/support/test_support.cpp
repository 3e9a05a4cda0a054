/*
 * Implements the shared test helpers: a self-removing temporary folder, running a program with its
 * output captured, a scoped locale, the isolated-environment prefix, samples made with the ffmpeg
 * program, zlib inflation, whole-file reads and writes, hex dumps and running work as another
 * user. MakeMedia runs through RunProgram; the other helpers stand alone.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Passed to posix_spawnp so the program inherits this process's environment, including variables
// the tests changed with setenv.
extern char** environ;

namespace clipray::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable buffer.
  std::string pattern = (fs::temp_directory_path() / "clipray-test-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("cannot create a temporary folder");
  path_ = made;
}

TempDir::~TempDir() {
  // Errors land in error, so a failing step is skipped and the destructor does not throw on
  // file-system errors.
  std::error_code error;
  // Tests may have made parts read-only; give them back before removing.
  for (auto it = fs::recursive_directory_iterator(path_, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::remove_all(path_, error);
}

ProcessResult RunProgram(const std::vector<std::string>& argv) {
  ProcessResult result;
  int pipeFds[2];
  // O_CLOEXEC keeps the pipe's own ends from reaching the program; only the copies made on
  // descriptors 1 and 2 survive the exec.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // A failed pipe or spawn leaves exitCode at -1 and output empty.
  if (spawned != 0) {
    ::close(pipeFds[0]);
    return result;
  }
  // The parent's write end is already closed, so read sees end of file once the program exits;
  // draining before waitpid keeps a program that writes more than the pipe holds from blocking.
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, got);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program killed by a signal reports 128 plus its number, so signal 9 gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// The current name is copied into before_ first, as setlocale may reuse the buffer it returned.
ScopedLocale::ScopedLocale(const char* name) : before_(std::setlocale(LC_ALL, nullptr)) {
  active_ = std::setlocale(LC_ALL, name) != nullptr;
}

ScopedLocale::~ScopedLocale() { std::setlocale(LC_ALL, before_.c_str()); }

// env -u drops the two job-index variables from the program's environment.
std::vector<std::string> IsolatedEnvironment(const std::string& home) {
  return {"env",
          "-u",
          "JOB_COMPLETION_INDEX",
          "-u",
          "SLURM_ARRAY_TASK_ID",
          "HOME=" + home,
          "XDG_CONFIG_HOME=" + home + "/config",
          "TMPDIR=" + home + "/tmp"};
}

std::string ProgramDir() { return CLIPRAY_PROGRAM_DIR; }
std::string SourceDir() { return CLIPRAY_SOURCE_DIR; }

void MakeMedia(const std::vector<std::string>& args, const std::string& output) {
  // -nostdin keeps ffmpeg from reading standard input; the output path goes last.
  std::vector<std::string> argv{"ffmpeg", "-y", "-nostdin", "-loglevel", "error"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(output);
  ProcessResult result = RunProgram(argv);
  ASSERT_EQ(result.exitCode, 0) << "ffmpeg failed making " << output << ":\n" << result.output;
}

std::string InflateZlib(const std::string& compressed) {
  z_stream stream{};
  EXPECT_EQ(inflateInit(&stream), Z_OK);
  std::string plain;
  // Inflates into 64 KiB chunks while inflate returns Z_OK; a truncated or damaged stream ends
  // with another code, and leftover input means bytes after the stream.
  std::vector<char> buffer(1 << 16);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  int result;
  do {
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = static_cast<uInt>(buffer.size());
    result = inflate(&stream, Z_NO_FLUSH);
    plain.append(buffer.data(), buffer.size() - stream.avail_out);
  } while (result == Z_OK);
  EXPECT_EQ(result, Z_STREAM_END);
  EXPECT_EQ(stream.avail_in, 0u);
  inflateEnd(&stream);
  return plain;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

std::string HexOfBytes(std::string_view bytes) {
  std::string text;
  char byte[4];
  for (unsigned char c : bytes) {
    // The first byte gets no leading blank; byte holds a blank, two digits and the NUL, so 0x78,
    // 0x00 gives '78 00'.
    std::snprintf(byte, sizeof byte, text.empty() ? "%02X" : " %02X", c);
    text += byte;
  }
  return text;
}

bool RunAsAnotherUser(const std::function<bool()>& work) {
  if (::geteuid() != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // Supplementary groups and the group are dropped before the user, since after setuid the
    // process could no longer change them.
    const bool done =
        ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 && work();
    ::_exit(done ? 0 : 1);
  }
  // waitpid is retried while a signal interrupts it.
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace clipray::testing
