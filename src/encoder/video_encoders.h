// The Sorenson H.263 encoding of a movie's pictures on one encoder or on
// several side by side. The library's encoder has no threads of its own, so
// with several the pictures are cut into runs of whole key-frame intervals;
// each run starts with a key frame and goes to the next encoder in turn, on a
// thread of its own, and the packets are put back in the pictures' order, so
// that the movie plays as one encoder's would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "encoder/media.h"

namespace mmpeg {

// Sets the picture number that a Sorenson H.263 picture header carries to the
// one the `frame`th picture of a stream in `timeBase` has. Leaves a packet
// that does not start with a picture header as it is.
void SetPictureNumber(AVPacket& packet, int64_t frame, AVRational timeBase);

class VideoEncoders {
 public:
  // Opens one encoder; every call opens it with the same settings.
  using Open = std::function<CodecPtr()>;
  // Takes a packet whose times count in the encoders' time base.
  using Sink = std::function<void(AVPacket&)>;

  // `count` encoders (1: the caller's thread encodes) take turns by runs of
  // `run` pictures; at most `waiting` pictures wait for each of them.
  VideoEncoders(const Open& open, int count, int64_t run, size_t waiting);
  ~VideoEncoders();
  VideoEncoders(const VideoEncoders&) = delete;
  VideoEncoders& operator=(const VideoEncoders&) = delete;

  // The first encoder, whose settings all of them share.
  const AVCodecContext& codec() const { return *codec_; }

  // Encodes a picture timed in the encoders' time base and hands the packets
  // ready by now to `sink`, in order. Raises the first failure of an encoder,
  // and Stopped on a stop request.
  void Send(FramePtr picture, const Sink& sink);
  // Encodes what is left and hands over the remaining packets.
  void Finish(const Sink& sink);

 private:
  class Worker;

  // Hands over the packets that are ready, in order; with `all`, waits for
  // every one.
  void Deliver(const Sink& sink, bool all);
  void EncodeHere(const AVFrame* picture, const Sink& sink);

  CodecPtr first_;  // until a worker takes it over
  const AVCodecContext* codec_;
  Open open_;
  int64_t run_;
  int count_;
  size_t waiting_;
  std::vector<std::unique_ptr<Worker>> workers_;
  int64_t sent_ = 0, delivered_ = 0;
};

}  // namespace mmpeg
