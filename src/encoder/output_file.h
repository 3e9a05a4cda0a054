// The one file a run writes. It is made only when the run is ready to write,
// refuses to replace an existing file unless asked to, and is removed again
// unless the run finishes, so that a failed or stopped run leaves nothing that
// looks finished.
#pragma once

extern "C" {
#include <libavformat/avio.h>
#include <libavformat/version.h>
}

#include <cstdint>
#include <string>
#include <vector>

namespace mmpeg {

// The write callback's data pointer became const with libavformat 61.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WrittenBytes = const uint8_t*;
#else
using WrittenBytes = uint8_t*;
#endif

class OutputFile {
 public:
  // Raises EncoderError when the file exists and `overwrite` is false, when
  // it is one of `inputs`, or when it cannot be made.
  OutputFile(const std::string& path, bool overwrite, const std::vector<std::string>& inputs);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes and seeks go straight to the file, never through a protocol that
  // the file's name might spell.
  AVIOContext* io() const { return io_; }
  const std::string& path() const { return path_; }
  // The length of the file so far, buffered bytes included.
  int64_t Size() const;

  // Flushes and closes the file and keeps it; raises EncoderError when the
  // data did not all reach it (a full disk, say).
  void Keep();

 private:
  static int Write(void* opaque, WrittenBytes data, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);

  std::string path_;
  int fd_ = -1;
  int writeError_ = 0;              // the first errno a write or seek met
  int64_t position_ = 0, end_ = 0;  // where the next write goes; the furthest byte written
  AVIOContext* io_ = nullptr;
  bool kept_ = false;
  // Only a regular file is removed after a failure: a device such as
  // /dev/null named as the output stays where it is.
  bool removable_ = false;
};

}  // namespace mmpeg
