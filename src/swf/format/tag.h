// Bases of every record a movie writes: the object in a movie's list, and the framed SWF tag.
#pragma once

#include <cstdint>

#include "swf/format/bit_writer.h"

namespace clipray {

// The tag codes this writer knows.
enum class TagCode : uint16_t {
  kEnd = 0,
  kShowFrame = 1,
  kDefineShape = 2,
  kPlaceObject = 4,
  kSetBackgroundColor = 9,
  kDoAction = 12,
  kSoundStreamHead = 18,
  kSoundStreamBlock = 19,
  kDefineBitsLossless = 20,
  kDefineShape2 = 22,
  kProtect = 24,
  kPlaceObject2 = 26,
  kDefineShape3 = 32,
  kDefineButton2 = 34,
  kDefineBitsLossless2 = 36,
  kFrameLabel = 43,
  kSoundStreamHead2 = 45,
  kDefineVideoStream = 60,
  kVideoFrame = 61,
  kFileAttributes = 69,
  kPlaceObject3 = 70,
  kDefineShape4 = 83,
};

// What a movie's object list holds: tags, and the movie builder's own objects, which write
// their tags themselves. Writing never changes the object.
class MovieObject {
 public:
  virtual ~MovieObject() = default;

  // The lowest SWF version that can hold the object.
  virtual int RequiredVersion() const { return 1; }
  // Writes the whole object (header and body) through the caller's writer.
  virtual void Write(BitWriter& writer) const = 0;

 protected:
  MovieObject() = default;
  MovieObject(const MovieObject&) = default;
  MovieObject& operator=(const MovieObject&) = default;
};

// One SWF tag: Write measures the body that WriteBody writes into a buffer of its own, then
// writes the short or long record header and the body.
class SwfTag : public MovieObject {
 public:
  // Tags whose header is always the long form, whatever their length.
  static bool AlwaysLongHeader(TagCode code);

  explicit SwfTag(TagCode code) : code_(code) {}

  TagCode Code() const { return code_; }
  void Write(BitWriter& writer) const override;
  // Writes the body only; records override it.
  virtual void WriteBody(BitWriter& writer) const;
  // The length of the body as Write writes it.
  uint32_t BodySize() const;

 protected:
  // For the records that are written under more than one code.
  void SetCode(TagCode code) { code_ = code; }

 private:
  TagCode code_;
};

}  // namespace clipray
