// The script of a control bar, made from its look: it draws the bar for any width and keeps its
// button and progress in step with the player, and hands clicks back to the player.
//
// The bar is a movie clip inside the player. It answers to
//   barHeight                 its height in pixels
//   layout(width)             draws it for that width
//   setPlaying(playing)       pause symbol while playing, play symbol otherwise
//   setProgress(fraction)     the played part of the track, 0 to 1
// and on a click calls its parent's barToggle() or barSeek(fraction).
#pragma once

#include <functional>
#include <string>

#include "players/looks.h"
#include "players/script_builder.h"

namespace clipray::players {

// Stores one member of the bar: on the skin's own timeline, or on a clip of the player.
using BarAssign = std::function<void(Code& code, const std::string& name, const Expr& value)>;

void DefineBar(Code& code, const Look& look, const BarAssign& assign);

// The drawing calls that fill one part on the clip `clip`, between x1 and x2.
void DrawPart(Code& code, const Expr& clip, const Part& part, const Expr& x1, const Expr& x2);

}  // namespace clipray::players
