// The player looks: one description per look of its control bar (height, minimum width and the
// parts it is drawn from), which both the look's movie and its picture are made from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace clipray::players {

// A fill: one colour, or a vertical gradient from `top` to `bottom` (colours as 0xRRGGBB),
// with an opacity in percent.
struct Paint {
  uint32_t top = 0;
  uint32_t bottom = 0;
  int alpha = 100;
};

Paint Solid(uint32_t color, int alpha = 100);
Paint Gradient(uint32_t top, uint32_t bottom, int alpha = 100);

// A horizontal position: `at` pixels from the bar's left edge, or from its right edge.
struct Anchor {
  double at = 0;
  bool fromRight = false;
};

Anchor Left(double at);
Anchor Right(double at);

// What a part is for, which decides when it shows and what a click on it does.
enum class Role {
  kBack,        // under everything, always shown
  kFront,       // over everything, always shown (gloss, rims)
  kButton,      // the face of the play/pause button; a click toggles playback
  kPlayGlyph,   // shown while the video is not playing
  kPauseGlyph,  // shown while it plays
  kTrack,       // the progress track; a click seeks there
  kPlayed,      // the played part of the track: its left is the track's start, its right
                // follows the played fraction (its own left and right are not used)
  kKnob,        // moves along the track with the played fraction; left and right are
                // offsets from its centre
};

enum class Figure {
  kBox,       // a rectangle, corners rounded by `radius`
  kEllipse,   // the ellipse inside the box
  kTriangle,  // a play symbol pointing right, filling the box
  kBars,      // two upright bars, the pause symbol, filling the box
};

struct Part {
  Role role = Role::kBack;
  Figure figure = Figure::kBox;
  Anchor left;
  Anchor right;
  double top = 0;
  double bottom = 0;
  double radius = 0;
  Paint fill;
  // An outline of this width in pixels (0: none) and colour.
  double lineWidth = 0;
  uint32_t lineColor = 0;
};

// A part at fixed places from the left edge, for drawings outside a look's bar.
Part FixedPart(Figure figure, double x1, double x2, double y1, double y2, Paint fill,
               double lineWidth = 0, uint32_t lineColor = 0);

struct Look {
  // "player" for the plain player's own bar, else "skinN".
  std::string name;
  int height = 0;
  int minWidth = 0;
  // Where the played fraction runs from and to.
  Anchor trackStart;
  Anchor trackEnd;
  // Drawn in this order within their role's layer.
  std::vector<Part> parts;
};

// The plain player's bar first, then skin1 ... skin14.
const std::vector<Look>& Looks();

// The x coordinate of an anchor on a bar `width` pixels wide.
double AnchorX(const Anchor& anchor, double width);

}  // namespace clipray::players
