#include "preview/preview_paths.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/percent_encoding.h"
#include "preview/preview_error.h"

namespace clipray {
namespace {

// Compares without stopping at the first difference, so that the time a
// refusal takes tells nothing about how much of the token was right.
bool SameToken(std::string_view given, std::string_view token) {
  if (given.size() != token.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < token.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  }
  return difference == 0;
}

}  // namespace

std::optional<PreviewTarget> RouteRequestTarget(std::string_view target, std::string_view token) {
  target = target.substr(0, target.find_first_of("?#"));
  if (target.empty() || target.front() != '/') return std::nullopt;
  target.remove_prefix(1);

  std::vector<std::string> parts;
  while (true) {
    size_t slash = target.find('/');
    std::optional<std::string> part = PercentDecode(target.substr(0, slash));
    if (!part || part->empty() ||
        part->find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
      return std::nullopt;
    }
    parts.push_back(std::move(*part));
    if (slash == std::string_view::npos) break;
    target.remove_prefix(slash + 1);
  }
  if (parts.size() < 2 || !SameToken(parts[0], token)) return std::nullopt;

  PreviewTarget routed;
  size_t first = 1;
  if (parts[1] == kRuntimePart) {
    routed.area = PreviewArea::kRuntime;
    first = 2;
    if (parts.size() == 2) return std::nullopt;
  }
  for (size_t i = first; i < parts.size(); ++i) {
    if (parts[i].front() == '.') return std::nullopt;  // ".", ".." and hidden names
    if (!routed.relative.empty()) routed.relative += '/';
    routed.relative += parts[i];
  }
  return routed;
}

std::optional<std::string> ResolveInsideFolder(const std::string& root,
                                               const std::string& relative) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path base = fs::canonical(root, error);
  if (error) return std::nullopt;
  fs::path file = fs::canonical(base / relative, error);
  if (error) return std::nullopt;
  // Both are canonical: inside means the folder's parts followed by more.
  auto [baseEnd, fileAt] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  if (baseEnd != base.end() || fileAt == file.end()) return std::nullopt;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  return file.string();
}

std::string EncodeUrlPath(std::string_view relative) {
  return PercentEncode(relative, "-._~/", NonAsciiBytes::kEncode);
}

std::string NewPathToken() {
  std::array<unsigned char, 16> bytes;
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw PreviewError(std::string("no random numbers for the preview address: ") +
                         std::strerror(errno));
    }
    filled += static_cast<size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    token += kHex[byte >> 4];
    token += kHex[byte & 0x0F];
  }
  return token;
}

}  // namespace clipray
