// Small value records that tags hold and the bit writer writes: colours, RECT, MATRIX, CXFORM,
// and the fixed-point conversions of the SWF format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace clipray {

// 8.8 fixed point: the integer part times 256 plus the fraction times 256 rounded to the nearest
// (ties to even). Raises SwfError for a value that does not fit in 16 bits.
uint16_t FloatToFixed8(double x);
// High byte plus low byte / 256.
double Fixed8ToFloat(uint16_t value);
// 16.16 fixed point, truncated toward zero. Raises SwfError for a value outside 32 bits.
int32_t FloatToFixed16(double x);
double Fixed16ToFloat(int32_t value);

// A colour; alpha 255 is opaque. Records choose whether they write it as RGB or RGBA.
struct Rgba {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;

  // From 0xRRGGBB, the way colours are written in scripts and pages.
  static constexpr Rgba FromRgb(uint32_t rgb, uint8_t alpha = 255) {
    return Rgba{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                static_cast<uint8_t>(rgb), alpha};
  }
  bool operator==(const Rgba&) const = default;
};

// A box in twips whose bounds always stay ordered: every setter swaps the pair it touched.
class Rect {
 public:
  Rect() = default;
  Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    SetBox(left, top, right, bottom);
  }

  int32_t Xmin() const { return xmin_; }
  int32_t Xmax() const { return xmax_; }
  int32_t Ymin() const { return ymin_; }
  int32_t Ymax() const { return ymax_; }
  void SetXmin(int32_t value);
  void SetXmax(int32_t value);
  void SetYmin(int32_t value);
  void SetYmax(int32_t value);
  // From a box in screen order.
  void SetBox(int32_t left, int32_t top, int32_t right, int32_t bottom);

 private:
  void OrderPairs();

  int32_t xmin_ = 0;
  int32_t xmax_ = 0;
  int32_t ymin_ = 0;
  int32_t ymax_ = 0;
};

// A placement matrix: scale and skew in 16.16 fixed point, translation in twips. Default is the
// identity; setting scale or skew turns its flag on, the translation is always written.
class Matrix {
 public:
  bool HasScale() const { return scale_.has_value(); }
  bool HasRotate() const { return skew_.has_value(); }
  int32_t ScaleX() const { return scale_ ? scale_->x : kOne; }
  int32_t ScaleY() const { return scale_ ? scale_->y : kOne; }
  int32_t RotateSkew0() const { return skew_ ? skew_->x : 0; }
  int32_t RotateSkew1() const { return skew_ ? skew_->y : 0; }
  int32_t TranslateX() const { return translateX_; }
  int32_t TranslateY() const { return translateY_; }

  void SetScale(double x, double y);
  void SetRotate(double skew0, double skew1);
  void SetTranslate(int32_t x, int32_t y);

 private:
  // 1.0 in 16.16 fixed point.
  static constexpr int32_t kOne = 1 << 16;
  struct Pair {
    int32_t x;
    int32_t y;
  };

  std::optional<Pair> scale_;
  std::optional<Pair> skew_;
  int32_t translateX_ = 0;
  int32_t translateY_ = 0;
};

// A colour transform: add terms clamped to -255..255, multiply terms in 8.8 clamped to 0..256.
// Setting a term turns on its group; an alpha term also turns on has-alpha.
class ColorTransform {
 public:
  enum class Channel { kRed = 0, kGreen = 1, kBlue = 2, kAlpha = 3 };
  using Terms = std::array<int, 4>;

  explicit ColorTransform(bool hasAlpha = false) : hasAlpha_(hasAlpha) {}

  int AddTerm(Channel channel) const { return add_ ? (*add_)[Index(channel)] : 0; }
  int MultiplyTerm(Channel channel) const { return multiply_ ? (*multiply_)[Index(channel)] : 256; }
  void SetAddTerm(Channel channel, int value);
  void SetMultiplyTerm(Channel channel, int value);

  bool HasAdd() const { return add_.has_value(); }
  bool HasMultiply() const { return multiply_.has_value(); }
  bool HasAlpha() const { return hasAlpha_; }
  // Chooses CXFORMWITHALPHA (on) or CXFORM (off) for writing.
  void SetHasAlpha(bool on) { hasAlpha_ = on; }

 private:
  static size_t Index(Channel channel) { return static_cast<size_t>(channel); }

  std::optional<Terms> add_;
  std::optional<Terms> multiply_;
  bool hasAlpha_;
};

}  // namespace clipray
