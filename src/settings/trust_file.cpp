#include "settings/trust_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file_descriptor.h"
#include "platform/files.h"
#include "platform/text_encoding.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTrustFileName = "CLIPRAY.cfg";

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* entry = ::getpwuid(::getuid());
  if (entry && entry->pw_dir && *entry->pw_dir) return entry->pw_dir;
  throw TrustFileError("cannot find the home folder: HOME is not set");
}

std::string TrustFileText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string TrustFileIn(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + std::string(kTrustFileName);
}

bool IsWritableFolder(const std::string& folder) {
  std::error_code error;
  return fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0;
}

// Holds the trust folder locked while the file in it is read, changed and
// replaced: runs that add their folders at the same time would otherwise each
// write the lines they read, and all but the last addition would be lost. The
// folder itself is locked, for Flash Player reads every file in it as a list.
FileDescriptor LockFolder(const std::string& folder) {
  FileDescriptor locked(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!locked.IsOpen()) {
    throw TrustFileError("cannot open " + folder + ": " + std::strerror(errno));
  }
  while (::flock(locked.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) throw TrustFileError("cannot lock " + folder + ": " + std::strerror(errno));
  }
  return locked;
}

}  // namespace

TrustFolders DefaultTrustFolders() {
  return {HomeFolder() + "/.macromedia/Flash_Player/#Security/FlashPlayerTrust/",
          "/etc/adobe/FlashPlayerTrust/"};
}

std::vector<std::string> ReadTrustLines(std::string_view bytes) {
  std::string text;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    text = bytes.substr(3);
  } else if (bytes.starts_with("\xFF\xFE")) {
    text = Utf16ToUtf8(bytes.substr(2), ByteOrder::kLittleEndian);
  } else if (bytes.starts_with("\xFE\xFF")) {
    text = Utf16ToUtf8(bytes.substr(2), ByteOrder::kBigEndian);
  } else {
    text = bytes;
  }
  return SplitLines(text);
}

void AddTrustedFolder(const std::string& folder) {
  AddTrustedFolder(folder, DefaultTrustFolders());
}

void AddTrustedFolder(const std::string& folder, const TrustFolders& where) {
  if (folder.empty()) return;
  if (folder.find_first_of("\r\n") != std::string::npos) {
    throw TrustFileError("cannot trust the folder \"" + folder + "\": its name holds a line break");
  }
  // The per-user folder rarely exists yet: every missing level is made.
  std::error_code error;
  fs::create_directories(where.user, error);
  if (error) throw TrustFileError("cannot create " + where.user + ": " + error.message());

  const std::string userFile = TrustFileIn(where.user);
  const FileDescriptor lock = LockFolder(where.user);
  std::vector<std::string> lines;
  // A file that cannot be looked at is never replaced by one without its lines.
  bool present = fs::exists(userFile, error);
  if (error) throw TrustFileError("cannot read " + userFile + ": " + error.message());
  if (present) lines = ReadTrustLines(ReadWholeFile(userFile));
  for (const std::string& line : lines) {
    if (line == folder) return;
  }
  lines.push_back(folder);
  const std::string text = TrustFileText(lines);
  WriteFileAtomically(userFile, text);
  if (IsWritableFolder(where.system)) {
    WriteFileAtomically(TrustFileIn(where.system), text);
  }
}

}  // namespace clipray
