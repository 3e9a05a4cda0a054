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
  // What the movie builder tells apart in its list: the frames, the end and the placements.
  enum class Kind { kOther, kShowFrame, kEnd, kPlacement };

  virtual ~MovieObject() = default;

  Kind ObjectKind() const { return kind_; }
  // The lowest SWF version that can hold the object.
  virtual int RequiredVersion() const { return 1; }
  // Writes the whole object (header and body) through the caller's writer.
  virtual void Write(BitWriter& writer) const = 0;

 protected:
  explicit MovieObject(Kind kind) : kind_(kind) {}
  MovieObject(const MovieObject&) = default;
  MovieObject& operator=(const MovieObject&) = default;

  void SetObjectKind(Kind kind) { kind_ = kind; }

 private:
  Kind kind_;
};

// Frames a tag whose body is written straight into the output: Begin writes the long record
// header with a length of 0, End patches the length once the body is there.
class TagFrame {
 public:
  // Begins the tag at the writer's position, which is on a byte boundary.
  TagFrame(BitWriter& writer, TagCode code);
  // Completes the body's last byte and writes its length; raises SwfError when the body is too
  // long for a tag.
  void End();

 private:
  BitWriter& writer_;
  TagCode code_;
  uint64_t lengthField_;
};

// One SWF tag. Tags that always take the long header are framed by TagFrame; the others measure
// their body first, to choose the short header when it fits.
class SwfTag : public MovieObject {
 public:
  // Tags whose header is always the long form, whatever their length.
  static bool AlwaysLongHeader(TagCode code);

  explicit SwfTag(TagCode code) : MovieObject(KindOf(code)), code_(code) {}

  TagCode Code() const { return code_; }
  void Write(BitWriter& writer) const override;
  // Writes the body only; records override it.
  virtual void WriteBody(BitWriter& writer) const;
  // The length of the body as Write writes it: counted by writing it into a CountingStream,
  // unless the record knows it.
  virtual uint64_t BodySize() const;

 protected:
  // For the records that are written under more than one code.
  void SetCode(TagCode code) {
    code_ = code;
    SetObjectKind(KindOf(code));
  }

 private:
  static Kind KindOf(TagCode code);

  TagCode code_;
};

}  // namespace clipray
