// Our reader of the headers of an AVI (RIFF) file: the main header's picture
// size, the first video stream's record and the first sound stream's format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clipray {

// The stream header ("strh") of a stream, as far as inspection needs it.
struct AviStreamHeader {
  uint32_t handler = 0;  // FOURCC, first character in the lowest byte
  uint32_t scale = 0;
  uint32_t rate = 0;  // rate / scale is the number of frames a second
  uint32_t length = 0;
};

// The wave-format header ("strf") of a sound stream. Fields missing from a
// short header read 0.
struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t averageBytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
};

struct AviHeaders {
  int32_t width = 0;  // from the main header ("avih")
  int32_t height = 0;
  std::optional<AviStreamHeader> video;  // the first stream of type "vids"
  std::optional<WaveFormat> sound;       // the format of the first stream of type "auds"
};

// Parses the headers at the start of an AVI file. `name` is used in errors.
// Raises PlatformError when the bytes are not an AVI file with a main header.
AviHeaders ParseAviHeaders(std::string_view bytes, const std::string& name);

// Reads the header list of the AVI file at `path` and parses it.
// Raises PlatformError naming the file when it cannot be read or is no AVI.
AviHeaders ReadAviHeaders(const std::string& path);

}  // namespace clipray
