#include "convert/move_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_descriptor.h"
#include "platform/files.h"

namespace clipray {
namespace {

std::string Cause(const std::string& action, const std::string& path, int error) {
  return action + " " + path + ": " + std::strerror(error);
}

// Copies `from` into the open file `out`; the cause of a failure, or empty.
std::string CopyInto(const std::string& from, int out, const std::string& to) {
  // Only a regular file of this user's is copied into a result.
  FileDescriptor in;
  try {
    in = OpenOwnRegularFile(from);
  } catch (const PlatformError& error) {
    return error.what();
  }
  char buffer[1 << 16];
  std::string failure;
  while (failure.empty()) {
    ssize_t got = ::read(in.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failure = Cause("cannot read", from, errno);
    if (got <= 0) break;
    for (ssize_t done = 0; done < got && failure.empty();) {
      ssize_t written = ::write(out, buffer + done, static_cast<size_t>(got - done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) failure = Cause("cannot write", to, written < 0 ? errno : ENOSPC);
      if (written > 0) done += written;
    }
  }
  if (failure.empty() && ::fsync(out) != 0) failure = Cause("cannot write", to, errno);
  return failure;
}

}  // namespace

std::string MoveFileIntoPlace(const std::string& from, const std::string& to, bool replace) {
  FileBeside made;
  try {
    made = CreateFileBeside(to);
  } catch (const PlatformError& error) {
    return error.what();
  }
  const std::string& staging = made.path;
  std::string failure;
  bool copied = false;
  if (::rename(from.c_str(), staging.c_str()) != 0) {
    if (errno == EXDEV) {
      failure = CopyInto(from, made.file.Get(), to);
      copied = true;
    } else {
      failure = Cause("cannot move", from, errno);
    }
  }
  if (!made.file.Close() && failure.empty() && copied) failure = Cause("cannot write", to, errno);
  // The mode of a new file under the umask, or of the file it replaces; not
  // that of the temporary file.
  if (failure.empty() && ::chmod(staging.c_str(), ResultFileMode(to)) != 0) {
    failure = Cause("cannot write", to, errno);
  }
  if (failure.empty()) {
    failure = RenameIntoPlace(staging, to, replace);
    if (failure.empty()) {
      if (copied) ::unlink(from.c_str());
      return {};
    }
  }
  // Renamed but not placed: give the file back to where it came from.
  if (!copied && ::access(from.c_str(), F_OK) != 0) ::rename(staging.c_str(), from.c_str());
  ::unlink(staging.c_str());
  return failure;
}

std::string RenameIntoPlace(const std::string& from, const std::string& to, bool replace) {
  int placed = replace
                   ? ::rename(from.c_str(), to.c_str())
                   : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  // A file system without the no-replace rename: a new link never replaces either.
  if (placed != 0 && !replace && errno == EINVAL) {
    placed = ::link(from.c_str(), to.c_str());
    if (placed == 0) ::unlink(from.c_str());
  }
  return placed == 0 ? std::string() : Cause("cannot write", to, errno);
}

}  // namespace clipray
