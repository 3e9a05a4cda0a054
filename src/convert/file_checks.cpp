#include "convert/file_checks.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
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

// Reads up to `size` bytes at `offset`; the count read.
size_t ReadAt(int fd, uint8_t* data, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

uint32_t BigEndian(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// An FLV: its signature, version 1, a header of at least 9 bytes, and a first
// tag of sound, video or script data that is there in whole.
std::string FlvProblem(int fd, off_t size) {
  std::array<uint8_t, 9> header{};
  if (ReadAt(fd, header.data(), header.size(), 0) < header.size() || header[0] != 'F' ||
      header[1] != 'L' || header[2] != 'V' || header[3] != 1) {
    return "not an FLV movie";
  }
  const uint32_t dataOffset = BigEndian(&header[5], 4);
  std::array<uint8_t, 11> tag{};
  const off_t tagStart = static_cast<off_t>(dataOffset) + 4;  // after the first tag size
  if (dataOffset < 9 || ReadAt(fd, tag.data(), tag.size(), tagStart) < tag.size()) {
    return "an FLV movie without any frame";
  }
  const uint8_t type = tag[0] & 0x1f;
  const uint32_t dataSize = BigEndian(&tag[1], 3);
  if ((type != 8 && type != 9 && type != 18) ||
      tagStart + static_cast<off_t>(tag.size() + dataSize) > size) {
    return "an FLV movie whose first tag is damaged";
  }
  return {};
}

// An SWF: its signature and a length that an uncompressed movie fills exactly.
std::string SwfProblem(int fd, off_t size) {
  std::array<uint8_t, 8> header{};
  if (ReadAt(fd, header.data(), header.size(), 0) < header.size() || header[1] != 'W' ||
      header[2] != 'S' || (header[0] != 'F' && header[0] != 'C' && header[0] != 'Z')) {
    return "not an SWF movie";
  }
  const uint32_t length =
      header[4] | header[5] << 8 | header[6] << 16 | static_cast<uint32_t>(header[7]) << 24;
  if (length < header.size() + 5 || (header[0] == 'F' && static_cast<off_t>(length) != size)) {
    return "an SWF movie of the wrong length";
  }
  return {};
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
  if (::flock(opened.Get(), LOCK_EX | LOCK_NB) != 0) {
    error_ = errno;
    return false;
  }
  folder_ = std::move(opened);
  return true;
}

std::string MovieFileProblem(const std::string& path, bool swf) {
  try {
    const FileDescriptor file = OpenOwnRegularFile(path);
    struct stat info;
    if (::fstat(file.Get(), &info) != 0) return path + ": " + ErrorCause(errno);
    const std::string problem =
        swf ? SwfProblem(file.Get(), info.st_size) : FlvProblem(file.Get(), info.st_size);
    return problem.empty() ? problem : path + ": " + problem;
  } catch (const PlatformError& error) {
    return error.what();
  }
}

std::string MakeConversionFolder(const std::string& tempFolder, const std::string& windowId) {
  if (tempFolder.empty()) {
    const char* set = std::getenv("TMPDIR");
    const std::string named = set && *set ? set : "/tmp";
    struct stat info;
    const std::string cause =
        ::stat(named.c_str(), &info) != 0 ? ErrorCause(errno) : std::string("not a folder");
    throw PlatformError("temporary folder " + named + ": " + cause);
  }
  try {
    return MakePrivateFolder(tempFolder, "clipray-work-" + windowId + "-");
  } catch (const PlatformError& error) {
    throw PlatformError(std::string("temporary folder: ") + error.what());
  }
}

long FolderLock::Holder(const std::string& folder) {
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0) return 0;
  char device[64];
  std::snprintf(device, sizeof device, "%02x:%02x:%lu", ::major(info.st_dev), ::minor(info.st_dev),
                static_cast<unsigned long>(info.st_ino));
  // The kernel's table of locks: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; the
  // lines of waiting locks have "->" after the number.
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, access, pid, file;
    fields >> number >> kind >> advisory >> access >> pid >> file;
    if (kind == "FLOCK" && file == device) return std::strtol(pid.c_str(), nullptr, 10);
  }
  return 0;
}

void RemoveStaleTemporaryFiles(const std::string& tempFolder) {
  if (tempFolder.empty()) return;
  static const std::regex temporary(R"(([0-9]+)(-[0-9]+)?_001\.(flv|avi|wav|swf))");
  static const std::regex preview(R"((?:convert|inspect)-([0-9]+)(-[0-9]+)?\.png)");
  static const std::regex work(R"(clipray-work-([0-9]+)(-[0-9]+)?-[A-Za-z0-9]{6})");
  std::string folder = tempFolder;
  if (folder.back() != '/') folder += '/';
  RemoveStale(folder, temporary);
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      std::cmatch match;
      struct stat info;
      if (!std::regex_match(entry->d_name, match, work) ||
          ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        continue;
      }
      errno = 0;
      const long pid = std::strtol(match[1].str().c_str(), nullptr, 10);
      if (errno == 0 && !ProcessRuns(pid)) RemoveFolderTree(folder + entry->d_name);
    }
    ::closedir(dir);
  }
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
  // Never through a link: the folder's own files only (a final "/" would follow one).
  std::string name = folder;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const int opened = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (opened < 0) return;
  DIR* dir = ::fdopendir(opened);
  if (!dir) {
    ::close(opened);
    return;
  }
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
