#include "preview/preview_content.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "platform/text_encoding.h"
#include "publish/ruffle.h"

namespace clipray {
namespace {

std::string LowerExtension(std::string_view fileName) {
  size_t slash = fileName.rfind('/');
  size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return AsciiLowercase(fileName.substr(dot + 1));
}

constexpr std::string_view kElementEnd = "\"></script>";

// Where `needle` (in lower case) first starts in the bytes [from, to) of a
// page, whatever their case, reading a piece at a time.
std::optional<uint64_t> FindWithoutCase(const PageReader& read, std::string_view needle,
                                        uint64_t from, uint64_t to) {
  constexpr size_t kPiece = 64 * 1024;
  if (needle.empty() || to < from || to - from < needle.size()) return std::nullopt;
  std::string piece(kPiece + needle.size(), '\0');
  for (uint64_t offset = from; offset + needle.size() <= to;) {
    // Each piece starts where the last one could no longer hold a whole match.
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(piece.size(), to - offset));
    const size_t got = read(offset, std::span(piece.data(), wanted));
    if (got < needle.size()) return std::nullopt;
    std::string_view bytes(piece.data(), got);
    for (size_t i = 0; i < got; ++i) piece[i] = AsciiLower(piece[i]);
    if (size_t at = bytes.find(needle); at != std::string_view::npos) return offset + at;
    if (got < wanted) return std::nullopt;
    offset += got - needle.size() + 1;
  }
  return std::nullopt;
}

}  // namespace

std::string MediaTypeFor(std::string_view fileName) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes = {{
      {"swf", "application/x-shockwave-flash"},
      {"flv", "video/x-flv"},
      {"wasm", "application/wasm"},
      {"js", "text/javascript"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"css", "text/css"},
      {"txt", "text/plain; charset=utf-8"},
      {"json", "application/json"},
      {"mp3", "audio/mpeg"},
  }};
  std::string extension = LowerExtension(fileName);
  for (const auto& [known, type] : kTypes) {
    if (extension == known) return std::string(type);
  }
  return "application/octet-stream";
}

bool IsPage(std::string_view fileName) {
  std::string extension = LowerExtension(fileName);
  return extension == "html" || extension == "htm";
}

PageEdit PlanRuntimeScript(const PageReader& read, uint64_t size, std::string_view scriptUrl) {
  const uint64_t headEnd = FindWithoutCase(read, "</head>", 0, size).value_or(0);
  if (FindWithoutCase(read, RuffleScriptElement(RuffleMode::kCopy), 0, headEnd)) return {};
  PageEdit edit{headEnd, headEnd, "<script src=\"" + std::string(scriptUrl) + "\"></script>"};
  // Any pinned version: pages written by other versions of the program too.
  const std::string publicStart = "<script src=\"" + std::string(kRufflePublicPackage);
  if (std::optional<uint64_t> at = FindWithoutCase(read, publicStart, 0, headEnd)) {
    if (std::optional<uint64_t> end = FindWithoutCase(read, kElementEnd, *at, headEnd)) {
      edit.from = *at;
      edit.to = *end + kElementEnd.size();
    }
  }
  return edit;
}

}  // namespace clipray
