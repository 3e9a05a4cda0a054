// What a preview address names: a file of the served folder or of the Flash
// runtime, behind the random path token. Everything else is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace clipray {

// The first path part after the token that leads to the runtime. Served
// folders never show names that begin with a dot, so it cannot hide a file.
constexpr std::string_view kRuntimePart = ".ruffle";

enum class PreviewArea { kFolder, kRuntime };

struct PreviewTarget {
  PreviewArea area = PreviewArea::kFolder;
  std::string relative;  // decoded path parts joined by "/", never empty
};

// Reads a request target "/TOKEN/part/part?query". Nothing when the token is
// wrong or missing, the percent-encoding is broken, or a part is empty (a
// doubled or trailing slash, an absolute path), "." or "..", begins with a dot
// (hidden files; the runtime part excepted), or decodes to a slash or a NUL.
std::optional<PreviewTarget> RouteRequestTarget(std::string_view target, std::string_view token);

// The regular file that `relative` names inside `root`, with every symbolic
// link followed; nothing when it does not exist, is not a regular file, or
// lies outside `root` once the links are followed.
std::optional<std::string> ResolveInsideFolder(const std::string& root,
                                               const std::string& relative);

// A relative path written for an address: every byte but letters, digits,
// "-._~" and the slashes between parts percent-encoded.
std::string EncodeUrlPath(std::string_view relative);

// 32 lower-case hexadecimal digits from the system's random source.
std::string NewPathToken();

}  // namespace clipray
