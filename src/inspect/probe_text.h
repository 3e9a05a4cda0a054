// Reads the properties of a source from the encoder's description of it (the
// text printed for "-i"), keyed on the markers that text has always carried.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clipray {

struct ProbeFacts {
  bool soundFound = false;
  std::string soundText;      // the audio line after "Audio: ", "mp" written "MP"
  int32_t sampleRate = 0;     // Hz
  std::string channelsText;   // "Mono", "Stereo" or empty
  std::string containerName;  // "AVI", "MPEG", "WMV", "QuickTime Movie", "Real Video" or raw
  bool containerKnown = false;
  float exactDuration = 0;  // seconds with tenths
  int32_t durationSeconds = 0;
  std::string codecName;  // codec and pixel format joined by a blank
  // The frame size as found, rounded to a width that is a multiple of 4 and an
  // even height; nothing when the video line has no size.
  std::optional<int32_t> videoWidth, videoHeight;
  std::string frameRateText;  // "25.00"
  double frameRate = 0;
  int32_t frameCount = 0;
};

ProbeFacts ParseProbeText(std::string_view text);

}  // namespace clipray
