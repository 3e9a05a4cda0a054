// Sound encoding: decoded sound of any layout, rate and sample format is
// converted to what the encoder takes, cut into the encoder's frame size and
// encoded.
#pragma once

#include <functional>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include "encoder/media.h"

namespace mmpeg {

struct SoundFormat {
  int sampleRate = 0;
  int channels = 0;
  AVSampleFormat sampleFormat = AV_SAMPLE_FMT_S16;
};

using PacketSink = std::function<void(AVPacket&)>;

class SoundEncoder {
 public:
  // `bitRate` 0 leaves the encoder's own choice. `globalHeader` as the
  // container wants it.
  SoundEncoder(const AVCodec& codec, const SoundFormat& format, int64_t bitRate, bool globalHeader);
  ~SoundEncoder();
  SoundEncoder(const SoundEncoder&) = delete;
  SoundEncoder& operator=(const SoundEncoder&) = delete;

  AVCodecContext& codec() const { return *codec_; }

  // Converts and encodes one decoded frame; each finished packet (time base:
  // one sample) goes to `sink`.
  void Push(const AVFrame& frame, const PacketSink& sink);
  // Encodes what is left and drains the encoder.
  void Finish(const PacketSink& sink);

 private:
  void Configure(const AVFrame& frame);
  // Converts `samples` samples at `input` into the FIFO; nullptr and 0 flush
  // what the resampler still holds.
  void Resample(const uint8_t** input, int samples);
  void EncodeBuffered(bool last, const PacketSink& sink);
  void Drain(const PacketSink& sink);

  CodecPtr codec_;
  SwrContext* resampler_ = nullptr;
  // What the resampler was set up for.
  int inputRate_ = 0;
  int inputFormat_ = -1;
  AVChannelLayout inputLayout_ = {};
  AVAudioFifo* fifo_ = nullptr;
  FramePtr converted_, chunk_;
  PacketPtr packet_;
  int64_t nextPts_ = 0;
};

// The sample format the encoder prefers: the planar or packed 16-bit form when
// it takes one (sound arrives as 16-bit PCM), else its first.
AVSampleFormat PreferredSampleFormat(const AVCodec& codec);

}  // namespace mmpeg
