#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/file_descriptor.h"
#include "platform/text_encoding.h"

namespace clipray {
namespace {

std::string Describe(const std::string& action, const std::string& path, int error) {
  return action + " " + path + ": " + std::strerror(error);
}

constexpr std::string_view kBesidePrefix = ".clipray-";

// The process's umask. Read from the kernel's status file, since umask() can
// only be read by changing it, which is not safe while other threads make files.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Umask:"))
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

void RemoveEntriesOf(int folder) {
  DIR* dir = ::fdopendir(folder);
  if (!dir) {
    ::close(folder);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) continue;
    const int inner =
        ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) continue;
    RemoveEntriesOf(inner);
    ::unlinkat(::dirfd(dir), entry->d_name, AT_REMOVEDIR);
  }
  ::closedir(dir);
}

}  // namespace

FileBeside CreateFileBeside(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  FileBeside made;
  made.path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
              std::string(kBesidePrefix) + "XXXXXX";
  made.file.Reset(::mkostemp(made.path.data(), O_CLOEXEC));
  if (!made.file.IsOpen()) {
    throw PlatformError(Describe(
        "cannot create", slash == std::string::npos ? "." : path.substr(0, slash + 1), errno));
  }
  return made;
}

bool IsNameOfFileBeside(std::string_view name) {
  if (name.size() != kBesidePrefix.size() + 6 || !name.starts_with(kBesidePrefix)) return false;
  for (char c : name.substr(kBesidePrefix.size())) {
    if (!IsAsciiAlnum(c)) return false;
  }
  return true;
}

void WriteFileAtomically(const std::string& path, std::string_view contents) {
  FileBeside made = CreateFileBeside(path);
  const std::string& temp = made.path;
  FileDescriptor& file = made.file;
  auto fail = [&](const char* action) {
    int error = errno;
    ::unlink(temp.c_str());
    throw PlatformError(Describe(action, path, error));
  };
  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    ssize_t written = ::write(file.Get(), data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("cannot write");
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  if (::fsync(file.Get()) != 0) fail("cannot write");
  // Keep the permissions of the file being replaced; a new one gets those of
  // the umask rather than mkstemp's 0600.
  ::fchmod(file.Get(), ResultFileMode(path));
  if (!file.Close()) fail("cannot write");
  if (::rename(temp.c_str(), path.c_str()) != 0) fail("cannot replace");
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PlatformError(Describe("cannot open", path, errno));
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw PlatformError(Describe("cannot read", path, errno));
  return contents;
}

mode_t ResultFileMode(const std::string& replaced) {
  struct stat old;
  if (::stat(replaced.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
  return 0666 & ~CurrentUmask();
}

FileDescriptor OpenOwnRegularFile(const std::string& path) {
  // O_NONBLOCK: a named pipe planted under the name must not hold the open.
  FileDescriptor file(
      ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.IsOpen()) throw PlatformError(Describe("cannot open", path, errno));
  struct stat info;
  if (::fstat(file.Get(), &info) != 0) throw PlatformError(Describe("cannot read", path, errno));
  if (!S_ISREG(info.st_mode)) throw PlatformError(path + ": not a regular file");
  if (info.st_uid != ::geteuid()) throw PlatformError(path + ": belongs to another user");
  ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
  return file;
}

std::string MakePrivateFolder(const std::string& parent, const std::string& prefix) {
  std::string folder = parent;
  if (folder.empty() || folder.back() != '/') folder += '/';
  std::string pattern = folder + prefix + "XXXXXX";
  if (!::mkdtemp(pattern.data()))
    throw PlatformError(Describe("cannot make a folder in", folder, errno));
  return pattern + "/";
}

void RemoveFolderTree(const std::string& folder) {
  // A final "/" would follow a link.
  std::string name = folder;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const int opened = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (opened < 0) return;
  RemoveEntriesOf(opened);
  ::rmdir(name.c_str());
}

bool FileHasContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[4] = {};
  if (!in.read(head, 4)) return false;
  return head[0] || head[1] || head[2] || head[3];
}

}  // namespace clipray
