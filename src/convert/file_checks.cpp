#include "convert/file_checks.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <regex>
#include <utility>

#include "platform/files.h"

namespace clipray {
namespace {

// The cause of a stat-like failure in the words users know from other tools.
std::string ErrorCause(int error) { return std::strerror(error); }

std::string KindProblem(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "is a folder";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  return {};
}

bool ProcessRuns(long pid) {
  if (pid <= 0 || pid != static_cast<pid_t>(pid)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes the entries of `folder` that `pattern` matches (its first group the
// owning process) when they are this user's regular files and the process is gone.
void RemoveStale(const std::string& folder, const std::regex& pattern) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    std::cmatch match;
    if (!std::regex_match(entry->d_name, match, pattern)) continue;
    struct stat info;
    if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
      continue;
    }
    errno = 0;
    const long pid = std::strtol(match[1].str().c_str(), nullptr, 10);
    if (errno == 0 && !ProcessRuns(pid)) ::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

std::string SourceFileProblem(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return ErrorCause(errno);
  if (std::string kind = KindProblem(info); !kind.empty()) return kind;
  // A regular file cannot block an open; O_NONBLOCK guards against a swap
  // for a pipe between the look and the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return ErrorCause(errno);
  ::close(fd);
  return {};
}

std::string OutputNameProblem(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return KindProblem(info);
  if (errno == ENOENT) {
    // A link that leads nowhere is replaced like a file; only a name too long
    // for the file system is a problem here.
    if (::lstat(path.c_str(), &info) != 0 && errno == ENAMETOOLONG) return ErrorCause(errno);
    return {};
  }
  return ErrorCause(errno);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool FolderLock::TryLock(const std::string& folder) {
  if (Held()) return true;
  FileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened.IsOpen()) return true;
  // Each open of the folder has a lock of its own, so jobs of one process
  // exclude one another as well as other processes.
  if (::flock(opened.Get(), LOCK_EX | LOCK_NB) != 0) return false;
  folder_ = std::move(opened);
  return true;
}

void RemoveStaleTemporaryFiles(const std::string& tempFolder) {
  if (tempFolder.empty()) return;
  static const std::regex temporary(R"(([0-9]+)(-[0-9]+)?_001\.(flv|avi|wav|swf))");
  static const std::regex preview(R"((?:convert|inspect)-([0-9]+)(-[0-9]+)?\.png)");
  std::string folder = tempFolder;
  if (folder.back() != '/') folder += '/';
  RemoveStale(folder, temporary);
  const std::string privateFolder = folder + "clipray-" + std::to_string(::geteuid());
  RemoveStale(privateFolder, preview);
  // A preview is written under a short name and renamed within moments: one
  // that has stayed a minute belongs to a run that was killed.
  DIR* dir = ::opendir(privateFolder.c_str());
  if (!dir) return;
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    struct stat info;
    if (IsNameOfFileBeside(entry->d_name) &&
        ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && now - info.st_mtime > 60) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

void RemoveLeftoverFilesBeside(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsNameOfFileBeside(entry->d_name)) continue;
    struct stat info;
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

}  // namespace clipray
