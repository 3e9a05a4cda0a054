#include "encoder/video_encoders.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace mmpeg {

namespace {

// The picture header opens with a 17-bit start code and a 5-bit version; the
// 8-bit picture number follows.
constexpr int kPictureNumberBit = 22;

// Hands every packet the encoder has ready to `take`.
template <typename Take>
void ReceivePackets(AVCodecContext& encoder, const Take& take) {
  for (;;) {
    PacketPtr packet = NewPacket();
    const int result = avcodec_receive_packet(&encoder, packet.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    Check(result, "video encoding");
    take(std::move(packet));
  }
}

}  // namespace

void SetPictureNumber(AVPacket& packet, int64_t frame, AVRational timeBase) {
  if (packet.size < 4 || packet.data[0] != 0 || packet.data[1] != 0 || (packet.data[2] & 0x80) == 0)
    return;
  // What the encoder writes for its own count of pictures.
  const auto number = static_cast<unsigned>((frame * 30 * timeBase.num / timeBase.den) & 0xff);
  // Bits 22 to 29, the first bit being the highest of byte 0.
  const int shift = 32 - kPictureNumberBit - 8;
  uint32_t word = static_cast<uint32_t>(packet.data[0]) << 24 | packet.data[1] << 16 |
                  packet.data[2] << 8 | packet.data[3];
  word = (word & ~(0xffu << shift)) | number << shift;
  packet.data[2] = static_cast<uint8_t>(word >> 8);
  packet.data[3] = static_cast<uint8_t>(word);
}

// One encoder on a thread of its own: pictures in through a bounded queue,
// packets out in the same order.
class VideoEncoders::Worker {
 public:
  Worker(CodecPtr codec, size_t waiting)
      : codec_(std::move(codec)), waiting_(waiting), thread_([this] { Run(); }) {}
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Waits while the queue is full.
  void Put(FramePtr picture) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (failure_) std::rethrow_exception(failure_);
      if (pictures_.size() < waiting_) {
        pictures_.push_back(std::move(picture));
        changed_.notify_all();
        return;
      }
      Wait(lock);
    }
  }

  // Encodes the pictures left and ends.
  void End() {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
  }

  // The next packet; with `wait`, waits for it. Empty when none is ready, or
  // after the last.
  PacketPtr Take(bool wait) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (failure_) std::rethrow_exception(failure_);
      if (!packets_.empty()) {
        PacketPtr packet = std::move(packets_.front());
        packets_.pop_front();
        return packet;
      }
      if (done_ || !wait) return nullptr;
      Wait(lock);
    }
  }

 private:
  // Wakes now and then to look at the stop flag.
  void Wait(std::unique_lock<std::mutex>& lock) {
    changed_.wait_for(lock, std::chrono::milliseconds(50));
    ThrowIfStopped();
  }

  void Run() {
    const auto keep = [this](PacketPtr packet) {
      std::lock_guard lock(mutex_);
      packets_.push_back(std::move(packet));
      changed_.notify_all();
    };
    try {
      for (;;) {
        FramePtr picture;
        {
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [this] { return closed_ || ending_ || !pictures_.empty(); });
          if (closed_) break;
          if (pictures_.empty()) {
            lock.unlock();
            Check(avcodec_send_frame(codec_.get(), nullptr), "video encoding");
            ReceivePackets(*codec_, keep);
            break;
          }
          picture = std::move(pictures_.front());
          pictures_.pop_front();
        }
        changed_.notify_all();
        Check(avcodec_send_frame(codec_.get(), picture.get()), "video encoding");
        ReceivePackets(*codec_, keep);
      }
    } catch (...) {
      std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    done_ = true;
    changed_.notify_all();
  }

  CodecPtr codec_;
  const size_t waiting_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<FramePtr> pictures_;
  std::deque<PacketPtr> packets_;
  bool ending_ = false, closed_ = false, done_ = false;
  std::exception_ptr failure_;
  // Last: the thread starts once everything it uses is made.
  std::thread thread_;
};

VideoEncoders::VideoEncoders(const Open& open, int count, int64_t run, size_t waiting)
    : first_(open()),
      codec_(first_.get()),
      open_(open),
      run_(std::max<int64_t>(run, 1)),
      count_(std::max(count, 1)),
      waiting_(std::max<size_t>(waiting, 1)) {}

VideoEncoders::~VideoEncoders() = default;

void VideoEncoders::Send(FramePtr picture, const Sink& sink) {
  if (count_ == 1) {
    EncodeHere(picture.get(), sink);
    return;
  }
  const int64_t index = sent_++;
  const auto turn = static_cast<size_t>(index / run_ % count_);
  // A run stands on its own: its first picture needs no earlier one.
  if (index % run_ == 0) picture->pict_type = AV_PICTURE_TYPE_I;
  // An encoder is opened when its first run comes: a short clip uses one.
  if (turn == workers_.size()) {
    workers_.push_back(std::make_unique<Worker>(turn == 0 ? std::move(first_) : open_(), waiting_));
  }
  workers_[turn]->Put(std::move(picture));
  Deliver(sink, false);
}

void VideoEncoders::Finish(const Sink& sink) {
  if (count_ == 1) {
    EncodeHere(nullptr, sink);
    return;
  }
  for (const auto& worker : workers_) worker->End();
  Deliver(sink, true);
}

void VideoEncoders::Deliver(const Sink& sink, bool all) {
  while (delivered_ < sent_) {
    Worker& worker = *workers_[static_cast<size_t>(delivered_ / run_ % count_)];
    const PacketPtr packet = worker.Take(all);
    if (!packet) {
      if (all) throw EncoderError("video encoding: a picture gave no packet");
      return;
    }
    // Each encoder counts its own pictures; the movie counts them all.
    SetPictureNumber(*packet, delivered_, codec_->time_base);
    sink(*packet);
    ++delivered_;
  }
}

void VideoEncoders::EncodeHere(const AVFrame* picture, const Sink& sink) {
  Check(avcodec_send_frame(first_.get(), picture), "video encoding");
  ReceivePackets(*first_, [&](PacketPtr packet) { sink(*packet); });
}

}  // namespace mmpeg
