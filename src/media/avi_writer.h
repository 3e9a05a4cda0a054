// Writes an AVI file of uncompressed 24-bit frames (codec "DIB "), with an
// index; past the 1 GiB of a plain AVI it goes on in OpenDML extension parts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/image.h"
#include "platform/file_descriptor.h"

namespace clipray {

class AviWriter {
 public:
  // Creates `path` (replacing it) for frames of width x height at
  // `framesPerSecond` (at least 1). `partLimit` is the most bytes one RIFF part
  // may hold; only tests change it. Raises PlatformError.
  AviWriter(const std::string& path, int width, int height, int framesPerSecond,
            uint64_t partLimit = kPlainAviLimit);
  // Finishes the file if Close was not called; errors are then swallowed.
  ~AviWriter();
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // Appends a key frame; its size must be the file's. Raises PlatformError
  // (a full disk, a frame of another size).
  void AddFrame(const RgbImage& frame);
  // Writes the indexes and headers and closes the file. Raises PlatformError.
  void Close();

  int64_t FrameCount() const { return totalFrames_; }

  static constexpr uint64_t kPlainAviLimit = uint64_t{1} << 30;

 private:
  struct Part {
    uint64_t riffStart = 0;              // position of "RIFF"
    uint64_t moviStart = 0;              // position of the "movi" list type
    std::vector<uint64_t> frameOffsets;  // position of each frame's chunk
    uint64_t indexStart = 0;             // position of this part's "ix00"
    uint32_t indexSize = 0;              // its size with its header
    uint64_t moviBytes = 0;              // sizes of the "movi" list and the part, once finished
    uint64_t riffBytes = 0;
  };

  void Write(const void* data, size_t size);
  void WriteAt(uint64_t position, const std::string& bytes);
  void StartPart();
  void FinishPart(bool last);
  std::string Headers() const;

  std::string path_;
  FileDescriptor file_;
  int width_, height_, framesPerSecond_;
  uint64_t partLimit_;
  uint32_t frameBytes_;
  uint64_t position_ = 0;
  int64_t totalFrames_ = 0;
  std::vector<Part> parts_;
  std::vector<uint8_t> frameBuffer_;
};

}  // namespace clipray
