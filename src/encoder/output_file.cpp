#include "encoder/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern "C" {
#include <libavutil/mem.h>
}

#include "encoder/media.h"

namespace mmpeg {
namespace {

constexpr int kBufferSize = 64 * 1024;

bool SameFile(const struct stat& a, const std::string& path) {
  struct stat b;
  return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

OutputFile::OutputFile(const std::string& path, bool overwrite,
                       const std::vector<std::string>& inputs)
    : path_(path) {
  struct stat existing;
  if (::stat(path.c_str(), &existing) == 0) {
    for (const std::string& input : inputs) {
      if (SameFile(existing, input)) {
        throw EncoderError("Output file '" + path + "' is the input '" + input + "'");
      }
    }
  }
  // Without -y an existing file is never touched, even if it appears between
  // the look and the making.
  // Opened without blocking: a named pipe nobody reads must not hang the run.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (overwrite ? O_TRUNC : O_EXCL);
  fd_ = ::open(path.c_str(), flags, 0666);
  if (fd_ < 0) {
    if (errno == EEXIST) throw EncoderError("File '" + path + "' already exists; not overwriting");
    throw EncoderError(path + ": " + std::strerror(errno));
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  struct stat made;
  removable_ = ::fstat(fd_, &made) == 0 && S_ISREG(made.st_mode);
  if (removable_) SetPartialOutput(path_);
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  if (buffer) io_ = avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, Write, Seek);
  if (!io_) {
    av_free(buffer);
    ::close(fd_);
    if (removable_) ::unlink(path_.c_str());
    SetPartialOutput("");
    throw EncoderError("out of memory");
  }
}

OutputFile::~OutputFile() {
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  if (fd_ >= 0) ::close(fd_);
  if (!kept_ && removable_) {
    ::unlink(path_.c_str());
    SetPartialOutput("");
  }
}

int OutputFile::Write(void* opaque, WrittenBytes data, int size) {
  auto* self = static_cast<OutputFile*>(opaque);
  int done = 0;
  while (done < size) {
    const ssize_t written = ::write(self->fd_, data + done, static_cast<size_t>(size - done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (self->writeError_ == 0) self->writeError_ = written < 0 ? errno : ENOSPC;
      return AVERROR(self->writeError_);
    }
    done += static_cast<int>(written);
  }
  self->position_ += done;
  self->end_ = std::max(self->end_, self->position_);
  return done;
}

int64_t OutputFile::Seek(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<OutputFile*>(opaque);
  if (whence & AVSEEK_SIZE) {
    struct stat info;
    return ::fstat(self->fd_, &info) == 0 ? info.st_size : AVERROR(errno);
  }
  const off_t position = ::lseek(self->fd_, offset, whence & ~AVSEEK_FORCE);
  if (position < 0) return AVERROR(errno);
  self->position_ = position;
  return position;
}

int64_t OutputFile::Size() const {
  const int64_t buffered = io_->write_flag ? io_->buf_ptr - io_->buffer : 0;
  return std::max(end_, position_ + buffered);
}

void OutputFile::Keep() {
  avio_flush(io_);
  const int error = writeError_ != 0 ? writeError_ : (io_->error < 0 ? AVUNERROR(io_->error) : 0);
  if (error != 0) throw EncoderError(path_ + ": " + std::strerror(error));
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) throw EncoderError(path_ + ": " + std::strerror(errno));
  kept_ = true;
  SetPartialOutput("");
}

}  // namespace mmpeg
