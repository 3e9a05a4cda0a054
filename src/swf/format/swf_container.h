// The SWF container: header fields, the movie body, and writing plain ("FWS") or
// zlib-compressed ("CWS") files, either from a body built whole in memory or while the body is
// built.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "swf/format/deflate_stream.h"
#include "swf/format/output_stream.h"

namespace clipray {

class SwfContainer;

// Called with the movie, a percentage and the stage: 1 while the body is built, 2 while it is
// compressed.
using MovieProgressHandler = std::function<void(SwfContainer& movie, int percent, int stage)>;

// Which part of the header WriteHeader writes.
enum class HeaderPart {
  kWhole = 0,
  kFirstEightBytes = 1,  // signature, version and file length: never compressed
  kRest = 2,             // frame size, rate and count: compressed with the body
};

// Header and body of one movie. The movie builder derives from it, writes its tags into
// BodyStream() in BuildBody(), and then the movie is written with WriteMovieFile or
// WriteMovieStream.
class SwfContainer {
 public:
  // Version 5, plain, frame size and rate 0, pixel units off.
  SwfContainer();
  // Pixel units first, then version 5, the frame size (times the coordinate scale) and the rate.
  SwfContainer(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, double rate,
               bool pixelUnits);
  virtual ~SwfContainer();
  SwfContainer(const SwfContainer&) = delete;
  SwfContainer& operator=(const SwfContainer&) = delete;

  // Called after the version, compression, frame rate or frame size change.
  virtual void Changed() {}
  // Position in the movie's object list of the n-th frame's ShowFrame (n from 1).
  virtual int FrameIndex(int frame) const = 0;
  // Clears the body stream and writes every tag of the movie into it, ending with End; sets
  // FrameCount and raises Version to what the tags need.
  virtual void BuildBody() = 0;

  // Coordinate scale 20 when on (coordinates in pixels), 1 when off. Does not rescale a frame
  // size already set.
  void SetPixelUnits(bool on);
  bool PixelUnits() const { return pixelUnits_; }
  int CoordinateScale() const { return coordinateScale_; }

  // A compressed movie never goes below version 6.
  void SetSwfVersion(int version);
  int Version() const { return version_; }
  // Turning compression on raises the version to 6 when lower.
  void SetCompressed(bool on);
  bool Compressed() const { return compressed_; }
  // Stored as 8.8 fixed point; raises SwfError outside 0 to 255.99.
  void SetFrameRate(double rate);
  uint16_t FrameRate() const { return frameRate_; }
  double FrameRateValue() const;
  // The box (left, top, right, bottom) times the coordinate scale, in twips.
  void SetFrameSize(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax);
  int32_t FrameLeft() const { return frameLeft_; }
  int32_t FrameTop() const { return frameTop_; }
  int32_t FrameRight() const { return frameRight_; }
  int32_t FrameBottom() const { return frameBottom_; }
  void SetFrameCount(uint16_t count) { frameCount_ = count; }
  uint16_t FrameCount() const { return frameCount_; }

  // "FWS" or "CWS" and the file length, as set by the last write.
  const std::string& Signature() const { return signature_; }
  uint32_t FileLength() const { return fileLength_; }

  void SetProgressHandler(MovieProgressHandler handler) { progressHandler_ = std::move(handler); }
  const MovieProgressHandler& ProgressHandler() const { return progressHandler_; }

  // The body, created in memory on first use.
  MemoryStream& BodyStream();
  // Replaces the body by a stream the caller keeps.
  void UseBodyStream(MemoryStream& stream);

  // Length of the header in bytes for the current frame size.
  int HeaderSize() const;
  void WriteHeader(OutputStream& dest, HeaderPart part);
  // Writes the file from the body in its current state. Raises SwfError when a write or the
  // compression fails, or the movie is too long for the file length field.
  void WriteMovieStream(OutputStream& dest);
  // Replaces the file at `path`; a file that cannot be finished is deleted, so a broken movie
  // is never left behind.
  void WriteMovieFile(const std::string& path);
  // Builds the body and writes the file at the same time, so that memory does not grow with
  // the movie: the header first, then the body as BuildBody passes it on (PassBody),
  // compressed on the way when the movie is compressed. The file length and version go into
  // the first 8 bytes last: `dest` must let the writer go back to them. Progress: stage 1 as
  // BuildBody reports it, then stage 2 with 100 once the file is complete. Raises SwfError as
  // WriteMovieStream does; errors of BuildBody propagate, with the file incomplete.
  void StreamMovie(OutputStream& dest, const DeflateSettings& deflate = {});

 protected:
  // For BuildBody: while the movie is streamed, writes what the body stream holds to the file
  // and empties the body stream; does nothing otherwise. The first call writes the header, so
  // FrameCount must be final by then. The body stream may be rewound before a call, not after.
  void PassBody();
  bool Streaming() const { return streaming_ != nullptr; }

 private:
  struct StreamedFile;

  void WriteCompressedBody(OutputStream& dest);

  std::unique_ptr<MemoryStream> ownedBody_;
  MemoryStream* body_ = nullptr;
  bool compressed_ = false;
  int coordinateScale_ = 1;
  MovieProgressHandler progressHandler_;
  bool pixelUnits_ = false;
  std::string signature_ = "FWS";
  int version_ = 5;
  uint32_t fileLength_ = 0;
  int32_t frameLeft_ = 0;
  int32_t frameTop_ = 0;
  int32_t frameRight_ = 0;
  int32_t frameBottom_ = 0;
  uint16_t frameRate_ = 0;
  uint16_t frameCount_ = 0;
  // Set while StreamMovie runs.
  std::unique_ptr<StreamedFile> streaming_;
};

}  // namespace clipray
