#include "flv/flv_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace clipray {
namespace {

constexpr size_t kWindowBytes = 64 * 1024;
// Enough for a tag header and the first bytes of its data in a file of big tags.
constexpr size_t kShortReadBytes = 256;

std::string Describe(const std::string& fileName, const std::string& reason, int error) {
  return fileName + ": " + reason + ": " + std::strerror(error);
}

}  // namespace

FlvFileInput::FlvFileInput(const std::string& fileName) : fileName_(fileName) {
  // Without blocking: opening a named pipe would wait for a writer; it is refused below.
  fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) throw FlvError(Describe(fileName, "cannot open", errno));
  struct stat status;
  if (::fstat(fd_, &status) != 0) {
    int error = errno;
    ::close(fd_);
    throw FlvError(Describe(fileName, "cannot read", error));
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd_);
    throw FlvError(Describe(fileName, "cannot read", S_ISDIR(status.st_mode) ? EISDIR : EINVAL));
  }
  length_ = static_cast<uint64_t>(status.st_size);
  // The walk reads tag headers far apart, in windows of its own: the system's
  // read-ahead would pull in all the frame data that the walk skips.
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
}

FlvFileInput::~FlvFileInput() { ::close(fd_); }

size_t FlvFileInput::ReadAt(uint64_t offset, std::span<uint8_t> destination) const {
  size_t done = 0;
  while (done < destination.size() && offset + done < length_) {
    size_t wanted = static_cast<size_t>(
        std::min<uint64_t>(destination.size() - done, length_ - (offset + done)));
    ssize_t got =
        ::pread(fd_, destination.data() + done, wanted, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw FlvError(Describe(fileName_, "cannot read", errno));
    }
    if (got == 0) break;  // the file was shortened since it was opened
    done += static_cast<size_t>(got);
  }
  return done;
}

size_t FlvMemoryInput::ReadAt(uint64_t offset, std::span<uint8_t> destination) const {
  if (offset >= bytes_.size() || destination.empty()) return 0;
  size_t count = std::min<uint64_t>(destination.size(), bytes_.size() - offset);
  std::memcpy(destination.data(), bytes_.data() + offset, count);
  return count;
}

FlvWindowReader::FlvWindowReader(const FlvInput& input)
    : input_(input),
      length_(input.Length()),
      capacity_(static_cast<size_t>(std::clamp<uint64_t>(length_, kMaxPeek, kWindowBytes))),
      window_(std::make_unique_for_overwrite<uint8_t[]>(capacity_)) {}

const uint8_t* FlvWindowReader::Peek(uint64_t offset, size_t count) {
  if (count > kMaxPeek || offset > Length() || count > Length() - offset) return nullptr;
  uint64_t stride = offset > lastPeek_ ? offset - lastPeek_ : 0;
  lastPeek_ = offset;
  // Big video tags alternate with small audio tags: the larger of the last two
  // steps tells whether a window would hold the next headers.
  std::swap(stride, lastStride_);
  stride = std::max(stride, lastStride_);
  if (offset < windowStart_ || offset + count > windowStart_ + windowSize_) {
    Fill(offset, count, stride);
    if (offset + count > windowStart_ + windowSize_) return nullptr;
  }
  return window_.get() + (offset - windowStart_);
}

void FlvWindowReader::Fill(uint64_t offset, size_t wanted, uint64_t stride) {
  // Reads far apart (big tags): a full window would be mostly frame data that is
  // skipped anyway.
  size_t size = stride < kWindowBytes / 8 ? kWindowBytes : kShortReadBytes;
  windowStart_ = offset;
  windowSize_ =
      input_.ReadAt(offset, std::span(window_.get(), std::min(std::max(size, wanted), capacity_)));
}

bool FlvWindowReader::Read(uint64_t offset, std::span<uint8_t> destination) {
  if (offset > Length() || destination.size() > Length() - offset) return false;
  if (destination.empty()) return true;
  if (destination.size() <= kMaxPeek) {
    const uint8_t* bytes = Peek(offset, destination.size());
    if (!bytes) return false;
    std::memcpy(destination.data(), bytes, destination.size());
    return true;
  }
  return input_.ReadAt(offset, destination) == destination.size();
}

}  // namespace clipray
