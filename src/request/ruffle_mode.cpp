#include "request/ruffle_mode.h"

namespace clipray {

std::string_view RuffleModeName(RuffleMode mode) {
  switch (mode) {
    case RuffleMode::Public:
      return "public";
    case RuffleMode::Copy:
      return "copy";
    case RuffleMode::None:
      return "none";
  }
  return "public";
}

std::optional<RuffleMode> ParseRuffleMode(std::string_view name) {
  for (RuffleMode mode : {RuffleMode::Public, RuffleMode::Copy, RuffleMode::None}) {
    if (name == RuffleModeName(mode)) return mode;
  }
  return std::nullopt;
}
}  // namespace clipray
