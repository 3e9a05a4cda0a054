// Brings decoded pictures to one size and pixel format.
#pragma once

extern "C" {
#include <libswscale/swscale.h>
}

#include "encoder/media.h"

namespace mmpeg {

class Scaler {
 public:
  Scaler(int width, int height, AVPixelFormat format);
  ~Scaler();
  Scaler(const Scaler&) = delete;
  Scaler& operator=(const Scaler&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }

  // `source` itself when it already has the size and format, else a scaled
  // copy that stays valid until the next call.
  AVFrame& Convert(AVFrame& source);

 private:
  int width_, height_;
  AVPixelFormat format_;
  SwsContext* context_ = nullptr;
  FramePtr scaled_;
};

}  // namespace mmpeg
