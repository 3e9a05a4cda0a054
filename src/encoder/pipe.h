// A stage of the encoder's pipeline: a thread of its own makes items for one
// reader through a bounded queue, so that decoding, scaling and encoding run
// on both cores while the memory held between them stays small.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "encoder/media.h"

namespace mmpeg {

// `Item` is a movable handle whose empty value ends the stream (a FramePtr or
// a PacketPtr).
template <typename Item>
class Pipe {
 public:
  using Put = std::function<void(Item)>;

  // Starts `work` on a thread of its own. It hands its items over in order
  // with the Put it is given, which waits while `capacity` items wait to be
  // read. What it raises is raised by Next after the items before it.
  Pipe(size_t capacity, std::function<void(const Put&)> work)
      : capacity_(capacity), work_(std::move(work)), thread_([this] { Run(); }) {}

  // A worker still making items is stopped at its next Put.
  ~Pipe() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  // The next item, waited for; the empty item after the last. A stop request
  // raises Stopped while waiting.
  Item Next() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!items_.empty()) {
        Item item = std::move(items_.front());
        items_.pop_front();
        changed_.notify_all();
        return item;
      }
      if (ended_) {
        if (failure_) std::rethrow_exception(failure_);
        return Item{};
      }
      changed_.wait_for(lock, std::chrono::milliseconds(50));
      ThrowIfStopped();
    }
  }

 private:
  // Raised inside the worker when the reader has gone away.
  struct Closed {};

  void Run() {
    try {
      work_([this](Item item) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return closed_ || items_.size() < capacity_; });
        if (closed_) throw Closed{};
        items_.push_back(std::move(item));
        changed_.notify_all();
      });
    } catch (const Closed&) {
    } catch (...) {
      std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }

  const size_t capacity_;
  std::function<void(const Put&)> work_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> items_;
  bool ended_ = false, closed_ = false;
  std::exception_ptr failure_;
  // Last: the thread starts once everything it uses is made.
  std::thread thread_;
};

}  // namespace mmpeg
