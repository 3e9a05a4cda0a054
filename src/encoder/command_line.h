// The encoder's command line in the legacy dialect: options may stand in any
// order before the output file, each taking effect for the whole run; "-i"
// names an input and may be given twice (the second input is the sound).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mmpeg {

// The largest picture side taken: beyond it a size is a typing error or
// damage in a file, and would only end in an allocation failure.
inline constexpr int kMaxPictureSide = 16384;

enum class OutputKind {
  kFlv,      // Sorenson H.263 video and MP3 sound in FLV
  kSwf,      // the same streams in an SWF movie
  kWav,      // 16-bit PCM sound
  kPicture,  // PNG pictures written one after another, raw
};

struct Job {
  std::vector<std::string> inputs;
  std::string output;  // empty: describe the inputs
  OutputKind kind = OutputKind::kFlv;
  bool overwrite = false;               // -y
  int64_t startMicroseconds = 0;        // -ss
  std::optional<int64_t> videoFrames;   // -vframes
  bool noSound = false;                 // -an
  std::optional<int> width, height;     // -s WxH
  std::optional<double> qscale;         // -qscale
  std::optional<int> keyFrameInterval;  // -g
  std::optional<int> sampleRate;        // -ar
  std::optional<int64_t> soundBitRate;  // -ab, in bit/s
  std::optional<int> channels;          // -ac
};

struct ParsedCommandLine {
  std::optional<Job> job;
  std::string error;  // why there is no job
};

// `args` without the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace mmpeg
