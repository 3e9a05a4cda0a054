// Reads the pictures of a video file by frame index, over libavformat,
// libavcodec and libswscale (in the FFmpeg plugin, loaded on first use).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "media/image.h"

namespace clipray {

class VideoDecoder;

class MediaReader {
 public:
  MediaReader();
  ~MediaReader();
  MediaReader(const MediaReader&) = delete;
  MediaReader& operator=(const MediaReader&) = delete;

  // Opens the first video stream of `path` with a decoder for it. Returns
  // false, leaving the reader closed, when the file cannot be opened, has no
  // video stream, nothing decodes it or the FFmpeg plugin cannot be loaded;
  // Error() then says why.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const;
  const std::string& Error() const { return error_; }

  // Frames of the video stream as its container declares them, else estimated
  // from its duration and frame rate; 0 when closed or unknown.
  int64_t FrameCount() const;
  // The picture size as displayed: sides swapped when the stream's display
  // matrix turns its pictures sideways.
  int Width() const;
  int Height() const;

  // Frame `index` counted from 0 in decoding order, turned as the stream's
  // display matrix says (as players show it). Reading forward is cheap;
  // reading backwards starts again from the beginning. When the stream ends
  // before `index`, its last frame is returned; nothing when no frame decodes.
  std::optional<RgbImage> ReadFrame(int64_t index);

 private:
  std::unique_ptr<VideoDecoder> decoder_;
  std::string error_;
};

}  // namespace clipray
