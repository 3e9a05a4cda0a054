// How the test pages bring the Ruffle Flash runtime, which is how Flash media
// plays in today's browsers: from its public address, from a copy beside the
// page, or not at all (the page as it always was).
#pragma once

#include <optional>
#include <string_view>

namespace clipray {

enum class RuffleMode { kPublic, kCopy, kNone };

// "public", "copy" and "none": the words of the settings file and of
// clipray-convert --ruffle.
std::string_view RuffleModeName(RuffleMode mode);
std::optional<RuffleMode> ParseRuffleMode(std::string_view name);

}  // namespace clipray
