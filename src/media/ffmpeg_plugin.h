// The FFmpeg libraries come with a plugin loaded on first use: a program that
// only prints its help, or converts without reading pictures itself, starts
// without them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "media/image.h"

namespace clipray {

// One opened video stream (MediaReader tells what each call does).
class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  virtual int64_t FrameCount() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual std::optional<RgbImage> ReadFrame(int64_t index) = 0;
};

// What the plugin offers. Both sides are built together from this header.
struct FfmpegPlugin {
  // The first video stream of `path` with a decoder for it; nothing, with
  // `error` saying why, when it cannot be opened.
  std::unique_ptr<VideoDecoder> (*openVideo)(const std::string& path, std::string& error);
  // The long name of the installed decoder for AVI video whose handler is
  // `code` (one to four characters, blanks trimmed); nothing when none is.
  std::optional<std::string> (*aviDecoderName)(const std::string& code);
};

// The plugin's file, kept beside the programs in the build.
inline constexpr char kFfmpegPluginFile[] = "clipray-ffmpeg.so";

// The plugin linked into this program (see UseLinkedFfmpeg), else the one
// loaded, on the first call, from beside the program or from
// lib/clipray/plugins/ next to its folder. Nothing when it cannot be loaded; `error` then says why.
const FfmpegPlugin* Ffmpeg(std::string* error = nullptr);

// Makes `plugin` the one used, for programs that link it in.
void UseLinkedFfmpeg(const FfmpegPlugin* plugin);

}  // namespace clipray

// The plugin's entry point, looked up by this name in its file.
extern "C" const clipray::FfmpegPlugin* CliprayFfmpegPlugin();
