// The outlines of the figures a look is drawn from, as moves, lines and quadratic curves. One
// tracing serves both the movies (coordinates are script expressions, since the bar's width is
// known only when it plays) and the pictures (coordinates are numbers).
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "players/looks.h"
#include "players/script_builder.h"

namespace clipray::players {

// Numbers and expressions alike: a constant, and the smaller of two values.
inline double Constant(double value, double /*tag*/) { return value; }
inline Expr Constant(double value, const Expr& /*tag*/) { return Num(value); }
inline double Smaller(double a, double b) { return std::min(a, b); }
inline Expr Smaller(const Expr& a, const Expr& b) { return Call(Var("Math"), "min", {a, b}); }
inline Expr operator+(const Expr& a, double b) { return a + Num(b); }
inline Expr operator-(const Expr& a, double b) { return a - Num(b); }
inline Expr operator*(const Expr& a, double b) { return a * Num(b); }
inline Expr operator/(const Expr& a, double b) { return a / Num(b); }

// Traces `figure` in the box x1..x2 (numbers or expressions) by y1..y2 through `pen`, which
// has MoveTo(x, y), LineTo(x, y) and CurveTo(controlX, controlY, x, y).
template <typename N, typename Pen>
void TraceFigure(Figure figure, const N& x1, double y1, const N& x2, double y2, double radius,
                 Pen& pen) {
  auto c = [&x1](double value) { return Constant(value, x1); };
  switch (figure) {
    case Figure::kBox: {
      double yRadius = std::min(radius, (y2 - y1) / 2);
      if (yRadius <= 0) {
        pen.MoveTo(x1, c(y1));
        pen.LineTo(x2, c(y1));
        pen.LineTo(x2, c(y2));
        pen.LineTo(x1, c(y2));
        pen.LineTo(x1, c(y1));
        break;
      }
      // Corners no wider than half the box, so a short box becomes a pill, not a bow tie.
      N r = Smaller(c(yRadius), (x2 - x1) / 2.0);
      pen.MoveTo(x1 + r, c(y1));
      pen.LineTo(x2 - r, c(y1));
      pen.CurveTo(x2, c(y1), x2, c(y1 + yRadius));
      pen.LineTo(x2, c(y2 - yRadius));
      pen.CurveTo(x2, c(y2), x2 - r, c(y2));
      pen.LineTo(x1 + r, c(y2));
      pen.CurveTo(x1, c(y2), x1, c(y2 - yRadius));
      pen.LineTo(x1, c(y1 + yRadius));
      pen.CurveTo(x1, c(y1), x1 + r, c(y1));
      break;
    }
    case Figure::kEllipse: {
      // Eight quadratic arcs; each control point lies on the tangents at the arc's ends.
      N cx = (x1 + x2) / 2.0;
      N rx = (x2 - x1) / 2.0;
      double cy = (y1 + y2) / 2;
      double ry = (y2 - y1) / 2;
      const double step = std::numbers::pi / 4;
      const double reach = 1 / std::cos(step / 2);
      pen.MoveTo(cx + rx, c(cy));
      for (int k = 1; k <= 8; ++k) {
        double mid = (k - 0.5) * step;
        double end = k * step;
        pen.CurveTo(cx + rx * (std::cos(mid) * reach), c(cy + ry * std::sin(mid) * reach),
                    cx + rx * std::cos(end), c(cy + ry * std::sin(end)));
      }
      break;
    }
    case Figure::kTriangle:
      pen.MoveTo(x1, c(y1));
      pen.LineTo(x2, c((y1 + y2) / 2));
      pen.LineTo(x1, c(y2));
      pen.LineTo(x1, c(y1));
      break;
    case Figure::kBars: {
      N bar = (x2 - x1) * 0.36;
      pen.MoveTo(x1, c(y1));
      pen.LineTo(x1 + bar, c(y1));
      pen.LineTo(x1 + bar, c(y2));
      pen.LineTo(x1, c(y2));
      pen.LineTo(x1, c(y1));
      pen.MoveTo(x2 - bar, c(y1));
      pen.LineTo(x2, c(y1));
      pen.LineTo(x2, c(y2));
      pen.LineTo(x2 - bar, c(y2));
      pen.LineTo(x2 - bar, c(y1));
      break;
    }
  }
}

}  // namespace clipray::players
