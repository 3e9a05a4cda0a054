#include "publish/trust_file.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "publish/publish_error.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTrustFileName = "CLIPRAY.cfg";

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* entry = ::getpwuid(::getuid());
  if (entry && entry->pw_dir && *entry->pw_dir) return entry->pw_dir;
  throw PublishError("cannot find the home folder: HOME is not set");
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 text after its byte-order mark; a lone surrogate becomes U+FFFD and
// an odd last byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  auto unitAt = [&](size_t i) -> char16_t {
    auto first = static_cast<unsigned char>(bytes[i]);
    auto second = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  };
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t unit = unitAt(i);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      char16_t next = unitAt(i + 2);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (next - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? U'\uFFFD' : unit);
  }
  return out;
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
    text = Utf16ToUtf8(bytes.substr(2), false);
  } else if (bytes.starts_with("\xFE\xFF")) {
    text = Utf16ToUtf8(bytes.substr(2), true);
  } else {
    text = bytes;
  }
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

void WriteTrust(const std::string& folder) { WriteTrust(folder, DefaultTrustFolders()); }

void WriteTrust(const std::string& folder, const TrustFolders& where) {
  if (folder.empty()) return;
  if (folder.find_first_of("\r\n") != std::string::npos) {
    throw PublishError("cannot trust the folder \"" + folder + "\": its name holds a line break");
  }
  // The per-user folder rarely exists yet: every missing level is made.
  std::error_code error;
  fs::create_directories(where.user, error);
  if (error) throw PublishError("cannot create " + where.user + ": " + error.message());

  const std::string userFile = TrustFileIn(where.user);
  std::vector<std::string> lines;
  // A file that cannot be looked at is never replaced by one without its lines.
  bool present = fs::exists(userFile, error);
  if (error) throw PublishError("cannot read " + userFile + ": " + error.message());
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
