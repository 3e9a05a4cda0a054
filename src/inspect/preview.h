// The preview picture of the selected source: an early frame written by the
// encoder, or a frame decoded here, or the "Could not preview" placeholder.
// The picture is kept as a value (the window shows it) and saved as a PNG.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "encoder_client/encoder_command.h"
#include "media/image.h"
#include "media/media_reader.h"

namespace clipray {

// A preview file in a folder of the temporary folder that only this user can
// write: "<temp>/clipray-<uid>/first_frame.png" (or another `name`). Empty
// when no such folder can be made safely.
std::string DefaultFirstFramePath(const std::string& name = "first_frame.png");

class Preview {
 public:
  // Runs an encoder command to its end (or its bound) and lets the window
  // breathe afterwards.
  using EncoderRunner = std::function<void(const CommandLine&)>;

  // `width` x `height` is the size of the control that shows the picture, the
  // size of the placeholder.
  Preview(std::string firstFramePath, int width, int height);

  const RgbImage& Picture() const { return picture_; }
  const std::string& FirstFramePath() const { return firstFramePath_; }
  void Clear() {
    picture_ = RgbImage{};
    placeholder_ = false;
  }
  // Whether the picture is the "Could not preview" placeholder, which the
  // window may draw again in its own font and language.
  bool ShowsPlaceholder() const { return placeholder_; }

  // Has the encoder write the frame one second in (else the very first) at
  // width x height, loads it and, with `resave`, saves it again as our own PNG.
  // Succeeds when the container is known and a non-empty picture came out.
  bool ExtractFirstFrame(const std::string& source, bool containerKnown, int32_t width,
                         int32_t height, const EncoderRunner& run, bool resave = true);

  void ShowNoPreview();

  // Opens the source in the media reader; true when it is open and reports a
  // frame count other than 0.
  bool OpenDecodedSource(const std::string& source);
  int64_t DecodedFrameCount() const { return reader_.FrameCount(); }

  // Decodes frame 24 (the last one of a shorter video) into the picture, when
  // the reader is open, and saves the picture to the preview file. Raises
  // PlatformError when it cannot be saved.
  void SaveDecodedPreview();

 private:
  bool LoadFirstFrame();

  std::string firstFramePath_;
  int width_, height_;
  RgbImage picture_;
  bool placeholder_ = false;
  MediaReader reader_;
};

}  // namespace clipray
