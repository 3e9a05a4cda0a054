/*
 * Holds a movie's header fields and writes the file in one of two ways. WriteMovieStream writes a
 * body built whole in memory. StreamMovie has BuildBody hand over pieces through PassBody, which
 * writes them and empties the body stream. The header is split into the first eight bytes, which
 * are never compressed, and the rest, which in a CWS file goes through the compressor with the
 * body. signature_, version_ and fileLength_ keep the values of the last write, and streaming_
 * exists only while StreamMovie runs.
 */
#include "swf/format/swf_container.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "swf/format/bit_writer.h"
#include "swf/format/swf_error.h"

namespace clipray {
namespace {

// Writes the low byteCount bytes of value, least significant first, so 0x1234 with a count of 2
// gives 0x34 then 0x12; byteCount must not exceed 8.
void WriteLittleEndian(OutputStream& dest, uint64_t value, int byteCount) {
  uint8_t bytes[8];
  for (int i = 0; i < byteCount; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  dest.Write(bytes, byteCount);
}

int32_t ScaledCoordinate(int32_t value, int scale) {
  // The product is formed in 64 bits, so 2^30 pixels times 20 cannot wrap before CheckMagnitude
  // tests it against 2^30; 1000 pixels at scale 20 gives 20000.
  const int64_t scaled = int64_t{value} * scale;
  CheckMagnitude("frame size", "value", scaled, int64_t{1} << 30);
  return static_cast<int32_t>(scaled);
}

}  // namespace

// The file being written by StreamMovie.
struct SwfContainer::StreamedFile {
  OutputStream& dest;
  uint64_t start;  // where the file begins in dest
  DeflateSettings deflate;
  std::unique_ptr<DeflateStream> compressor;  // after the first 8 bytes; none for a plain file
  uint64_t bodyBytes = 0;
  bool headerWritten = false;
};

SwfContainer::SwfContainer() = default;

SwfContainer::SwfContainer(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, double rate,
                           bool pixelUnits) {
  // The scale must be set before SetFrameSize, which multiplies each coordinate by it.
  SetPixelUnits(pixelUnits);
  version_ = 5;
  SetFrameSize(xmin, ymin, xmax, ymax);
  SetFrameRate(rate);
}

SwfContainer::~SwfContainer() = default;

void SwfContainer::SetPixelUnits(bool on) {
  pixelUnits_ = on;
  coordinateScale_ = on ? 20 : 1;
}

void SwfContainer::SetSwfVersion(int version) {
  if (version < 1 || version > 255) {
    throw SwfError("SWF version " + std::to_string(version) + " is out of range (1 to 255)");
  }
  // With compression on, a request for version 4 stores 6.
  version_ = compressed_ ? std::max(version, 6) : version;
  Changed();
}

void SwfContainer::SetCompressed(bool on) {
  compressed_ = on;
  if (on) version_ = std::max(version_, 6);
  Changed();
}

void SwfContainer::SetFrameRate(double rate) {
  // The header holds an unsigned 8.8 value; anything else would be written as a wrong rate.
  if (!(rate >= 0 && rate < 256)) {
    throw SwfError("frame rate " + std::to_string(rate) + " is out of range (0 to 255.99)");
  }
  // In 8.8 fixed point, 12.5 frames per second is stored as 12.5 * 256 = 3200.
  frameRate_ = FloatToFixed8(rate);
  Changed();
}

double SwfContainer::FrameRateValue() const { return Fixed8ToFloat(frameRate_); }

void SwfContainer::SetFrameSize(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax) {
  frameLeft_ = ScaledCoordinate(xmin, coordinateScale_);
  frameTop_ = ScaledCoordinate(ymin, coordinateScale_);
  frameRight_ = ScaledCoordinate(xmax, coordinateScale_);
  frameBottom_ = ScaledCoordinate(ymax, coordinateScale_);
  Changed();
}

MemoryStream& SwfContainer::BodyStream() {
  // body_ points at either the owned stream or one supplied through UseBodyStream; the owned one
  // is created only when neither exists.
  if (!body_) {
    ownedBody_ = std::make_unique<MemoryStream>();
    body_ = ownedBody_.get();
  }
  return *body_;
}

void SwfContainer::UseBodyStream(MemoryStream& stream) {
  // Any tags already in the owned stream are dropped, and the caller's stream must stay alive as
  // long as the container uses it.
  ownedBody_.reset();
  body_ = &stream;
}

int SwfContainer::HeaderSize() const {
  const int width = SignedWidth({frameLeft_, frameTop_, frameRight_, frameBottom_});
  // The rectangle is a 5-bit width field followed by four fields of that width, rounded up to
  // whole bytes, plus 12 fixed bytes (3 signature, 1 version, 4 length, 2 rate, 2 count); a width
  // of 15 gives (5 + 60 + 7) / 8 = 9, so 21.
  return (5 + 4 * width + 7) / 8 + 12;
}

void SwfContainer::WriteHeader(OutputStream& dest, HeaderPart part) {
  if (part != HeaderPart::kRest) {
    dest.Write(reinterpret_cast<const uint8_t*>(signature_.data()), 3);
    dest.WriteByte(static_cast<uint8_t>(version_));
    WriteLittleEndian(dest, fileLength_, 4);
  }
  if (part != HeaderPart::kFirstEightBytes) {
    BitWriter writer(dest);
    writer.PutBox(frameLeft_, frameTop_, frameRight_, frameBottom_);
    WriteLittleEndian(dest, frameRate_, 2);
    WriteLittleEndian(dest, frameCount_, 2);
  }
}

void SwfContainer::WriteMovieStream(OutputStream& dest) {
  MemoryStream& body = BodyStream();
  // The length counts the header and the uncompressed body, so a CWS file records its inflated
  // size.
  const uint64_t length = body.Size() + HeaderSize();
  if (length > UINT32_MAX) {
    throw SwfError("the movie of " + std::to_string(length) +
                   " bytes is too long for an SWF file (at most 4 GiB)");
  }
  fileLength_ = static_cast<uint32_t>(length);
  if (!compressed_) {
    signature_ = "FWS";
    WriteHeader(dest, HeaderPart::kWhole);
    dest.Write(body.Data(), body.Size());
    return;
  }
  signature_ = "CWS";
  // A CWS file is written at version 6 or higher.
  version_ = std::max(version_, 6);
  // The eight leading bytes go to dest before the compressor exists, so they stay uncompressed.
  WriteHeader(dest, HeaderPart::kFirstEightBytes);
  WriteCompressedBody(dest);
}

void SwfContainer::WriteCompressedBody(OutputStream& dest) {
  MemoryStream& body = BodyStream();
  // The progress base leaves out a header's worth of bytes, so the last reports come out near
  // (or a little over) 100; a body shorter than that never fills an output buffer anyway.
  const double base = std::max<double>(static_cast<double>(body.Size()) - 22, 1);
  // The callback turns bytes consumed into a stage-2 percentage: with a 1022-byte body the base is
  // 1000, and 500 bytes consumed reports 50.
  std::unique_ptr<DeflateStream> compressor =
      MakeDeflateStream(dest, [this, base](uint64_t consumed) {
        if (progressHandler_) {
          progressHandler_(*this, static_cast<int>(std::nearbyint(consumed / base * 100)), 2);
        }
      });
  // The rest of the header is staged in memory so that it enters the compressed stream ahead of
  // the body.
  MemoryStream headerRest;
  WriteHeader(headerRest, HeaderPart::kRest);
  compressor->Write(headerRest.Data(), headerRest.Size());
  compressor->Write(body.Data(), body.Size());
  compressor->Finish();
}

void SwfContainer::WriteMovieFile(const std::string& path) {
  ::unlink(path.c_str());
  FileStream file(path);
  try {
    WriteMovieStream(file);
    // Close stays inside the try, so a failure while closing also deletes the file.
    file.Close();
  } catch (...) {
    // Linux lets an open file be deleted; the stream closes it on leaving.
    ::unlink(path.c_str());
    throw;
  }
}

void SwfContainer::StreamMovie(OutputStream& dest, const DeflateSettings& deflate) {
  signature_ = compressed_ ? "CWS" : "FWS";
  if (compressed_) version_ = std::max(version_, 6);
  fileLength_ = 0;  // not known yet
  // The start position is kept so the first eight bytes can be rewritten at the end; the
  // compressor is created later, in the first PassBody.
  streaming_.reset(new StreamedFile{dest, dest.Position(), deflate, nullptr});
  // Clears streaming_ on every exit, exceptions included, so Streaming() turns false and later
  // PassBody calls do nothing.
  struct EndStreaming {
    std::unique_ptr<StreamedFile>& streaming;
    ~EndStreaming() { streaming.reset(); }
  } endStreaming{streaming_};
  BuildBody();
  // Writes whatever BuildBody left in the body stream; if BuildBody never called PassBody, this
  // call also writes the header.
  PassBody();
  if (streaming_->compressor) streaming_->compressor->Finish();
  // bodyBytes counts uncompressed bytes, so this matches the length WriteMovieStream would record.
  fileLength_ = static_cast<uint32_t>(streaming_->bodyBytes + HeaderSize());
  const uint64_t end = dest.Position();
  dest.Seek(streaming_->start);
  // Only the eight leading bytes are rewritten: the length and any version that BuildBody raised.
  // The rest of the header may be compressed, so it keeps the values from the first PassBody.
  WriteHeader(dest, HeaderPart::kFirstEightBytes);
  dest.Seek(end);
  if (progressHandler_) progressHandler_(*this, 100, 2);
}

void SwfContainer::PassBody() {
  if (!streaming_) return;
  StreamedFile& file = *streaming_;
  auto write = [&file](const uint8_t* data, size_t size) {
    if (file.compressor) {
      file.compressor->Write(data, size);
    } else {
      file.dest.Write(data, size);
    }
  };
  if (!file.headerWritten) {
    // The first pass writes these bytes with a file length of 0; StreamMovie overwrites them once
    // the length is known.
    WriteHeader(file.dest, HeaderPart::kFirstEightBytes);
    // Progress comes from the building; the compression goes along with it.
    if (compressed_) file.compressor = MakeDeflateStream(file.dest, nullptr, file.deflate);
    MemoryStream headerRest;
    WriteHeader(headerRest, HeaderPart::kRest);
    write(headerRest.Data(), headerRest.Size());
    file.headerWritten = true;
  }
  MemoryStream& body = BodyStream();
  // Bytes already written plus those pending are checked before anything is written, so an
  // over-long movie stops with the file unfinished.
  const uint64_t length = file.bodyBytes + body.Size() + HeaderSize();
  if (length > UINT32_MAX) {
    throw SwfError("the movie of more than " + std::to_string(length) +
                   " bytes is too long for an SWF file (at most 4 GiB)");
  }
  write(body.Data(), body.Size());
  file.bodyBytes += body.Size();
  // Emptying the stream keeps the next PassBody from writing the same bytes again.
  body.Clear();
}

}  // namespace clipray
