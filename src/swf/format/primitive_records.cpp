/*
 * Converts doubles to and from the SWF fixed-point forms and implements the setters of Rect,
 * Matrix and ColorTransform. Range failures raise SwfError, with the value printed by Describe.
 * Rect re-orders its bounds after every write, Matrix stores scale and skew already converted to
 * 16.16, and ColorTransform creates its add or multiply group on the first term set.
 */
#include "swf/format/primitive_records.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "swf/format/swf_error.h"

namespace clipray {
namespace {

// Prints a value without trailing zeros: to_string gives "1.500000" for 1.5, which becomes "1.5";
// 40000 loses its zeros and then the dot.
std::string Describe(double x) {
  std::string text = std::to_string(x);
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

uint16_t FloatToFixed8(double x) {
  if (!std::isfinite(x) || std::fabs(x) >= 32768) {
    throw SwfError("8.8 fixed-point value " + Describe(x) + " is out of range");
  }
  // Whole part and fraction are scaled separately, so the sign carries into both: -1.5 gives -256
  // + -128 = -384, stored as 0xFE80, and 1.5 gives 384, or 0x0180.
  const double whole = std::trunc(x);
  const int64_t value =
      static_cast<int64_t>(whole) * 256 + static_cast<int64_t>(std::nearbyint((x - whole) * 256));
  // Both the signed and the unsigned 8.8 forms fit in 16 bits; anything else would wrap.
  if (value < -32768 || value > 65535) {
    throw SwfError("8.8 fixed-point value " + Describe(x) + " is out of range");
  }
  return static_cast<uint16_t>(value);
}

// Both bytes are read unsigned: 0x0180 gives 1 + 128/256 = 1.5.
double Fixed8ToFloat(uint16_t value) { return (value >> 8) + (value & 0xFF) / 256.0; }

int32_t FloatToFixed16(double x) {
  // Scaling comes first, so NaN, infinity and overflow are all caught by the one check: 1.5 gives
  // 98304, and -0.00001 truncates to 0.
  const double scaled = std::trunc(x * 65536);
  if (!std::isfinite(scaled) || scaled < INT32_MIN || scaled > INT32_MAX) {
    throw SwfError("16.16 fixed-point value " + Describe(x) + " is out of range");
  }
  return static_cast<int32_t>(scaled);
}

double Fixed16ToFloat(int32_t value) { return value / 65536.0; }

void Rect::SetXmin(int32_t value) {
  xmin_ = value;
  // Re-ordering may move the value: with xmin 0 and xmax 10, SetXmin(20) leaves xmin 10 and xmax
  // 20.
  OrderPairs();
}

void Rect::SetXmax(int32_t value) {
  xmax_ = value;
  OrderPairs();
}

void Rect::SetYmin(int32_t value) {
  ymin_ = value;
  OrderPairs();
}

void Rect::SetYmax(int32_t value) {
  ymax_ = value;
  OrderPairs();
}

void Rect::SetBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  xmin_ = left;
  xmax_ = right;
  ymin_ = top;
  ymax_ = bottom;
  OrderPairs();
}

void Rect::OrderPairs() {
  if (xmin_ > xmax_) std::swap(xmin_, xmax_);
  if (ymin_ > ymax_) std::swap(ymin_, ymax_);
}

// Both conversions run before the assignment, so an out-of-range value throws and leaves the
// previous scale in place.
void Matrix::SetScale(double x, double y) { scale_ = Pair{FloatToFixed16(x), FloatToFixed16(y)}; }

void Matrix::SetRotate(double skew0, double skew1) {
  skew_ = Pair{FloatToFixed16(skew0), FloatToFixed16(skew1)};
}

void Matrix::SetTranslate(int32_t x, int32_t y) {
  translateX_ = x;
  translateY_ = y;
}

void ColorTransform::SetAddTerm(Channel channel, int value) {
  // The first add term creates all four channels at 0, so the others add nothing.
  if (!add_) add_ = Terms{0, 0, 0, 0};
  (*add_)[Index(channel)] = std::clamp(value, -255, 255);
  if (channel == Channel::kAlpha) hasAlpha_ = true;
}

void ColorTransform::SetMultiplyTerm(Channel channel, int value) {
  // 256 is 1.0 in 8.8, so channels left untouched pass through unchanged.
  if (!multiply_) multiply_ = Terms{256, 256, 256, 256};
  (*multiply_)[Index(channel)] = std::clamp(value, 0, 256);
  if (channel == Channel::kAlpha) hasAlpha_ = true;
}

}  // namespace clipray
