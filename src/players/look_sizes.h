// The height and the smallest width of each look's control bar, in pixels: the one table that
// the looks are built from and that the test pages size the player by.
#pragma once

#include <stdexcept>
#include <string_view>

namespace clipray::players {

struct LookSize {
  // "player" for the plain player's own bar, else "skinN".
  std::string_view name;
  int height = 0;
  int minWidth = 0;
};

// The plain player's bar first, then skin1 ... skin14.
inline constexpr LookSize kLookSizes[] = {
    {"player", 20, 200}, {"skin1", 50, 200},  {"skin2", 56, 200},  {"skin3", 34, 270},
    {"skin4", 50, 200},  {"skin5", 30, 240},  {"skin6", 36, 240},  {"skin7", 40, 260},
    {"skin8", 44, 200},  {"skin9", 42, 240},  {"skin10", 56, 220}, {"skin11", 40, 260},
    {"skin12", 40, 300}, {"skin13", 43, 240}, {"skin14", 55, 250},
};

// The size of the look `name`; a name not in the table is a programming error.
constexpr const LookSize& LookSizeOf(std::string_view name) {
  for (const LookSize& size : kLookSizes) {
    if (size.name == name) return size;
  }
  throw std::logic_error("no such look");
}

}  // namespace clipray::players
