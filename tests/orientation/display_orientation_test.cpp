#include "orientation/display_orientation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavutil/display.h>
}

namespace clipray {
namespace {

struct Matrix {
  int32_t values[9];
};

// A clockwise turn by `degrees`, then a left-right mirror when `mirrored`,
// as a container stores it.
Matrix Turn(double degrees, bool mirrored) {
  Matrix matrix;
  av_display_rotation_set(matrix.values, degrees);
  av_display_matrix_flip(matrix.values, mirrored, 0);
  return matrix;
}

TEST(OrientationOfMatrix, TakesTheNearestQuarterTurnAndTheMirror) {
  struct Case {
    double degrees;
    bool mirrored;
    int quarterTurns;
  };
  const Case cases[] = {
      {0, false, 0},  {90, false, 1}, {180, false, 2}, {270, false, 3},  {-90, false, 3},
      {30, false, 0}, {60, false, 1}, {200, false, 2}, {-170, false, 2}, {0, true, 0},
      {90, true, 1},  {180, true, 2}, {270, true, 3},  {100, true, 1},
  };
  for (const Case& c : cases) {
    const DisplayOrientation orientation = OrientationOfMatrix(Turn(c.degrees, c.mirrored).values);
    EXPECT_EQ(orientation.quarterTurns, c.quarterTurns) << c.degrees << " " << c.mirrored;
    EXPECT_EQ(orientation.mirrored, c.mirrored) << c.degrees;
    EXPECT_EQ(orientation.Upright(), c.quarterTurns == 0 && !c.mirrored) << c.degrees;
    EXPECT_EQ(orientation.SidesSwapped(), c.quarterTurns % 2 == 1) << c.degrees;
  }
  // Upside down is a half turn mirrored left to right.
  Matrix upsideDown = Turn(0, false);
  av_display_matrix_flip(upsideDown.values, 0, 1);
  const DisplayOrientation flipped = OrientationOfMatrix(upsideDown.values);
  EXPECT_EQ(flipped.quarterTurns, 2);
  EXPECT_TRUE(flipped.mirrored);
  // A singular matrix shows nothing sensible: the pictures stay as stored.
  const int32_t singular[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1 << 30};
  EXPECT_TRUE(OrientationOfMatrix(singular).Upright());
}

TEST(DisplayOrientation, SwapsTheSidesOfSidewaysTurnsOnly) {
  EXPECT_EQ(DisplayOrientation{}.DisplayedWidth(640, 360), 640);
  EXPECT_EQ((DisplayOrientation{1, false}.DisplayedWidth(640, 360)), 360);
  EXPECT_EQ((DisplayOrientation{3, true}.DisplayedHeight(640, 360)), 640);
  EXPECT_EQ((DisplayOrientation{2, true}.DisplayedHeight(640, 360)), 360);
}

// Each of the eight layouts, checked against the matrix's own definition: the
// stored pixel (p, q) lands at (a p + c q, b p + d q), moved into the picture.
TEST(OrientPlane, LaysEveryPixelWhereTheMatrixSendsIt) {
  constexpr int kWidth = 3, kHeight = 2, kPixelBytes = 2, kStride = 8;
  std::vector<uint8_t> stored(kStride * kHeight, 0xEE);
  for (int q = 0; q < kHeight; ++q) {
    for (int p = 0; p < kWidth; ++p) {
      stored[q * kStride + p * kPixelBytes] = static_cast<uint8_t>(q * kWidth + p);
      stored[q * kStride + p * kPixelBytes + 1] = static_cast<uint8_t>(100 + q * kWidth + p);
    }
  }
  for (int turns = 0; turns < 4; ++turns) {
    for (const bool mirrored : {false, true}) {
      const Matrix matrix = Turn(90.0 * turns, mirrored);
      const DisplayOrientation orientation = OrientationOfMatrix(matrix.values);
      const int width = orientation.DisplayedWidth(kWidth, kHeight);
      const int height = orientation.DisplayedHeight(kWidth, kHeight);
      const int targetStride = width * kPixelBytes + 3;
      std::vector<uint8_t> shown(targetStride * height, 0xEE);
      OrientPlane(stored.data(), kStride, kWidth, kHeight, kPixelBytes, shown.data(), targetStride,
                  orientation);

      const auto at = [&](int p, int q, int row) {
        const double a = matrix.values[0] / 65536.0, b = matrix.values[1] / 65536.0;
        const double c = matrix.values[3] / 65536.0, d = matrix.values[4] / 65536.0;
        return static_cast<int>(std::lround(row == 0 ? a * p + c * q : b * p + d * q));
      };
      int left = 1 << 20, top = 1 << 20;
      for (int q = 0; q < kHeight; ++q) {
        for (int p = 0; p < kWidth; ++p) {
          left = std::min(left, at(p, q, 0));
          top = std::min(top, at(p, q, 1));
        }
      }
      for (int q = 0; q < kHeight; ++q) {
        for (int p = 0; p < kWidth; ++p) {
          const int x = at(p, q, 0) - left, y = at(p, q, 1) - top;
          ASSERT_LT(x, width);
          ASSERT_LT(y, height);
          const uint8_t* pixel = &shown[y * targetStride + x * kPixelBytes];
          EXPECT_EQ(pixel[0], q * kWidth + p) << turns << mirrored << " at " << x << "," << y;
          EXPECT_EQ(pixel[1], 100 + q * kWidth + p) << turns << mirrored;
        }
      }
      // Nothing is written past a row's pixels.
      for (int y = 0; y < height; ++y) {
        for (int x = width * kPixelBytes; x < targetStride; ++x) {
          EXPECT_EQ(shown[y * targetStride + x], 0xEE);
        }
      }
    }
  }
}

}  // namespace
}  // namespace clipray
