#include "swf/format/deflate_stream.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "swf/format/swf_error.h"

#ifdef CLIPRAY_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace clipray {
namespace {

constexpr size_t kReportEvery = 65536;

// Passes compressed bytes on to the destination and reports every 64 KiB that reached it.
class OutputCounter {
 public:
  OutputCounter(OutputStream& dest, DeflateStream::OutputReport report)
      : dest_(dest), report_(std::move(report)) {}

  // `size` compressed bytes that stand for the input from `consumedBefore` to `consumedAfter`;
  // a report inside them counts the input in proportion.
  void Write(const uint8_t* data, size_t size, uint64_t consumedBefore, uint64_t consumedAfter) {
    size_t done = 0;
    while (done < size) {
      const size_t piece = std::min(size - done, kReportEvery - sinceReport_);
      dest_.Write(data + done, piece);
      done += piece;
      sinceReport_ += piece;
      if (sinceReport_ == kReportEvery) {
        sinceReport_ = 0;
        if (report_) {
          report_(consumedBefore + (consumedAfter - consumedBefore) * done / size);
        }
      }
    }
  }

 private:
  OutputStream& dest_;
  DeflateStream::OutputReport report_;
  size_t sinceReport_ = 0;
};

// zlib's deflate at the default level through a 64 KiB output buffer.
class ZlibDeflateStream final : public DeflateStream {
 public:
  ZlibDeflateStream(OutputStream& dest, OutputReport report)
      : output_(dest, std::move(report)), buffer_(kReportEvery) {
    if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK) Fail("cannot start");
  }
  ~ZlibDeflateStream() override { deflateEnd(&stream_); }
  ZlibDeflateStream(const ZlibDeflateStream&) = delete;
  ZlibDeflateStream& operator=(const ZlibDeflateStream&) = delete;

  void Write(const uint8_t* data, size_t size) override {
    // zlib counts its input in 32-bit amounts.
    constexpr size_t kFeed = size_t{1} << 30;
    while (size > 0) {
      const size_t piece = std::min(size, kFeed);
      stream_.next_in = const_cast<Bytef*>(data);
      stream_.avail_in = static_cast<uInt>(piece);
      while (stream_.avail_in > 0) Deflate(Z_NO_FLUSH);
      data += piece;
      size -= piece;
    }
  }

  void Finish() override {
    stream_.next_in = nullptr;
    stream_.avail_in = 0;
    while (Deflate(Z_FINISH) != Z_STREAM_END) {
    }
  }

 private:
  int Deflate(int flush) {
    stream_.next_out = buffer_.data();
    stream_.avail_out = static_cast<uInt>(buffer_.size());
    const int result = deflate(&stream_, flush);
    if (result == Z_STREAM_ERROR) Fail("cannot compress");
    output_.Write(buffer_.data(), buffer_.size() - stream_.avail_out, stream_.total_in,
                  stream_.total_in);
    return result;
  }

  [[noreturn]] void Fail(const char* action) {
    throw SwfError(std::string(action) +
                   " the movie body with zlib: " + (stream_.msg ? stream_.msg : "internal error"));
  }

  OutputCounter output_;
  std::vector<Bytef> buffer_;
  z_stream stream_{};
};

#ifdef CLIPRAY_HAVE_ISAL

// Level 2 of 0 to 3: on a movie of H.263 video and MP3 it comes within 0.3 % of zlib's default
// level at a fifth of its time; level 1 is 0.7 % larger, level 3 slower and no smaller.
constexpr uint32_t kIsalLevel = 2;
constexpr size_t kLevelBuffer = ISAL_DEF_LVL2_DEFAULT;
// Large enough that a piece's flush and fresh dictionary cost nothing measurable, small enough
// that the pieces in flight stay a few MiB.
constexpr size_t kPieceSize = 1 << 20;
// Deflate looks back at most 32 KiB: each piece starts with the end of the one before as its
// dictionary, so splitting costs almost nothing in size.
constexpr size_t kDictionarySize = 32 * 1024;
// Below this a body (a movie of a few frames) is not worth a whole piece's buffer.
constexpr size_t kSmallBody = 64 * 1024;

// ISA-L sets up its level buffer itself: filling a few hundred KiB with zeros first would
// cost a short movie more than compressing it.
std::unique_ptr<uint8_t[]> NewLevelBuffer() {
  return std::make_unique_for_overwrite<uint8_t[]>(kLevelBuffer);
}

// One piece of the input compressed on its own into raw deflate blocks that end byte-aligned
// (a sync flush), or with the final block for the last piece.
struct Piece {
  // The dictionary (the end of the previous piece), then the piece's own bytes.
  std::vector<uint8_t> input;
  size_t dictionary = 0;
  bool last = false;
  uint64_t consumedAfter = 0;  // input bytes of the stream up to the end of this piece

  // Set by the compressing thread; the buffer is kept when the piece is used again.
  std::unique_ptr<uint8_t[]> output;
  size_t outputCapacity = 0;
  size_t outputSize = 0;
  uint32_t adler = 1;
  int error = COMP_OK;
  std::exception_ptr failure;  // such as no memory for the output
  bool done = false;

  size_t Size() const { return input.size() - dictionary; }

  // Room for `capacity` bytes of output, keeping the first `kept`; not zero-filled.
  void ReserveOutput(size_t capacity, size_t kept) {
    if (capacity <= outputCapacity) return;
    auto grown = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    if (kept > 0) std::copy_n(output.get(), kept, grown.get());
    output = std::move(grown);
    outputCapacity = capacity;
  }
};

void Compress(Piece& piece, uint8_t* levelBuffer) {
  isal_zstream stream;
  isal_deflate_init(&stream);
  stream.level = kIsalLevel;
  stream.level_buf = levelBuffer;
  stream.level_buf_size = static_cast<uint32_t>(kLevelBuffer);
  stream.gzip_flag = IGZIP_DEFLATE;  // the zlib header and trailer are the whole stream's
  if (piece.dictionary > 0) {
    piece.error =
        isal_deflate_set_dict(&stream, piece.input.data(), static_cast<uint32_t>(piece.dictionary));
    if (piece.error != COMP_OK) return;
  }
  uint8_t* const begin = piece.input.data() + piece.dictionary;
  stream.next_in = begin;
  stream.avail_in = static_cast<uint32_t>(piece.Size());
  stream.end_of_stream = piece.last ? 1 : 0;
  stream.flush = piece.last ? NO_FLUSH : SYNC_FLUSH;
  // Incompressible bytes grow by a few bytes per stored block.
  piece.ReserveOutput(piece.Size() + piece.Size() / 64 + 1024, 0);
  for (;;) {
    stream.next_out = piece.output.get() + stream.total_out;
    stream.avail_out = static_cast<uint32_t>(piece.outputCapacity - stream.total_out);
    piece.error = isal_deflate(&stream);
    if (piece.error != COMP_OK) return;
    // A flush is complete once all input is taken and the output was not filled up.
    const bool complete = piece.last ? stream.internal_state.state == ZSTATE_END
                                     : stream.avail_in == 0 && stream.avail_out > 0;
    if (complete) break;
    piece.ReserveOutput(piece.outputCapacity * 2, stream.total_out);
  }
  piece.outputSize = stream.total_out;
  piece.adler = isal_adler32(1, begin, piece.Size());
}

// ISA-L over pieces of 1 MiB, compressed by worker threads (or by the caller when there are
// none) and written in order by the caller: one zlib stream whose Adler-32 combines the pieces'.
class IsalDeflateStream final : public DeflateStream {
 public:
  IsalDeflateStream(OutputStream& dest, OutputReport report, int threads)
      : output_(dest, std::move(report)), threads_(threads) {
    current_ = NewPiece();
  }

  ~IsalDeflateStream() override {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  IsalDeflateStream(const IsalDeflateStream&) = delete;
  IsalDeflateStream& operator=(const IsalDeflateStream&) = delete;

  void Write(const uint8_t* data, size_t size) override {
    while (size > 0) {
      const size_t room = kPieceSize - current_->Size();
      const size_t taken = std::min(size, room);
      // A short body grows as it comes; a longer one gets room for a whole piece at once.
      const size_t needed = current_->input.size() + taken;
      if (needed > current_->input.capacity() && needed > kSmallBody) {
        current_->input.reserve(kDictionarySize + kPieceSize);
      }
      current_->input.insert(current_->input.end(), data, data + taken);
      consumed_ += taken;
      data += taken;
      size -= taken;
      if (current_->Size() == kPieceSize) Submit(false);
    }
  }

  void Finish() override {
    Submit(true);
    while (!inOrder_.empty()) WriteFirst();
    const uint8_t trailer[4] = {static_cast<uint8_t>(adler_ >> 24),
                                static_cast<uint8_t>(adler_ >> 16),
                                static_cast<uint8_t>(adler_ >> 8), static_cast<uint8_t>(adler_)};
    output_.Write(trailer, sizeof trailer, consumed_, consumed_);
  }

 private:
  // A fresh piece, or a written one again, with its buffers: new buffers would cost the
  // system time of mapping their pages afresh for every piece.
  std::shared_ptr<Piece> NewPiece(const Piece* previous = nullptr) {
    std::shared_ptr<Piece> piece;
    if (spare_.empty()) {
      piece = std::make_shared<Piece>();
    } else {
      piece = std::move(spare_.back());
      spare_.pop_back();
      piece->input.clear();
      piece->dictionary = 0;
      piece->outputSize = 0;
      piece->adler = 1;
      piece->error = COMP_OK;
      piece->failure = nullptr;
      piece->done = false;
    }
    if (previous) {
      const size_t dictionary = std::min(previous->Size(), kDictionarySize);
      piece->input.assign(previous->input.end() - static_cast<ptrdiff_t>(dictionary),
                          previous->input.end());
      piece->dictionary = dictionary;
    }
    return piece;
  }

  void Submit(bool last) {
    std::shared_ptr<Piece> piece = std::move(current_);
    piece->last = last;
    piece->consumedAfter = consumed_;
    if (!last) current_ = NewPiece(piece.get());
    inOrder_.push_back(piece);
    // The threads start once the body is longer than a piece: a short one is not worth them.
    // The caller, who has nothing else left to do, compresses the last piece itself.
    if (!last && workers_.empty()) {
      // Their memory is taken here, where a failure reaches the caller.
      for (int i = 0; i < threads_; ++i) levelBuffers_.push_back(NewLevelBuffer());
      for (auto& levelBuffer : levelBuffers_) {
        workers_.emplace_back([this, buffer = levelBuffer.get()] { Work(buffer); });
      }
    }
    if (workers_.empty() || last) {
      if (!callerBuffer_) callerBuffer_ = NewLevelBuffer();
      Compress(*piece, callerBuffer_.get());
      piece->done = true;
    } else {
      {
        std::lock_guard lock(mutex_);
        waiting_.push_back(piece);
      }
      changed_.notify_all();
    }
    // One piece more than there are threads, so that none waits while the caller makes input.
    while (inOrder_.size() > workers_.size() + 1 || (!inOrder_.empty() && FirstDone())) {
      WriteFirst();
    }
  }

  bool FirstDone() {
    std::lock_guard lock(mutex_);
    return inOrder_.front()->done;
  }

  void WriteFirst() {
    std::shared_ptr<Piece> piece = inOrder_.front();
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return piece->done; });
    }
    inOrder_.pop_front();
    if (piece->failure) std::rethrow_exception(piece->failure);
    if (piece->error != COMP_OK) {
      throw SwfError("cannot compress the movie body with ISA-L: error " +
                     std::to_string(piece->error));
    }
    const uint64_t before = piece->consumedAfter - piece->Size();
    if (!headerWritten_) {
      static constexpr uint8_t kHeader[2] = {0x78, 0x01};  // deflate, 32 KiB window
      output_.Write(kHeader, sizeof kHeader, 0, 0);
      headerWritten_ = true;
    }
    output_.Write(piece->output.get(), piece->outputSize, before, piece->consumedAfter);
    adler_ = static_cast<uint32_t>(
        adler32_combine64(adler_, piece->adler, static_cast<z_off64_t>(piece->Size())));
    // The worker is done with it.
    spare_.push_back(std::move(piece));
  }

  void Work(uint8_t* levelBuffer) {
    for (;;) {
      std::shared_ptr<Piece> piece;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
        if (closing_) return;
        piece = std::move(waiting_.front());
        waiting_.pop_front();
      }
      try {
        Compress(*piece, levelBuffer);
      } catch (...) {
        piece->failure = std::current_exception();
      }
      {
        std::lock_guard lock(mutex_);
        piece->done = true;
      }
      changed_.notify_all();
    }
  }

  OutputCounter output_;
  const int threads_;
  std::shared_ptr<Piece> current_;
  uint64_t consumed_ = 0;
  uint32_t adler_ = 1;
  bool headerWritten_ = false;
  // Submitted and not yet written, in the stream's order (the caller's thread only).
  std::deque<std::shared_ptr<Piece>> inOrder_;
  std::unique_ptr<uint8_t[]> callerBuffer_;
  std::vector<std::shared_ptr<Piece>> spare_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Piece>> waiting_;  // not yet taken by a worker
  bool closing_ = false;
  std::vector<std::unique_ptr<uint8_t[]>> levelBuffers_;  // one per worker
  std::vector<std::thread> workers_;
};

#endif

}  // namespace

bool HasDeflateEngine([[maybe_unused]] DeflateEngine engine) {
#ifdef CLIPRAY_HAVE_ISAL
  return true;
#else
  return engine == DeflateEngine::kZlib;
#endif
}

// Two threads beside the caller's building and writing took 10 to 25 % less time than none on
// two busy cores, for the same processor time.
int DeflateSettings::DefaultDeflateThreads() {
  return std::min<int>(2, static_cast<int>(std::thread::hardware_concurrency()));
}

std::unique_ptr<DeflateStream> MakeDeflateStream(OutputStream& dest,
                                                 DeflateStream::OutputReport report,
                                                 [[maybe_unused]] const DeflateSettings& settings) {
#ifdef CLIPRAY_HAVE_ISAL
  if (settings.engine == DeflateEngine::kIsal) {
    return std::make_unique<IsalDeflateStream>(dest, std::move(report), settings.threads);
  }
#endif
  return std::make_unique<ZlibDeflateStream>(dest, std::move(report));
}

}  // namespace clipray
