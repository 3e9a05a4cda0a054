/*
 * Renders a look as an RGB picture, using the same figure tracing the movie uses. FlatPen maps
 * traced figures into picture pixels and flattens curves into polygons. Canvas fills or strokes
 * such polygons into a mask of 4 by 4 samples per pixel and blends a paint through it. DrawBar
 * paints the bar's parts role by role, bottom to top. LookPicture first paints a still scene with
 * a play symbol above the bar, while BarPicture paints the bar alone at one pixel per movie pixel.
 */
#include "players/look_picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "players/figures.h"

namespace clipray::players {

namespace {

// The player the picture shows, in the movie's pixels, and the progress it shows.
constexpr double kPlayerWidth = 300;
constexpr double kPlayerHeight = 225;
// The played part and the knob in the preview stand at 35% of the track.
constexpr double kShownFraction = 0.35;
// Samples per pixel along each axis.
constexpr int kSamples = 4;
// Pieces each quadratic curve is flattened into.
constexpr int kCurvePieces = 8;

struct Point {
  double x;
  double y;
};

using Outline = std::vector<std::vector<Point>>;

// Collects a traced figure as closed polygons, in picture pixels.
class FlatPen {
 public:
  FlatPen(double scale, double dx, double dy) : scale_(scale), dx_(dx), dy_(dy) {}
  // Each move opens a new polygon. LineTo and CurveTo add to the last one, so they need a MoveTo
  // first.
  void MoveTo(double x, double y) {
    outline_.emplace_back();
    outline_.back().push_back(Map(x, y));
  }
  void LineTo(double x, double y) { outline_.back().push_back(Map(x, y)); }
  void CurveTo(double cx, double cy, double x, double y) {
    // The curve starts at the last point already in the polygon, so only the eight points for t =
    // 1/8 to 1 are added, using (1-t)²P0 + 2t(1-t)P1 + t²P2.
    Point from = outline_.back().back();
    Point control = Map(cx, cy);
    Point to = Map(x, y);
    for (int i = 1; i <= kCurvePieces; ++i) {
      double t = static_cast<double>(i) / kCurvePieces;
      double u = 1 - t;
      outline_.back().push_back({u * u * from.x + 2 * u * t * control.x + t * t * to.x,
                                 u * u * from.y + 2 * u * t * control.y + t * t * to.y});
    }
  }
  const Outline& Result() const { return outline_; }
  Point Map(double x, double y) const { return {dx_ + x * scale_, dy_ + y * scale_}; }

 private:
  double scale_;
  double dx_;
  double dy_;
  Outline outline_;
};

class Canvas {
 public:
  Canvas(int width, int height)
      : image_(RgbImage::Filled(width, height, 0, 0, 0)),
        mask_(static_cast<size_t>(width) * height * kSamples * kSamples) {}

  // Fills the outline (even-odd), coloured by `paint` with its gradient running from y1 to y2.
  void Fill(const Outline& outline, const Paint& paint, double y1, double y2) {
    std::fill(mask_.begin(), mask_.end(), 0);
    const int columns = image_.width * kSamples;
    const int rows = image_.height * kSamples;
    std::vector<double> crossings;
    for (int row = 0; row < rows; ++row) {
      double y = (row + 0.5) / kSamples;
      crossings.clear();
      for (const auto& polygon : outline) {
        for (size_t i = 0; i < polygon.size(); ++i) {
          Point a = polygon[i];
          Point b = polygon[(i + 1) % polygon.size()];
          // The test is half-open on y, so a vertex shared by two edges counts once and horizontal
          // edges never count.
          if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
            crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
          }
        }
      }
      std::sort(crossings.begin(), crossings.end());
      // Crossings are paired in sorted order, so where polygons overlap they cancel out
      // (even-odd).
      for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
        // Marks the sample columns whose centres lie between the two crossings: crossings at 1.0
        // and 2.0 give columns ceil(3.5) = 4 to floor(7.5) = 7.
        int from = std::max(0, static_cast<int>(std::ceil(crossings[i] * kSamples - 0.5)));
        int to =
            std::min(columns - 1, static_cast<int>(std::floor(crossings[i + 1] * kSamples - 0.5)));
        for (int column = from; column <= to; ++column) Mark(column, row);
      }
    }
    Blend(paint, y1, y2);
  }

  // Strokes the outline with a line `width` pixels wide.
  void Stroke(const Outline& outline, double width, uint32_t color) {
    std::fill(mask_.begin(), mask_.end(), 0);
    // A width below 0.75 pixel is drawn as 0.75.
    const double half = std::max(width, 0.75) / 2;
    for (const auto& polygon : outline) {
      // Only segments between consecutive points are stroked; each figure closes itself by tracing
      // back to its first point.
      for (size_t i = 0; i + 1 < polygon.size(); ++i)
        StrokeSegment(polygon[i], polygon[i + 1], half);
    }
    Blend(Solid(color), 0, 1);
  }

  const RgbImage& Image() const { return image_; }

 private:
  void Mark(int column, int row) {
    mask_[static_cast<size_t>(row) * image_.width * kSamples + column] = 1;
  }

  void StrokeSegment(Point a, Point b, double half) {
    const int columns = image_.width * kSamples;
    const int rows = image_.height * kSamples;
    // The segment's bounding box, grown by half the width, converted to samples and clipped to the
    // mask, limits the samples tested.
    int x0 = std::max(0, static_cast<int>((std::min(a.x, b.x) - half) * kSamples));
    int x1 = std::min(columns - 1, static_cast<int>((std::max(a.x, b.x) + half) * kSamples) + 1);
    int y0 = std::max(0, static_cast<int>((std::min(a.y, b.y) - half) * kSamples));
    int y1 = std::min(rows - 1, static_cast<int>((std::max(a.y, b.y) + half) * kSamples) + 1);
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    double length2 = dx * dx + dy * dy;
    for (int row = y0; row <= y1; ++row) {
      for (int column = x0; column <= x1; ++column) {
        double px = (column + 0.5) / kSamples;
        double py = (row + 0.5) / kSamples;
        // t projects the sample centre onto the segment, clamped to its ends, so the ends come out
        // round; a zero-length segment tests the distance to a.
        double t =
            length2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
        double ex = a.x + t * dx - px;
        double ey = a.y + t * dy - py;
        if (ex * ex + ey * ey <= half * half) Mark(column, row);
      }
    }
  }

  // Blends the paint into the picture where the mask is set.
  void Blend(const Paint& paint, double y1, double y2) {
    for (int y = 0; y < image_.height; ++y) {
      // The gradient position of a pixel row: rows outside y1..y2 take the nearest end colour, and
      // an empty range uses the top colour.
      double t = y2 > y1 ? std::clamp((y + 0.5 - y1) / (y2 - y1), 0.0, 1.0) : 0.0;
      uint8_t color[3];
      for (int channel = 0; channel < 3; ++channel) {
        // Shifts of 16, 8 and 0 read red, green and blue from 0xRRGGBB.
        int shift = 16 - 8 * channel;
        double top = (paint.top >> shift) & 0xFF;
        double bottom = (paint.bottom >> shift) & 0xFF;
        color[channel] = static_cast<uint8_t>(std::lround(top + (bottom - top) * t));
      }
      for (int x = 0; x < image_.width; ++x) {
        int covered = 0;
        for (int sy = 0; sy < kSamples; ++sy) {
          const uint8_t* samples =
              &mask_[(static_cast<size_t>(y) * kSamples + sy) * image_.width * kSamples +
                     static_cast<size_t>(x) * kSamples];
          for (int sx = 0; sx < kSamples; ++sx) covered += samples[sx];
        }
        if (covered == 0) continue;
        // Coverage scales the paint's alpha percentage: alpha 100 with 8 of 16 samples set gives
        // 0.5, so the pixel becomes half old colour and half paint.
        double alpha = paint.alpha / 100.0 * covered / (kSamples * kSamples);
        uint8_t* pixel = &image_.pixels[(static_cast<size_t>(y) * image_.width + x) * 3];
        for (int channel = 0; channel < 3; ++channel) {
          pixel[channel] = static_cast<uint8_t>(
              std::lround(pixel[channel] * (1 - alpha) + color[channel] * alpha));
        }
      }
    }
  }

  RgbImage image_;
  std::vector<uint8_t> mask_;
};

// Draws one part with its box from x1 to x2 (movie pixels), shifted by (dx, dy).
void DrawPart(Canvas& canvas, const Part& part, double x1, double x2, double scale, double dx,
              double dy) {
  FlatPen pen(scale, dx, dy);
  TraceFigure(part.figure, x1, part.top, x2, part.bottom, part.radius, pen);
  // The gradient runs from the part's top to its bottom in picture rows, whatever the figure's
  // shape.
  canvas.Fill(pen.Result(), part.fill, pen.Map(0, part.top).y, pen.Map(0, part.bottom).y);
  // The outline is stroked after the fill, so it lies over it.
  if (part.lineWidth > 0) canvas.Stroke(pen.Result(), part.lineWidth * scale, part.lineColor);
}

}  // namespace

namespace {

// Draws the bar of `look`, `width` movie pixels wide, with its top at `top`, at `fraction` of
// the track, playing or not.
void DrawBar(Canvas& canvas, const Look& look, double width, double scale, double top,
             double fraction, bool playing) {
  auto draw = [&](const Part& part, double x1, double x2, double dx) {
    DrawPart(canvas, part, x1, x2, scale, dx * scale, top * scale);
  };
  // The played part ends at the given fraction of the track: at 0.35 of a track from 10 to 290,
  // that is 108.
  const double start = AnchorX(look.trackStart, width);
  const double end = start + (AnchorX(look.trackEnd, width) - start) * fraction;
  // Only one of the two glyphs is drawn, the pause glyph while playing; the other roles follow the
  // layer order of the movie's bar.
  for (Role role : {Role::kBack, Role::kTrack, Role::kPlayed, Role::kKnob, Role::kButton,
                    playing ? Role::kPauseGlyph : Role::kPlayGlyph, Role::kFront}) {
    for (const Part& part : look.parts) {
      if (part.role != role) continue;
      switch (role) {
        case Role::kPlayed:
          draw(part, start, end, 0);
          break;
        case Role::kKnob:
          // The knob keeps its own offsets and is shifted by the played end, as the movie moves
          // its clip.
          draw(part, part.left.at, part.right.at, end);
          break;
        default:
          draw(part, AnchorX(part.left, width), AnchorX(part.right, width), 0);
          break;
      }
    }
  }
}

}  // namespace

RgbImage LookPicture(const Look& look) {
  Canvas canvas(kPictureWidth, kPictureHeight);
  const double scale = kPictureWidth / kPlayerWidth;
  const double width = kPlayerWidth;
  // The still fills the player above the bar, which is drawn at this height.
  const double area = kPlayerHeight - look.height;
  auto draw = [&](const Part& part, double x1, double x2, double dx = 0, double dy = 0) {
    DrawPart(canvas, part, x1, x2, scale, dx * scale, dy * scale);
  };

  // The still: an evening sky over two hills, and the player's play symbol.
  draw(FixedPart(Figure::kBox, 0, width, 0, area, Gradient(0x24466E, 0xE8A26A)), 0, width);
  draw(FixedPart(Figure::kEllipse, 0, 0, area * 0.25, area * 0.25 + 22, Solid(0xFFE7A8)), 196, 218);
  draw(FixedPart(Figure::kEllipse, 0, 0, area * 0.62, area * 1.45, Solid(0x2F4A3A)), -80, 190);
  draw(FixedPart(Figure::kEllipse, 0, 0, area * 0.72, area * 1.55, Solid(0x1E3328)), 110, 420);
  const double cx = width / 2;
  const double cy = area / 2;
  // The play symbol: a disc and a triangle, traced around 0 and shifted to the centre of the
  // still.
  draw(FixedPart(Figure::kEllipse, 0, 0, -26, 26, Solid(0x000000, 55), 2, 0xFFFFFF), -26, 26, cx,
       cy);
  draw(FixedPart(Figure::kTriangle, 0, 0, -13, 13, Solid(0xFFFFFF)), -8, 13, cx, cy);

  DrawBar(canvas, look, width, scale, area, kShownFraction, false);
  return canvas.Image();
}

RgbImage BarPicture(const Look& look, int width, double fraction, bool playing) {
  Canvas canvas(width, look.height);
  // Scale 1 and no shift: one picture pixel is one movie pixel.
  DrawBar(canvas, look, width, 1, 0, fraction, playing);
  return canvas.Image();
}

void SaveLookPicture(const Look& look, const std::string& path) {
  SavePng(LookPicture(look), path);
}

}  // namespace clipray::players
