// Bases of every record a movie writes: the object in a movie's list, and the framed SWF tag.
#pragma once

#include <cstdint>

#include "swf/format/bits_engine.h"

namespace clipray {

// What a movie's object list holds: tag records (kind 0) and the movie builder's own objects
// (kind 1). Each writes itself.
class TBasedSWFObject {
 public:
  virtual ~TBasedSWFObject() = default;
  TBasedSWFObject() = default;
  TBasedSWFObject(const TBasedSWFObject&) = delete;
  TBasedSWFObject& operator=(const TBasedSWFObject&) = delete;

  // Copies the fields of another object of the same class.
  virtual void CopyFrom(const TBasedSWFObject& other) = 0;
  // 0 for tag records, 1 for builder objects.
  virtual int ObjectKind() const = 0;
  // The lowest SWF version that can hold the object.
  virtual int RequiredVersion() const { return 1; }
  // Writes the whole object (header and body) through the caller's writer.
  virtual void EmitTag(TBitsEngine& writer) = 0;
};

// One SWF tag: EmitTag measures the body that EmitBody writes into a buffer of its own, then
// writes the short or long record header and the body.
class TSWFObject : public TBasedSWFObject {
 public:
  // Tags whose header is always the long form, whatever their length.
  static bool AlwaysLongHeader(uint16_t tagCode);

  explicit TSWFObject(uint16_t tagCode) : TagCode(tagCode) {}

  void CopyFrom(const TBasedSWFObject& other) override;
  int ObjectKind() const override { return 0; }
  void EmitTag(TBitsEngine& writer) override;
  // Writes the body only; records override it.
  virtual void EmitBody(TBitsEngine& writer);

  // Set by each record's constructor; a shape tag may be switched between codes before writing.
  uint16_t TagCode;
  // Length of the last written body.
  uint32_t BodySize = 0;
};

}  // namespace clipray
