// Bases of every record a movie writes: the object in a movie's list, and the framed SWF tag.
#pragma once

#include <cstdint>

#include "swf/format/bit_writer.h"

namespace clipray {

// What a movie's object list holds: tag records (kind 0) and the movie builder's own objects
// (kind 1). Each writes itself.
class MovieObject {
 public:
  virtual ~MovieObject() = default;
  MovieObject() = default;
  MovieObject(const MovieObject&) = delete;
  MovieObject& operator=(const MovieObject&) = delete;

  // Copies the fields of another object of the same class.
  virtual void CopyFrom(const MovieObject& other) = 0;
  // 0 for tag records, 1 for builder objects.
  virtual int ObjectKind() const = 0;
  // The lowest SWF version that can hold the object.
  virtual int RequiredVersion() const { return 1; }
  // Writes the whole object (header and body) through the caller's writer.
  virtual void Write(BitWriter& writer) = 0;
};

// One SWF tag: Write measures the body that WriteBody writes into a buffer of its own, then
// writes the short or long record header and the body.
class SwfTag : public MovieObject {
 public:
  // Tags whose header is always the long form, whatever their length.
  static bool AlwaysLongHeader(uint16_t tagCode);

  explicit SwfTag(uint16_t tagCode) : TagCode(tagCode) {}

  void CopyFrom(const MovieObject& other) override;
  int ObjectKind() const override { return 0; }
  void Write(BitWriter& writer) override;
  // Writes the body only; records override it.
  virtual void WriteBody(BitWriter& writer);

  // Set by each record's constructor; a shape tag may be switched between codes before writing.
  uint16_t TagCode;
  // Length of the last written body.
  uint32_t BodySize = 0;
};

}  // namespace clipray
