#include "encoder/sound.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace mmpeg {
namespace {

// A layout with the same channel count and a known order: some files say how
// many channels they have but not which.
AVChannelLayout OrderedLayout(const AVChannelLayout& layout) {
  AVChannelLayout ordered = {};
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC || layout.nb_channels <= 0) {
    av_channel_layout_default(&ordered, std::max(layout.nb_channels, 1));
  } else {
    av_channel_layout_copy(&ordered, &layout);
  }
  return ordered;
}

}  // namespace

AVSampleFormat PreferredSampleFormat(const AVCodec& codec) {
  if (!codec.sample_fmts) return AV_SAMPLE_FMT_S16;
  for (const AVSampleFormat* format = codec.sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format) {
    if (*format == AV_SAMPLE_FMT_S16 || *format == AV_SAMPLE_FMT_S16P) return *format;
  }
  return codec.sample_fmts[0];
}

SoundEncoder::SoundEncoder(const AVCodec& codec, const SoundFormat& format, int64_t bitRate,
                           bool globalHeader)
    : codec_(NewCodecContext(&codec)),
      converted_(NewFrame()),
      chunk_(NewFrame()),
      packet_(NewPacket()) {
  AVCodecContext& context = *codec_;
  context.sample_rate = format.sampleRate;
  av_channel_layout_default(&context.ch_layout, format.channels);
  context.sample_fmt = format.sampleFormat;
  context.time_base = {1, format.sampleRate};
  context.bit_rate = bitRate;
  if (globalHeader) context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int opened = avcodec_open2(&context, &codec, nullptr);
  if (opened < 0) {
    throw EncoderError(std::string("cannot open the ") + codec.name + " sound encoder for " +
                       std::to_string(format.sampleRate) + " Hz, " +
                       std::to_string(format.channels) + " channel(s): " + AvErrorText(opened));
  }
  fifo_ = av_audio_fifo_alloc(context.sample_fmt, context.ch_layout.nb_channels, 4096);
  if (!fifo_) throw EncoderError("out of memory");
}

SoundEncoder::~SoundEncoder() {
  swr_free(&resampler_);
  av_channel_layout_uninit(&inputLayout_);
  if (fifo_) av_audio_fifo_free(fifo_);
}

void SoundEncoder::Configure(const AVFrame& frame) {
  AVChannelLayout layout = OrderedLayout(frame.ch_layout);
  if (resampler_ && frame.sample_rate == inputRate_ && frame.format == inputFormat_ &&
      av_channel_layout_compare(&layout, &inputLayout_) == 0) {
    av_channel_layout_uninit(&layout);
    return;
  }
  // The sound changed its form mid-stream (or this is the first frame): a
  // fresh resampler; what the old one still held is a few samples at most.
  swr_free(&resampler_);
  av_channel_layout_uninit(&inputLayout_);
  inputLayout_ = layout;
  inputRate_ = frame.sample_rate;
  inputFormat_ = frame.format;
  AVCodecContext& context = *codec_;
  Check(swr_alloc_set_opts2(
            &resampler_, &context.ch_layout, context.sample_fmt, context.sample_rate, &inputLayout_,
            static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr),
        "sound conversion");
  Check(swr_init(resampler_), "sound conversion");
}

void SoundEncoder::Push(const AVFrame& frame, const PacketSink& sink) {
  if (frame.nb_samples <= 0 || frame.sample_rate <= 0) return;
  Configure(frame);
  Resample(const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
  EncodeBuffered(false, sink);
}

void SoundEncoder::Finish(const PacketSink& sink) {
  if (resampler_) Resample(nullptr, 0);
  EncodeBuffered(true, sink);
  Check(avcodec_send_frame(codec_.get(), nullptr), "sound encoding");
  Drain(sink);
}

void SoundEncoder::Resample(const uint8_t** input, int samples) {
  const int room = swr_get_out_samples(resampler_, samples);
  if (room <= 0) return;
  av_frame_unref(converted_.get());
  converted_->format = codec_->sample_fmt;
  converted_->nb_samples = room;
  Check(av_channel_layout_copy(&converted_->ch_layout, &codec_->ch_layout), "sound conversion");
  Check(av_frame_get_buffer(converted_.get(), 0), "sound conversion");
  const int made =
      Check(swr_convert(resampler_, converted_->data, room, input, samples), "sound conversion");
  if (made > 0) {
    Check(av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted_->data), made),
          "sound conversion");
  }
}

void SoundEncoder::EncodeBuffered(bool last, const PacketSink& sink) {
  const bool anySize =
      codec_->frame_size <= 0 || (codec_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  const bool smallLast = codec_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
  for (;;) {
    const int buffered = av_audio_fifo_size(fifo_);
    if (buffered == 0) return;
    const int size = anySize ? buffered : codec_->frame_size;
    if (buffered < size && !last) return;
    const int taken = std::min(buffered, size);
    av_frame_unref(chunk_.get());
    chunk_->format = codec_->sample_fmt;
    // The last frame is filled up with silence when the encoder wants whole frames.
    chunk_->nb_samples = buffered < size && !smallLast ? size : taken;
    Check(av_channel_layout_copy(&chunk_->ch_layout, &codec_->ch_layout), "sound encoding");
    chunk_->sample_rate = codec_->sample_rate;
    Check(av_frame_get_buffer(chunk_.get(), 0), "sound encoding");
    if (chunk_->nb_samples > taken) {
      av_samples_set_silence(chunk_->data, taken, chunk_->nb_samples - taken,
                             codec_->ch_layout.nb_channels, codec_->sample_fmt);
    }
    Check(av_audio_fifo_read(fifo_, reinterpret_cast<void**>(chunk_->data), taken),
          "sound encoding");
    chunk_->pts = nextPts_;
    nextPts_ += chunk_->nb_samples;
    Check(avcodec_send_frame(codec_.get(), chunk_.get()), "sound encoding");
    Drain(sink);
  }
}

void SoundEncoder::Drain(const PacketSink& sink) {
  for (;;) {
    const int result = avcodec_receive_packet(codec_.get(), packet_.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    Check(result, "sound encoding");
    sink(*packet_);
    av_packet_unref(packet_.get());
  }
}

}  // namespace mmpeg
