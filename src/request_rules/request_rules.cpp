/*
 * Applies the shared sizing and keyframe rules and builds a ConversionRequest from the options
 * plus inspection's findings; KeyframeText parses text before handing it to KeyframeInterval.
 */
#include "request_rules/request_rules.h"

#include <charconv>
#include <cmath>

namespace clipray {

int32_t ProportionalSize(int32_t typed, int32_t sourceThis, int32_t sourceOther) {
  if (sourceThis == 0) return 0;
  // Example: typed width 320 with a 640x480 source gives 320*480/640 = 240; the 64-bit product
  // cannot overflow for large sides.
  const int64_t product = int64_t{typed} * sourceOther;
  return static_cast<int32_t>(std::nearbyint(static_cast<double>(product) / sourceThis));
}

PictureSize SizeForSource(std::optional<int32_t> width, std::optional<int32_t> height,
                          int32_t sourceWidth, int32_t sourceHeight) {
  PictureSize size{width.value_or(0), height.value_or(0)};
  if (size.width > 0 && size.height == 0 && sourceWidth > 0) {
    size.height = ProportionalSize(size.width, sourceWidth, sourceHeight);
  } else if (size.height > 0 && size.width == 0 && sourceHeight > 0) {
    size.width = ProportionalSize(size.height, sourceHeight, sourceWidth);
  }
  // A negative typed side also ends up with the source's size, since neither proportional branch
  // takes it.
  if (size.width <= 0) size.width = sourceWidth;
  if (size.height <= 0) size.height = sourceHeight;
  return size;
}

int64_t KeyframeInterval(std::optional<int64_t> typed, int32_t frameCount) {
  int64_t interval = typed.value_or(20);
  // Example: typed 50 with 10 frames gives 10, and typed 0 gives 1.
  if (interval == 0) interval = 1;
  if (frameCount > 0 && interval > frameCount) interval = frameCount;
  return interval;
}

std::string KeyframeText(std::string_view typed, int32_t frameCount) {
  std::optional<int64_t> number;
  int64_t value = 0;
  auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), value);
  // A leading "+", blanks or trailing characters make the text count as no number, so it gets the
  // default 20.
  if (!typed.empty() && error == std::errc() && end == typed.data() + typed.size()) number = value;
  return std::to_string(KeyframeInterval(number, frameCount));
}

ConversionRequest MakeRequest(const RequestOptions& options, const SourceState& source) {
  ConversionRequest request;
  // Copies every option through the base slice first.
  static_cast<RequestOptions&>(request) = options;
  request.route = source.sourceRoute;
  request.codecName =
      source.sourceRoute == SourceRoute::kCodecMissing ? source.missingCodec : source.codecName;
  request.sourceWidth = source.videoWidth;
  request.sourceHeight = source.videoHeight;
  request.frameCount = source.frameCount;
  request.frameRate = source.frameRate;
  request.frameRateRounded = source.wholeFrameRate;
  return request;
}

}  // namespace clipray
