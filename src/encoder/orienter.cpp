#include "encoder/orienter.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace mmpeg {

Orienter::Orienter(clipray::DisplayOrientation orientation, AVPixelFormat format)
    : orientation_(orientation), format_(format), turned_(NewFrame()) {}

AVFrame& Orienter::Apply(AVFrame& source) {
  if (orientation_.Upright()) return source;
  if (!converter_ || converter_->width() != source.width || converter_->height() != source.height) {
    converter_ = std::make_unique<Scaler>(source.width, source.height, format_);
  }
  const AVFrame& stored = converter_->Convert(source);
  const int width = orientation_.DisplayedWidth(stored.width, stored.height);
  const int height = orientation_.DisplayedHeight(stored.width, stored.height);
  // A fresh buffer when the size changed or the last picture is still held
  // further on: every pixel is written below, so nothing is copied.
  if (turned_->width != width || turned_->height != height ||
      !av_frame_is_writable(turned_.get())) {
    av_frame_unref(turned_.get());
    turned_->width = width;
    turned_->height = height;
    turned_->format = format_;
    Check(av_frame_get_buffer(turned_.get(), 0), "picture buffer");
  }
  const AVPixFmtDescriptor& descriptor = *av_pix_fmt_desc_get(format_);
  for (int component = 0; component < descriptor.nb_components; ++component) {
    const AVComponentDescriptor& layout = descriptor.comp[component];
    // Components that share a plane (packed pixels) turn with it once.
    if (component > 0 && layout.plane == descriptor.comp[component - 1].plane) continue;
    const bool chroma = layout.plane == 1 || layout.plane == 2;
    const int planeWidth =
        chroma ? AV_CEIL_RSHIFT(stored.width, descriptor.log2_chroma_w) : stored.width;
    const int planeHeight =
        chroma ? AV_CEIL_RSHIFT(stored.height, descriptor.log2_chroma_h) : stored.height;
    clipray::OrientPlane(stored.data[layout.plane], stored.linesize[layout.plane], planeWidth,
                         planeHeight, layout.step, turned_->data[layout.plane],
                         turned_->linesize[layout.plane], orientation_);
  }
  return *turned_;
}

}  // namespace mmpeg
