/*
 * Builds the encoder's argument vectors for probing a source, taking its first frame as a PNG,
 * pulling out its sound and encoding a movie, each led by the program path EncoderPath() picks.
 * EncoderPresent() checks both that program file and that the codec library of the libavcodec
 * major version built against can be loaded.
 */
#include "encoder_client/encoder_command.h"

#include <dlfcn.h>

#include <cmath>
#include <filesystem>

extern "C" {
#include <libavcodec/version.h>
}

#include "platform/special_folders.h"

namespace clipray {

std::string EncoderPath() {
  const std::string beside = SpecialFolder("sys") + "mmpeg";
  // Installed, the encoder is a private helper of the programs, kept out of the PATH.
  const std::string installed =
      (std::filesystem::path(ProgramFolder()).parent_path() / "lib" / "clipray" / "mmpeg").string();
  std::error_code error;
  // The build-folder path wins unless it is missing and the installed one exists; when neither
  // exists, it is still returned. The error_code overloads do not throw: a failed check counts as
  // no file.
  if (!std::filesystem::is_regular_file(beside, error) &&
      std::filesystem::is_regular_file(installed, error)) {
    return installed;
  }
  return beside;
}

bool EncoderPresent() {
  std::error_code error;
  if (!std::filesystem::is_regular_file(EncoderPath(), error)) return false;
  // The encoder cannot start without the codec library it links.
  const std::string library = "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR);
  // Only whether the library loads matters, so the handle is closed at once.
  void* handle = ::dlopen(library.c_str(), RTLD_LAZY);
  if (!handle) return false;
  ::dlclose(handle);
  return true;
}

CommandLine ProbeCommand(const std::string& source) { return {EncoderPath(), "-i", source}; }

CommandLine FirstFrameCommand(const std::string& source, int width, int height,
                              const std::string& picture, bool seek) {
  CommandLine command{EncoderPath(), "-i", source, "-vcodec", "png"};
  // Placed after "-i", so the seek applies to the input being read.
  if (seek) command.insert(command.end(), {"-ss", "1"});
  command.insert(command.end(), {"-vframes", "1", "-an", "-f", "rawvideo", "-y", "-s",
                                 std::to_string(width) + "x" + std::to_string(height), picture});
  return command;
}

CommandLine SoundCommand(const std::string& source, const std::string& wav) {
  return {EncoderPath(), "-i", source, "-vn", wav};
}

// For example, quality 93 gives 51 - 46.5 = 4.5, which rounds to 4, and 91 gives 5.5, which rounds
// to 6.
int QualityToQscale(int quality) {
  // Rounds the whole expression, halves to even (the default rounding mode).
  return static_cast<int>(std::nearbyint(51 - quality / 2.0));
}

CommandLine EncodeCommand(const EncodeOptions& options) {
  CommandLine command{EncoderPath(),
                      "-qscale",
                      std::to_string(QualityToQscale(options.quality)),
                      "-i",
                      options.input,
                      "-g",
                      options.keyframeText};
  if (!options.size.empty()) command.insert(command.end(), {"-s", options.size});
  if (options.wav.empty()) {
    command.push_back("-an");
  } else {
    command.insert(command.end(), {"-i", options.wav});
    // Any other value, such as -1 for unset, adds no sample rate or bit rate.
    switch (options.audioQuality) {
      case 0:
        command.insert(command.end(), {"-ar", "44100", "-ab", "128"});
        break;
      case 1:
        command.insert(command.end(), {"-ar", "22050", "-ab", "64"});
        break;
      case 2:
        command.insert(command.end(), {"-ar", "22050", "-ab", "32"});
        break;
    }
    command.insert(command.end(), {"-ac", options.stereo ? "2" : "1"});
  }
  // The output file comes last, after every option.
  command.push_back(options.target);
  return command;
}

}  // namespace clipray
