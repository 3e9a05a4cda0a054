#include "swf/format/output_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "swf/format/swf_error.h"

namespace clipray {

void MemoryStream::Write(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const size_t end = position_ + size;
  if (end < position_) throw SwfError("memory stream: too many bytes");
  if (end > capacity_) Reserve(std::max({end, capacity_ * 2, size_t{256}}));
  std::memcpy(data_.get() + position_, data, size);
  position_ = end;
  size_ = std::max(size_, end);
}

void MemoryStream::Seek(uint64_t position) {
  if (position > size_) {
    throw SwfError("memory stream: cannot seek to " + std::to_string(position) +
                   " beyond the end " + std::to_string(size_));
  }
  position_ = static_cast<size_t>(position);
}

void MemoryStream::Clear() {
  size_ = 0;
  position_ = 0;
}

void MemoryStream::Reserve(size_t capacity) {
  if (capacity <= capacity_) return;
  auto grown = std::make_unique_for_overwrite<uint8_t[]>(capacity);
  if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
  data_ = std::move(grown);
  capacity_ = capacity;
}

std::string MemoryStream::ToString() const {
  return size_ == 0 ? std::string()
                    : std::string(reinterpret_cast<const char*>(data_.get()), size_);
}

void CountingStream::Write(const uint8_t* /*data*/, size_t size) {
  position_ += size;
  size_ = std::max(size_, position_);
}

void CountingStream::Seek(uint64_t position) {
  if (position > size_) {
    throw SwfError("counting stream: cannot seek to " + std::to_string(position) +
                   " beyond the end " + std::to_string(size_));
  }
  position_ = position;
}

FileStream::FileStream(const std::string& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) Fail("cannot create", errno);
}

FileStream::FileStream(int fd, const std::string& name) : path_(name) {
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    const int error = errno;
    ::close(fd);
    Fail("cannot write", error);
  }
}

FileStream::~FileStream() {
  if (file_) std::fclose(file_);
}

void FileStream::Fail(const char* action, int error) {
  throw SwfError(std::string(action) + " " + path_ + ": " + std::strerror(error));
}

void FileStream::Write(const uint8_t* data, size_t size) {
  if (!file_) throw SwfError("cannot write " + path_ + ": the file is closed");
  if (size == 0) return;
  if (std::fwrite(data, 1, size, file_) != size) Fail("cannot write", errno);
  position_ += size;
  size_ = std::max(size_, position_);
}

void FileStream::Seek(uint64_t position) {
  if (!file_) throw SwfError("cannot seek in " + path_ + ": the file is closed");
  if (position > size_) {
    throw SwfError("cannot seek in " + path_ + " to " + std::to_string(position) +
                   " beyond the end " + std::to_string(size_));
  }
  if (::fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) Fail("cannot seek in", errno);
  position_ = position;
}

void FileStream::Close() {
  if (!file_) return;
  std::FILE* file = file_;
  file_ = nullptr;
  const bool flushed = std::fflush(file) == 0;
  const int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (!flushed) Fail("cannot write", error);
  if (!closed) Fail("cannot write", errno);
}

}  // namespace clipray
