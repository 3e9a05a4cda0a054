// The encoder's command lines, as argument vectors: every file name reaches the
// encoder as one untouched argument, whatever blanks, quotes or signs it holds.
#pragma once

#include <string>
#include <vector>

namespace clipray {

using CommandLine = std::vector<std::string>;

// The encoder program: beside the programs (a build folder), else in lib/clipray/
// beside their bin/ (an installed program); and the codec library it links, whose
// absence means a broken install.
std::string EncoderPath();
bool EncoderPresent();

// `mmpeg -i S`: the description of a source.
CommandLine ProbeCommand(const std::string& source);

// The first frame as a PNG of the given size: one second in, or (`seek` false,
// the second try for short clips) the very first frame.
CommandLine FirstFrameCommand(const std::string& source, int width, int height,
                              const std::string& picture, bool seek);

// The sound track as a WAV.
CommandLine SoundCommand(const std::string& source, const std::string& wav);

// 51 - quality / 2, halves to even: 100 gives 1, 90 gives 6, 3 and 1 give 50.
int QualityToQscale(int quality);

struct EncodeOptions {
  int quality = 90;
  std::string input;
  std::string keyframeText = "20";
  // Empty unless the picture is resized: then "WxH".
  std::string size;
  // Empty for no sound ("-an"); otherwise the WAV to take the sound from.
  std::string wav;
  int audioQuality = 0;  // 0: 44100 Hz 128 kbit/s, 1: 22050/64, 2: 22050/32, -1: unset
  bool stereo = true;
  std::string target;
};

CommandLine EncodeCommand(const EncodeOptions& options);

}  // namespace clipray
