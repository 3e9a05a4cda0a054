// Where the FLV reader takes its bytes from: an open file or bytes in memory,
// read at any position, plus a window that serves the small header reads of the
// tag walk without a system call for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace clipray {

// Raised by the FLV reader with a message naming the file and the reason, such
// as "clip.flv: cannot open: No such file or directory".
class FlvError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bytes readable at any position; the length is fixed when the input is made.
class FlvInput {
 public:
  virtual ~FlvInput() = default;
  virtual uint64_t Length() const = 0;
  // Copies up to destination.size() bytes from `offset`; returns how many were
  // copied, fewer only when the input ends first. Raises FlvError on a read error.
  virtual size_t ReadAt(uint64_t offset, std::span<uint8_t> destination) const = 0;
};

// A file opened for reading and closed with the object.
class FlvFileInput : public FlvInput {
 public:
  // Raises FlvError naming the file and the reason when it cannot be opened.
  explicit FlvFileInput(const std::string& fileName);
  ~FlvFileInput() override;
  FlvFileInput(const FlvFileInput&) = delete;
  FlvFileInput& operator=(const FlvFileInput&) = delete;

  uint64_t Length() const override { return length_; }
  size_t ReadAt(uint64_t offset, std::span<uint8_t> destination) const override;

 private:
  std::string fileName_;
  int fd_ = -1;
  uint64_t length_ = 0;
};

// Bytes owned by someone else, who keeps them alive while the input is used.
class FlvMemoryInput : public FlvInput {
 public:
  explicit FlvMemoryInput(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Length() const override { return bytes_.size(); }
  size_t ReadAt(uint64_t offset, std::span<uint8_t> destination) const override;

 private:
  std::string_view bytes_;
};

// Serves small reads from a window of the input. A tag walk reads a few bytes
// per tag, so a window that holds several tag headers saves a read per tag; when
// the tags are larger than a window, only a short run is read at each header,
// so frame data is not pulled in just to be skipped.
class FlvWindowReader {
 public:
  static constexpr size_t kMaxPeek = 64;

  explicit FlvWindowReader(const FlvInput& input);

  uint64_t Length() const { return length_; }
  // The `count` (at most kMaxPeek) bytes at `offset`, valid until the next call,
  // or nullptr when the input ends before them.
  const uint8_t* Peek(uint64_t offset, size_t count);
  // Copies destination.size() bytes from `offset`; false when the input ends first.
  bool Read(uint64_t offset, std::span<uint8_t> destination);

 private:
  void Fill(uint64_t offset, size_t wanted, uint64_t stride);

  const FlvInput& input_;
  // Fixed with the input, and asked for at every peek: kept rather than asked of the input.
  const uint64_t length_;
  // No larger than the input, and left as allocated: every byte read is filled first.
  size_t capacity_;
  std::unique_ptr<uint8_t[]> window_;
  uint64_t windowStart_ = 0;
  size_t windowSize_ = 0;
  uint64_t lastPeek_ = 0;
  uint64_t lastStride_ = 0;
};

}  // namespace clipray
