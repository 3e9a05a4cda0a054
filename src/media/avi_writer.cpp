/*
 * Writes an AVI of bottom-up 24-bit DIB frames in one pass. The constructor writes a full header
 * block with placeholder sizes and reserved room. AddFrame appends "00db" chunks and records each
 * chunk's position in the current Part. Close finishes the last part and rewrites the headers at
 * offset 0 with the final counts. When a part would pass partLimit_, FinishPart closes it and
 * StartPart opens an "AVIX" part. Because Headers always produces the same length, rewriting it
 * never shifts the movie data. position_ follows the end of the file through Write only; WriteAt
 * patches earlier bytes without moving it.
 */
#include "media/avi_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace clipray {
namespace {

// Room kept in the headers for the OpenDML super index: one entry a part.
constexpr uint32_t kSuperIndexEntries = 256;
// The 24 header bytes of the "indx" chunk plus 16 per entry: 24 + 16 × 256 = 4120.
constexpr uint32_t kSuperIndexBytes = 24 + 16 * kSuperIndexEntries;
constexpr uint32_t kExtendedHeaderBytes = 248;  // "dmlh"
constexpr uint32_t kKeyFrame = 0x10;            // AVIIF_KEYFRAME in "idx1"
constexpr uint32_t kHasIndex = 0x10;            // AVIF_HASINDEX in "avih"

// Little-endian byte builder; U32 keeps only the low 32 bits of its argument, which U64 relies on
// to split a value into two halves.
class Bytes {
 public:
  Bytes& Text(const char* fourcc) {
    data_.append(fourcc, 4);
    return *this;
  }
  Bytes& U8(uint32_t value) {
    data_.push_back(static_cast<char>(value & 0xFF));
    return *this;
  }
  Bytes& U16(uint32_t value) {
    data_.push_back(static_cast<char>(value & 0xFF));
    data_.push_back(static_cast<char>((value >> 8) & 0xFF));
    return *this;
  }
  Bytes& U32(uint64_t value) {
    for (int shift = 0; shift < 32; shift += 8) data_.push_back(static_cast<char>(value >> shift));
    return *this;
  }
  Bytes& U64(uint64_t value) { return U32(value & 0xFFFFFFFF).U32(value >> 32); }
  Bytes& Zeros(size_t count) {
    data_.append(count, '\0');
    return *this;
  }
  const std::string& Contents() const { return data_; }

 private:
  std::string data_;
};

}  // namespace

AviWriter::AviWriter(const std::string& path, int width, int height, int framesPerSecond,
                     uint64_t partLimit)
    : path_(path),
      width_(width),
      height_(height),
      framesPerSecond_(framesPerSecond < 1 ? 1 : framesPerSecond),
      partLimit_(partLimit) {
  // The pixel count is taken in 64 bits so the product cannot overflow int before being compared.
  if (width <= 0 || height <= 0 || int64_t{width} * height > 8192 * 8192) {
    throw PlatformError("cannot write " + path + ": unsupported frame size " +
                        std::to_string(width) + "x" + std::to_string(height));
  }
  // Each row is padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16.
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  frameBytes_ = stride * static_cast<uint32_t>(height);
  frameBuffer_.resize(frameBytes_);
  file_.Reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!file_.IsOpen()) throw PlatformError("cannot create " + path + ": " + std::strerror(errno));
  // Headers reads parts_.front(), so the first part must exist before it is called.
  parts_.emplace_back();
  const std::string headers = Headers();
  Write(headers.data(), headers.size());
  // The "movi" type is the last 4 bytes written; its size field lies 4 bytes before it, where
  // FinishPart patches it.
  parts_.back().moviStart = position_ - 4;
}

AviWriter::~AviWriter() {
  if (!file_.IsOpen()) return;
  try {
    Close();
  } catch (const PlatformError&) {
    // A destructor cannot report; whoever needed the file called Close.
  }
}

// Loops because write may take only part of the buffer, retries on EINTR, and advances position_
// by what each call wrote.
void AviWriter::Write(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(file_.Get(), bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw PlatformError("cannot write " + path_ + ": " + std::strerror(errno));
    }
    bytes += written;
    size -= static_cast<size_t>(written);
    position_ += static_cast<uint64_t>(written);
  }
}

// Uses pwrite at a fixed offset, so the file offset and position_ stay where appending left them.
void AviWriter::WriteAt(uint64_t position, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::pwrite(file_.Get(), bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(position + done));
    if (written < 0) {
      if (errno == EINTR) continue;
      throw PlatformError("cannot write " + path_ + ": " + std::strerror(errno));
    }
    done += static_cast<size_t>(written);
  }
}

// Builds the whole header block from the current state, so it serves both as the placeholder at
// creation and as the final version Close writes over it.
std::string AviWriter::Headers() const {
  const bool openDml = parts_.size() > 1;
  const Part& first = parts_.front();
  const uint64_t firstFrames = first.frameOffsets.size();
  // Each size counts the list's 4-byte type plus each child with its 8-byte header: "strh" 56,
  // "strf" 40, super-index room; "avih" 56, the strl list, the odml list.
  const uint32_t strlBytes = 4 + (8 + 56) + (8 + 40) + (8 + kSuperIndexBytes);
  const uint32_t odmlBytes = 4 + 8 + kExtendedHeaderBytes;
  const uint32_t hdrlBytes = 4 + (8 + 56) + (8 + strlBytes) + (8 + odmlBytes);
  Bytes bytes;
  bytes.Text("RIFF").U32(first.riffBytes).Text("AVI ");
  bytes.Text("LIST").U32(hdrlBytes).Text("hdrl");
  bytes.Text("avih").U32(56);
  // At 25 frames a second one frame lasts 1000000 / 25 = 40000 microseconds. The frame-count field
  // holds only the first part's frames; the full count goes to "dmlh".
  bytes.U32(1000000 / framesPerSecond_)
      .U32(uint64_t{frameBytes_} * framesPerSecond_)
      .U32(0)
      .U32(kHasIndex)
      .U32(firstFrames)
      .U32(0)
      .U32(1)
      .U32(frameBytes_ + 8)
      .U32(width_)
      .U32(height_)
      .Zeros(16);
  bytes.Text("LIST").U32(strlBytes).Text("strl");
  bytes.Text("strh").U32(56);
  bytes.Text("vids").Text("DIB ").U32(0).U16(0).U16(0).U32(0);
  bytes.U32(1).U32(framesPerSecond_).U32(0).U32(totalFrames_);
  bytes.U32(frameBytes_ + 8).U32(0xFFFFFFFF).U32(0);
  bytes.U16(0).U16(0).U16(width_).U16(height_);
  // BITMAPINFOHEADER: bottom-up rows (positive height), BI_RGB, 24 bits.
  bytes.Text("strf").U32(40);
  bytes.U32(40).U32(width_).U32(height_).U16(1).U16(24).U32(0).U32(frameBytes_).Zeros(16);
  if (openDml) {
    // One 16-byte super-index entry per part: offset of its "ix00", that index's size and the
    // part's frame count; unused entries stay zero.
    bytes.Text("indx").U32(kSuperIndexBytes).U16(4).U8(0).U8(0).U32(parts_.size());
    bytes.Text("00db").Zeros(12);
    for (const Part& part : parts_) {
      bytes.U64(part.indexStart).U32(part.indexSize).U32(part.frameOffsets.size());
    }
    bytes.Zeros(16 * (kSuperIndexEntries - parts_.size()));
    bytes.Text("LIST").U32(odmlBytes).Text("odml");
    bytes.Text("dmlh").U32(kExtendedHeaderBytes).U32(totalFrames_).Zeros(kExtendedHeaderBytes - 4);
  } else {
    // Kept free so that the headers never move when the file grows past one part.
    bytes.Text("JUNK").U32(kSuperIndexBytes).Zeros(kSuperIndexBytes);
    bytes.Text("JUNK").U32(odmlBytes).Zeros(odmlBytes);
  }
  // Stays 0 in the placeholder until FinishPart records the first part's list size.
  bytes.Text("LIST").U32(first.moviBytes).Text("movi");
  return bytes.Contents();
}

// Refuses more parts than the 256 super-index entries reserved in the headers. The new RIFF and
// "movi" sizes are written as 0 and patched by FinishPart.
void AviWriter::StartPart() {
  if (parts_.size() >= kSuperIndexEntries) {
    throw PlatformError("cannot write " + path_ + ": the video is too large for an AVI file");
  }
  Part part;
  part.riffStart = position_;
  Bytes bytes;
  bytes.Text("RIFF").U32(0).Text("AVIX").Text("LIST").U32(0).Text("movi");
  parts_.push_back(part);
  Write(bytes.Contents().data(), bytes.Contents().size());
  parts_.back().moviStart = position_ - 4;
}

// Order matters: a part's "ix00" is written inside its "movi" list before that list's size is
// patched, while the first part's "idx1" follows the list and counts only in the RIFF size.
void AviWriter::FinishPart(bool last) {
  Part& part = parts_.back();
  const bool first = parts_.size() == 1;
  if (!last || !first) {
    // OpenDML standard index of this part's frames, inside its "movi" list.
    part.indexStart = position_;
    // The 8-byte chunk header, the 24-byte index header and 8 per entry: 3 frames give 8 + 24 + 24
    // = 56.
    part.indexSize = 8 + 24 + 8 * static_cast<uint32_t>(part.frameOffsets.size());
    Bytes index;
    // Entries point at frame data, relative to the part's start.
    index.Text("ix00").U32(part.indexSize - 8).U16(2).U8(0).U8(1);
    index.U32(part.frameOffsets.size()).Text("00db").U64(part.riffStart).U32(0);
    for (uint64_t offset : part.frameOffsets) {
      // Each offset points at frame data, past the chunk's 8-byte header, relative to riffStart,
      // which is the base written in the index header.
      index.U32(offset + 8 - part.riffStart).U32(frameBytes_);
    }
    Write(index.Contents().data(), index.Contents().size());
  }
  part.moviBytes = position_ - part.moviStart;
  WriteAt(part.moviStart - 4, Bytes().U32(part.moviBytes).Contents());
  if (first) {
    Bytes index;
    index.Text("idx1").U32(16 * part.frameOffsets.size());
    for (uint64_t offset : part.frameOffsets) {
      // Offsets count from the "movi" type: the first frame, at moviStart + 4, gets offset 4.
      index.Text("00db").U32(kKeyFrame).U32(offset - part.moviStart).U32(frameBytes_);
    }
    Write(index.Contents().data(), index.Contents().size());
  }
  part.riffBytes = position_ - part.riffStart - 8;
  WriteAt(part.riffStart + 4, Bytes().U32(part.riffBytes).Contents());
}

void AviWriter::AddFrame(const RgbImage& frame) {
  if (!file_.IsOpen()) throw PlatformError("cannot write " + path_ + ": the file is closed");
  if (frame.width != width_ || frame.height != height_ ||
      frame.pixels.size() != static_cast<size_t>(width_) * height_ * 3) {
    throw PlatformError("cannot write " + path_ + ": a frame of " + std::to_string(frame.width) +
                        "x" + std::to_string(frame.height) + " in a video of " +
                        std::to_string(width_) + "x" + std::to_string(height_));
  }
  Part* part = &parts_.back();
  const bool first = parts_.size() == 1;
  // This frame, and the index entries every part needs once it has more than one.
  const uint64_t indexBytes = (part->frameOffsets.size() + 1) * (first ? 16 + 8 : 8) + 32 + 8;
  // A part is only split once it holds a frame, so a single frame larger than the limit is still
  // written.
  if (position_ - part->riffStart + 8 + frameBytes_ + indexBytes > partLimit_ &&
      !part->frameOffsets.empty()) {
    FinishPart(false);
    StartPart();
    part = &parts_.back();
  }
  // DIB rows run bottom to top in blue, green, red order, each padded to 4 bytes.
  const uint32_t stride = frameBytes_ / static_cast<uint32_t>(height_);
  for (int y = 0; y < height_; ++y) {
    // The padding bytes at each row's end keep the zeros from the constructor's resize, as only
    // width × 3 bytes of each row are written.
    const uint8_t* source = &frame.pixels[static_cast<size_t>(height_ - 1 - y) * width_ * 3];
    uint8_t* target = &frameBuffer_[static_cast<size_t>(y) * stride];
    for (int x = 0; x < width_; ++x) {
      target[x * 3] = source[x * 3 + 2];
      target[x * 3 + 1] = source[x * 3 + 1];
      target[x * 3 + 2] = source[x * 3];
    }
  }
  // The chunk's position, before its 8-byte header, is what both kinds of index are built from.
  part->frameOffsets.push_back(position_);
  const std::string header = Bytes().Text("00db").U32(frameBytes_).Contents();
  Write(header.data(), header.size());
  Write(frameBuffer_.data(), frameBuffer_.size());
  ++totalFrames_;
}

// Returns at once when already closed, so a second call and the destructor do nothing. On any
// failure the descriptor is dropped before rethrowing, so the destructor does not try again.
void AviWriter::Close() {
  if (!file_.IsOpen()) return;
  try {
    FinishPart(true);
    WriteAt(0, Headers());
  } catch (...) {
    file_.Reset();
    throw;
  }
  // Closed here rather than by the owner, as closing can report a failed write.
  if (::close(file_.Release()) != 0) {
    throw PlatformError("cannot write " + path_ + ": " + std::strerror(errno));
  }
}

}  // namespace clipray
