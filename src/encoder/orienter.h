// Turns decoded pictures as the video's display matrix says, so that what is
// encoded is the picture a player shows.
#pragma once

#include <memory>

#include "encoder/media.h"
#include "encoder/scaler.h"
#include "orientation/display_orientation.h"

namespace mmpeg {

class Orienter {
 public:
  // Pictures are turned in `format` (whole-byte pixels, chroma halved both
  // ways or not at all: YUV420P, RGB24), brought to it first when they differ.
  Orienter(clipray::DisplayOrientation orientation, AVPixelFormat format);

  const clipray::DisplayOrientation& orientation() const { return orientation_; }

  // `source` itself when the orientation is upright, else the turned picture,
  // valid until the next call.
  AVFrame& Apply(AVFrame& source);

 private:
  clipray::DisplayOrientation orientation_;
  AVPixelFormat format_;
  std::unique_ptr<Scaler> converter_;  // to `format_` at the stored size
  FramePtr turned_;
};

}  // namespace mmpeg
