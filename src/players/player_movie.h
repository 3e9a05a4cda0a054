// player.swf: the FLV player that test pages embed. It reads file, skin, image, screencolor,
// fullscreen and autostart from its parameters, shows the picture with a play symbol until a
// click, plays the FLV through a NetStream into a named video object, and drives the control
// bar, which is the skin movie loaded into it or, without a skin, its own plain bar.
#pragma once

#include <string>

#include "players/looks.h"

namespace clipray::players {

// How long a started video may go without any data before "Video not found" shows.
inline constexpr int kNotFoundMilliseconds = 5000;

// Writes the player with `plainBar` as its own bar; raises SwfError.
void WritePlayerMovie(const Look& plainBar, const std::string& path);

// Writes a skin movie for `look`; raises SwfError.
void WriteSkinMovie(const Look& look, const std::string& path);

}  // namespace clipray::players
