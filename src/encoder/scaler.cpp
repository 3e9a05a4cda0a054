#include "encoder/scaler.h"

namespace mmpeg {

Scaler::Scaler(int width, int height, AVPixelFormat format)
    : width_(width), height_(height), format_(format), scaled_(NewFrame()) {}

Scaler::~Scaler() { sws_freeContext(context_); }

AVFrame& Scaler::Convert(AVFrame& source) {
  if (source.width == width_ && source.height == height_ && source.format == format_) {
    return source;
  }
  // Cached: a new context only when the source changes its size or format.
  context_ = sws_getCachedContext(context_, source.width, source.height,
                                  static_cast<AVPixelFormat>(source.format), width_, height_,
                                  format_, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!context_) {
    throw EncoderError("cannot scale " + std::to_string(source.width) + "x" +
                       std::to_string(source.height) + " pictures to " + std::to_string(width_) +
                       "x" + std::to_string(height_));
  }
  // The encoder or the queue before it may still hold the last picture: then
  // a fresh buffer, since copying what is about to be overwritten is waste.
  if (!scaled_->buf[0] || !av_frame_is_writable(scaled_.get())) {
    av_frame_unref(scaled_.get());
    scaled_->width = width_;
    scaled_->height = height_;
    scaled_->format = format_;
    Check(av_frame_get_buffer(scaled_.get(), 0), "picture buffer");
  }
  sws_scale(context_, source.data, source.linesize, 0, source.height, scaled_->data,
            scaled_->linesize);
  return *scaled_;
}

}  // namespace mmpeg
