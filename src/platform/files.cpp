#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/file_descriptor.h"
#include "platform/text_encoding.h"

namespace clipray {
namespace {

std::string Describe(const std::string& action, const std::string& path, int error) {
  return action + " " + path + ": " + std::strerror(error);
}

constexpr std::string_view kBesidePrefix = ".clipray-";

}  // namespace

std::string CreateFileBeside(const std::string& path, int& fd) {
  const size_t slash = path.find_last_of('/');
  std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                     std::string(kBesidePrefix) + "XXXXXX";
  fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    throw PlatformError(Describe(
        "cannot create", slash == std::string::npos ? "." : path.substr(0, slash + 1), errno));
  }
  return temp;
}

bool IsNameOfFileBeside(std::string_view name) {
  if (name.size() != kBesidePrefix.size() + 6 || !name.starts_with(kBesidePrefix)) return false;
  for (char c : name.substr(kBesidePrefix.size())) {
    if (!IsAsciiAlnum(c)) return false;
  }
  return true;
}

void WriteFileAtomically(const std::string& path, std::string_view contents) {
  int made = -1;
  const std::string temp = CreateFileBeside(path, made);
  FileDescriptor file(made);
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
  // Keep the permissions of the file being replaced; a new one gets the usual
  // 0644 rather than mkstemp's 0600.
  struct stat old;
  ::fchmod(file.Get(), ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  if (::close(file.Release()) != 0) fail("cannot write");
  if (::rename(temp.c_str(), path.c_str()) != 0) fail("cannot replace");
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PlatformError(Describe("cannot open", path, errno));
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw PlatformError(Describe("cannot read", path, errno));
  return contents;
}

bool FileHasContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[4] = {};
  if (!in.read(head, 4)) return false;
  return head[0] || head[1] || head[2] || head[3];
}

}  // namespace clipray
