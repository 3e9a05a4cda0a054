/*
 * Turns each Ruffle mode into its settings word and back, matching words exactly and
 * case-sensitively.
 */
#include "request/ruffle_mode.h"

namespace clipray {

std::string_view RuffleModeName(RuffleMode mode) {
  switch (mode) {
    case RuffleMode::kPublic:
      return "public";
    case RuffleMode::kCopy:
      return "copy";
    case RuffleMode::kNone:
      return "none";
  }
  // A value outside the three enumerators falls back to public.
  return "public";
}

std::optional<RuffleMode> ParseRuffleMode(std::string_view name) {
  for (RuffleMode mode : {RuffleMode::kPublic, RuffleMode::kCopy, RuffleMode::kNone}) {
    if (name == RuffleModeName(mode)) return mode;
  }
  return std::nullopt;
}
}  // namespace clipray
