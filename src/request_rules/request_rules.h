// The rules that the window and clipray-convert both apply to what the user
// chose: the size that keeps the source's proportions, the keyframe interval,
// and the conversion request made from the options and the inspected source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "inspect/source_properties.h"
#include "request/conversion_request.h"

namespace clipray {

// The other side of a picture size, keeping the source's proportions: the
// product in 64 bits first, then a floating division rounded half to even.
// 0 when the source has no size on this side.
int32_t ProportionalSize(int32_t typed, int32_t sourceThis, int32_t sourceOther);

struct PictureSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const PictureSize&) const = default;
};

// The size for a source of sourceWidth x sourceHeight from the sides typed
// (nothing or 0: not given): a side not given follows the other by the
// proportional size, and a side still not positive takes the source's.
PictureSize SizeForSource(std::optional<int32_t> width, std::optional<int32_t> height,
                          int32_t sourceWidth, int32_t sourceHeight);

// The keyframe interval: 20 for no number, 1 for 0, and never more than the
// source's frames (when they are known).
int64_t KeyframeInterval(std::optional<int64_t> typed, int32_t frameCount);

// KeyframeInterval of a typed text, which counts as a number only when it is
// whole decimal digits (with an optional "-"), as text.
std::string KeyframeText(std::string_view typed, int32_t frameCount);

// The request for `options` and the source as inspection found it. The codec
// named is the missing one when the source needs a codec that is not there.
ConversionRequest MakeRequest(const RequestOptions& options, const SourceState& source);

}  // namespace clipray
