// The room each look of the FLV player takes: the smallest width its controls
// fit in and the height of its control bar under the picture, in pixels. The
// one table of these numbers: the looks are built to it, and the test pages
// size the player by it.
#pragma once

#include <string_view>

namespace clipray {

struct LookSize {
  std::string_view fileName;  // "player.swf" for the plain player, else "skinN.swf"
  int minimumWidth = 0;
  int heightAdded = 0;  // the control bar under the picture
};

inline constexpr LookSize kPlainPlayerSize = {"player.swf", 200, 20};

// The skins, in their order in the strip of looks.
inline constexpr LookSize kSkinSizes[] = {
    {"skin1.swf", 200, 50},  {"skin2.swf", 200, 56},  {"skin3.swf", 270, 34},
    {"skin4.swf", 200, 50},  {"skin5.swf", 240, 30},  {"skin6.swf", 240, 36},
    {"skin7.swf", 260, 40},  {"skin8.swf", 200, 44},  {"skin9.swf", 240, 42},
    {"skin10.swf", 220, 56}, {"skin11.swf", 260, 40}, {"skin12.swf", 300, 40},
    {"skin13.swf", 240, 43}, {"skin14.swf", 250, 55},
};

// The size of the skin whose file is `fileName`; null for a name the table
// does not know.
constexpr const LookSize* FindSkinSize(std::string_view fileName) {
  for (const LookSize& size : kSkinSizes) {
    if (size.fileName == fileName) return &size;
  }
  return nullptr;
}

}  // namespace clipray
