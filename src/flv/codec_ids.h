// The codes that FLV tags and the SWF records that carry their frames share: the video CodecID
// and the SoundFormat.
#pragma once

#include <cstdint>

namespace clipray {

// Video codecs; a file may hold any other 4-bit value.
enum class VideoCodecId : uint8_t {
  kSorensonH263 = 2,
  kScreenVideo = 3,
  kVp6 = 4,
  kVp6Alpha = 5,
  kScreenVideo2 = 6,
};

// Sound formats with a layout of their own in a movie; a file may hold any other 4-bit value.
enum class SoundFormatId : uint8_t {
  kMp3 = 2,
  kNellymoser = 6,
};

}  // namespace clipray
