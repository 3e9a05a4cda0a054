#include "preview/preview_content.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "publish/ruffle.h"

namespace clipray {
namespace {

std::string LowerExtension(std::string_view fileName) {
  size_t slash = fileName.rfind('/');
  size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  std::string extension(fileName.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

constexpr std::string_view kElementEnd = "\"></script>";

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

std::string AddRuntimeScript(std::string_view page, std::string_view scriptUrl) {
  std::string lower(page);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t headEnd = lower.find("</head>");
  const std::string_view head =
      std::string_view(lower).substr(0, headEnd == std::string::npos ? 0 : headEnd);
  if (head.find(RuffleScriptElement(RuffleMode::Copy)) != std::string_view::npos) {
    return std::string(page);
  }
  std::string tag = "<script src=\"" + std::string(scriptUrl) + "\"></script>";
  // Any pinned version: pages written by other versions of the program too.
  size_t at = head.find("<script src=\"" + std::string(kRufflePublicPackage));
  if (at != std::string_view::npos) {
    size_t end = head.find(kElementEnd, at);
    if (end != std::string_view::npos) {
      return std::string(page.substr(0, at)) + tag +
             std::string(page.substr(end + kElementEnd.size()));
    }
  }
  at = headEnd == std::string::npos ? 0 : headEnd;
  std::string result(page.substr(0, at));
  result += tag;
  result += page.substr(at);
  return result;
}

}  // namespace clipray
