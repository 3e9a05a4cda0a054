#include "players/looks.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "looks/look_sizes.h"

namespace clipray::players {

Paint Solid(uint32_t color, int alpha) { return Paint{color, color, alpha}; }
Paint Gradient(uint32_t top, uint32_t bottom, int alpha) { return Paint{top, bottom, alpha}; }
Anchor Left(double at) { return Anchor{at, false}; }

Part FixedPart(Figure figure, double x1, double x2, double y1, double y2, Paint fill,
               double lineWidth, uint32_t lineColor) {
  Part part;
  part.figure = figure;
  part.left = Left(x1);
  part.right = Left(x2);
  part.top = y1;
  part.bottom = y2;
  part.fill = fill;
  part.lineWidth = lineWidth;
  part.lineColor = lineColor;
  return part;
}
Anchor Right(double at) { return Anchor{at, true}; }

double AnchorX(const Anchor& anchor, double width) {
  return anchor.fromRight ? width - anchor.at : anchor.at;
}

namespace {

// Builds one look part by part.
class LookBuilder {
 public:
  // The height and smallest width come from the table of look sizes.
  explicit LookBuilder(std::string_view name) {
    const LookSize* size =
        name == "player" ? &kPlainPlayerSize : FindSkinSize(std::string(name) + ".swf");
    if (size == nullptr) throw std::logic_error("no such look");
    look_.name = name;
    look_.height = size->heightAdded;
    look_.minWidth = size->minimumWidth;
  }

  LookBuilder& Add(Role role, Figure figure, Anchor left, Anchor right, double top, double bottom,
                   Paint fill, double radius = 0, double lineWidth = 0, uint32_t lineColor = 0) {
    Part part;
    part.role = role;
    part.figure = figure;
    part.left = left;
    part.right = right;
    part.top = top;
    part.bottom = bottom;
    part.fill = fill;
    part.radius = radius;
    part.lineWidth = lineWidth;
    part.lineColor = lineColor;
    look_.parts.push_back(part);
    return *this;
  }

  // The whole bar's backdrop, inset by `inset` on every side.
  LookBuilder& Back(Paint fill, double inset = 0, double radius = 0, double lineWidth = 0,
                    uint32_t lineColor = 0) {
    return Add(Role::kBack, Figure::kBox, Left(inset), Right(inset), inset, look_.height - inset,
               fill, radius, lineWidth, lineColor);
  }

  // A band across the whole width, from y1 to y2.
  LookBuilder& Band(Role role, double y1, double y2, Paint fill) {
    return Add(role, Figure::kBox, Left(0), Right(0), y1, y2, fill);
  }

  // The play/pause button: its face of `size` pixels at x, centred in height, and the two
  // symbols drawn in `glyph`, taking `glyphScale` of the face.
  LookBuilder& Button(Figure face, double x, double size, Paint fill, Paint glyph,
                      double radius = 0, double lineWidth = 0, uint32_t lineColor = 0,
                      double glyphScale = 0.42) {
    double y = (look_.height - size) / 2;
    Add(Role::kButton, face, Left(x), Left(x + size), y, y + size, fill, radius, lineWidth,
        lineColor);
    double g = size * glyphScale;
    double cx = x + size / 2;
    double cy = look_.height / 2.0;
    // The triangle's weight sits left of its box; nudge it right to look centred.
    Add(Role::kPlayGlyph, Figure::kTriangle, Left(cx - g * 0.4), Left(cx + g * 0.6), cy - g / 2,
        cy + g / 2, glyph);
    Add(Role::kPauseGlyph, Figure::kBars, Left(cx - g * 0.42), Left(cx + g * 0.42), cy - g / 2,
        cy + g / 2, glyph);
    return *this;
  }

  // The progress track from `start` to `end`, `thickness` high and centred at `middle`; the
  // played part is drawn over it in `played`.
  LookBuilder& Track(Anchor start, Anchor end, double middle, double thickness, Paint track,
                     Paint played, double radius = 0, double lineWidth = 0,
                     uint32_t lineColor = 0) {
    look_.trackStart = start;
    look_.trackEnd = end;
    double top = middle - thickness / 2;
    double bottom = middle + thickness / 2;
    // A taller invisible strip makes the track easy to hit.
    Add(Role::kTrack, Figure::kBox, start, end, middle - 8, middle + 8, Solid(0x000000, 0));
    Add(Role::kTrack, Figure::kBox, start, end, top, bottom, track, radius, lineWidth, lineColor);
    Add(Role::kPlayed, Figure::kBox, start, start, top, bottom, played, radius);
    return *this;
  }

  // A knob of `size` pixels that rides on the track.
  LookBuilder& Knob(Figure figure, double width, double height, double middle, Paint fill,
                    double lineWidth = 0, uint32_t lineColor = 0, double radius = 0) {
    return Add(Role::kKnob, figure, Left(-width / 2), Left(width / 2), middle - height / 2,
               middle + height / 2, fill, radius, lineWidth, lineColor);
  }

  Look Build() const { return look_; }

 private:
  Look look_;
};

std::vector<Look> MakeLooks() {
  std::vector<Look> looks;

  // The plain player: a slim dark bar.
  looks.push_back(LookBuilder("player")
                      .Back(Gradient(0x3C3C3C, 0x1E1E1E))
                      .Band(Role::kBack, 0, 1, Solid(0x5A5A5A))
                      .Button(Figure::kBox, 0, 20, Gradient(0x4A4A4A, 0x2A2A2A), Solid(0xFFFFFF))
                      .Add(Role::kBack, Figure::kBox, Left(20), Left(21), 0, 20, Solid(0x111111))
                      .Track(Left(28), Right(8), 10, 4, Solid(0x5C5C5C), Solid(0xE8E8E8))
                      .Build());

  // 1 Silver: brushed metal, a round blue button and a blue progress with a white knob.
  looks.push_back(LookBuilder("skin1")
                      .Back(Gradient(0xF6F6F6, 0xB9B9B9))
                      .Band(Role::kBack, 0, 1, Solid(0xFFFFFF))
                      .Band(Role::kBack, 49, 50, Solid(0x8C8C8C))
                      .Button(Figure::kEllipse, 9, 34, Gradient(0x4B82E0, 0x1B3E8A),
                              Solid(0xFFFFFF), 0, 1, 0x163370)
                      .Track(Left(56), Right(16), 25, 8, Gradient(0x8A8A8A, 0xB5B5B5),
                             Gradient(0x5B9BFF, 0x1F56C4), 4, 1, 0x7A7A7A)
                      .Knob(Figure::kEllipse, 14, 14, 25, Gradient(0xFFFFFF, 0xD0D0D0), 1, 0x6E6E6E)
                      .Build());

  // 2 Midnight: deep navy with a violet rounded button and a pink progress.
  looks.push_back(
      LookBuilder("skin2")
          .Back(Gradient(0x1E2344, 0x0A0C1B))
          .Band(Role::kFront, 0, 1, Solid(0x4B52A0))
          .Button(Figure::kBox, 10, 36, Gradient(0x8A5CFF, 0x4B22C8), Solid(0xFFFFFF), 9)
          .Track(Left(58), Right(16), 28, 8, Solid(0x2C3158), Gradient(0xFF5FAE, 0xC8246F), 4)
          .Build());

  // 3 Carbon: a flat dark bar with an orange signal colour and a square knob.
  looks.push_back(LookBuilder("skin3")
                      .Back(Solid(0x262626))
                      .Band(Role::kBack, 0, 2, Solid(0xFF8C1A))
                      .Button(Figure::kBox, 0, 34, Solid(0x141414), Solid(0xFF8C1A))
                      .Track(Left(46), Right(14), 18, 4, Solid(0x444444), Solid(0xFF8C1A))
                      .Knob(Figure::kBox, 6, 14, 18, Solid(0xFFFFFF))
                      .Build());

  // 4 Ocean: a teal pill floating on a dark sea, white round button.
  looks.push_back(LookBuilder("skin4")
                      .Back(Solid(0x08323A))
                      .Back(Gradient(0x34C3D2, 0x12707F), 5, 20)
                      .Button(Figure::kEllipse, 10, 30, Solid(0xFFFFFF), Solid(0x12707F))
                      .Track(Left(50), Right(22), 25, 6, Solid(0xFFFFFF, 35), Solid(0xFFFFFF), 3)
                      .Build());

  // 5 Sunset: a warm gradient, a bare white symbol and a white knob.
  looks.push_back(
      LookBuilder("skin5")
          .Back(Gradient(0xFFA24C, 0xF0506E))
          .Button(Figure::kBox, 4, 26, Solid(0xFFFFFF, 0), Solid(0xFFFFFF), 0, 0, 0, 0.62)
          .Track(Left(40), Right(14), 15, 4, Solid(0x000000, 25), Solid(0xFFFFFF, 95), 2)
          .Knob(Figure::kEllipse, 12, 12, 15, Solid(0xFFFFFF))
          .Build());

  // 6 Forest: deep green with a leaf-green rounded button.
  looks.push_back(LookBuilder("skin6")
                      .Back(Gradient(0x456F3C, 0x1F3B1C))
                      .Band(Role::kBack, 0, 1, Solid(0x6E9A5E))
                      .Button(Figure::kBox, 5, 26, Gradient(0x9CCC65, 0x5E8F2D), Solid(0x1B3015), 6)
                      .Track(Left(42), Right(12), 18, 6, Solid(0x15290F), Solid(0xAED581), 3)
                      .Build());

  // 7 Graphite: grey metal with a gloss, a light round button and a red progress.
  looks.push_back(LookBuilder("skin7")
                      .Back(Gradient(0x62676E, 0x34373C))
                      .Button(Figure::kEllipse, 6, 28, Gradient(0xF2F2F2, 0xB0B0B0),
                              Solid(0x2E3135), 0, 1, 0x222222)
                      .Track(Left(46), Right(14), 20, 8, Solid(0x000000, 45), Solid(0xE53935), 4)
                      .Knob(Figure::kEllipse, 12, 12, 20, Solid(0xFFFFFF), 1, 0x999999)
                      .Band(Role::kFront, 0, 20, Solid(0xFFFFFF, 10))
                      .Build());

  // 8 Paper: cream and ink, an outlined round button and a hairline track.
  looks.push_back(
      LookBuilder("skin8")
          .Back(Solid(0xFBF8F1))
          .Band(Role::kBack, 43, 44, Solid(0xD8D0BE))
          .Button(Figure::kEllipse, 8, 28, Solid(0xFFFFFF), Solid(0x333333), 0, 2, 0x333333)
          .Track(Left(48), Right(16), 22, 2, Solid(0xD8D0BE), Solid(0x333333))
          .Knob(Figure::kEllipse, 10, 10, 22, Solid(0x333333))
          .Build());

  // 9 Neon: black with glowing cyan outlines.
  looks.push_back(
      LookBuilder("skin9")
          .Back(Solid(0x050507))
          .Band(Role::kFront, 0, 1, Solid(0x00FFC6, 70))
          .Button(Figure::kBox, 7, 28, Solid(0x003A2E, 60), Solid(0x00FFC6), 4, 2, 0x00FFC6)
          .Track(Left(46), Right(14), 21, 4, Solid(0x0F3D35), Solid(0x00FFC6), 2)
          .Knob(Figure::kEllipse, 12, 12, 21, Solid(0x050507), 2, 0x00FFC6)
          .Build());

  // 10 Royal: claret with gold rims and a gold round button.
  looks.push_back(LookBuilder("skin10")
                      .Back(Gradient(0x9A2036, 0x4A0814))
                      .Band(Role::kFront, 0, 2, Solid(0xD4AF37))
                      .Band(Role::kFront, 54, 56, Solid(0xD4AF37))
                      .Button(Figure::kEllipse, 10, 36, Gradient(0xF7DC7A, 0xB8901E),
                              Solid(0x5A0A1A), 0, 1, 0x8A6A12)
                      .Track(Left(58), Right(16), 28, 8, Solid(0x33040C),
                             Gradient(0xF7DC7A, 0xC9A227), 4, 1, 0x8A6A12)
                      .Build());

  // 11 Ice: frosted white and blue.
  looks.push_back(
      LookBuilder("skin11")
          .Back(Gradient(0xFFFFFF, 0xD3EAFA), 0, 0, 1, 0x9CC7E6)
          .Button(Figure::kBox, 6, 28, Gradient(0x5BB0EE, 0x2A78C2), Solid(0xFFFFFF), 14)
          .Track(Left(46), Right(14), 20, 8, Solid(0xBFDDF2), Solid(0x2A78C2), 4)
          .Knob(Figure::kEllipse, 14, 14, 20, Solid(0xFFFFFF), 2, 0x2A78C2)
          .Build());

  // 12 Studio: a console with a separate button panel and a level meter.
  LookBuilder studio("skin12");
  studio.Back(Gradient(0x444444, 0x2E2E2E))
      .Add(Role::kBack, Figure::kBox, Left(0), Left(44), 0, 40, Gradient(0x2A2A2A, 0x1A1A1A))
      .Add(Role::kBack, Figure::kBox, Left(44), Left(45), 0, 40, Solid(0x000000))
      .Button(Figure::kBox, 8, 28, Solid(0x1A1A1A, 0), Solid(0x4CAF50), 0, 0, 0, 0.6)
      .Track(Left(56), Right(84), 20, 6, Solid(0x1C1C1C), Gradient(0x8BE08F, 0x3C9A40), 1)
      .Add(Role::kBack, Figure::kBox, Right(72), Right(10), 9, 31, Solid(0x161616), 3, 1, 0x555555);
  const double levels[] = {8, 12, 16, 11, 18, 14, 9};
  for (int i = 0; i < 7; ++i) {
    double x = 66 - i * 8;
    studio.Add(Role::kBack, Figure::kBox, Right(x), Right(x - 5), 28 - levels[i], 28,
               Solid(i < 5 ? 0x4CAF50 : 0xE0C040));
  }
  looks.push_back(studio.Build());

  // 13 Candy: a pink pill with a white button and a white knob.
  looks.push_back(LookBuilder("skin13")
                      .Back(Solid(0xFFFFFF))
                      .Back(Gradient(0xFFC6DC, 0xFF7FB0), 3, 18, 1, 0xE0608F)
                      .Button(Figure::kEllipse, 8, 27, Solid(0xFFFFFF), Solid(0xFF5C9A))
                      .Track(Left(46), Right(18), 21.5, 6, Solid(0xFFFFFF, 45), Solid(0xFFFFFF), 3)
                      .Knob(Figure::kEllipse, 13, 13, 21.5, Solid(0xFFFFFF), 2, 0xFF5C9A)
                      .Build());

  // 14 Bronze: warm brown with a bevelled bronze button.
  looks.push_back(
      LookBuilder("skin14")
          .Back(Gradient(0x8C5A2B, 0x4A2C11))
          .Band(Role::kBack, 0, 1, Solid(0xC08850))
          .Band(Role::kBack, 54, 55, Solid(0x2A1808))
          .Add(Role::kBack, Figure::kEllipse, Left(7), Left(48), 7, 48, Solid(0x2A1808))
          .Button(Figure::kEllipse, 9, 37, Gradient(0xF0B070, 0x9A5C22), Solid(0x3A2008), 0, 1,
                  0xF7D0A0)
          .Track(Left(60), Right(18), 27.5, 8, Solid(0x2E1B0A), Gradient(0xF0B070, 0xB87434), 4, 1,
                 0x6A4420)
          .Knob(Figure::kEllipse, 16, 16, 27.5, Gradient(0xF7D0A0, 0xB87434), 1, 0x3A2008)
          .Build());

  return looks;
}

}  // namespace

const std::vector<Look>& Looks() {
  static const std::vector<Look> looks = MakeLooks();
  return looks;
}

}  // namespace clipray::players
