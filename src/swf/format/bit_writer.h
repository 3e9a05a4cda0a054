// The bit writer through which every byte of an SWF file is produced, and the field-width rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "swf/format/output_stream.h"
#include "swf/format/primitive_records.h"

namespace clipray {

// Number of significant bits of n (0 for 0); 32 for a negative n.
int BitWidth(int64_t n);
// Width of a signed field that holds every value: 0 when all are 0, else BitWidth of the
// largest magnitude plus the sign bit.
int SignedWidth(std::initializer_list<int64_t> values);

// Appends bit fields (most significant bit first), little-endian integers, colours, strings and
// the RECT, MATRIX and CXFORM records to a stream. Bytes reach the stream only whole; the stream
// is not owned and a pending partial byte is not written on destruction.
class BitWriter {
 public:
  explicit BitWriter(OutputStream& stream) : stream_(stream) {}
  BitWriter(const BitWriter&) = delete;
  BitWriter& operator=(const BitWriter&) = delete;

  OutputStream& Stream() { return stream_; }

  // Appends the low `count` (0-32) bits of value; negative values in two's complement.
  void PutBits(int64_t value, int count);
  void PutBit(uint32_t flag) { PutBits(flag & 1, 1); }
  // Ends a partial byte: zero-filled and written, or dropped.
  void FinishByte(bool zeroFill);
  // One byte; lands unaligned when bits are pending.
  void PutByte(uint8_t value);
  void PutUInt16(uint16_t value);
  void PutUInt32(uint32_t value);
  // Raw bytes of a payload, through PutByte when bits are pending.
  void PutBytes(const uint8_t* data, size_t size);
  // Colours, red first, written straight to the stream: callers are on a byte boundary.
  void PutRGB(Rgba color);
  void PutRGBA(Rgba color);
  // A RECT. Raises SwfError for a value of magnitude 2^30 or more.
  void PutRect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);
  void PutRect(const Rect& rect) { PutRect(rect.Xmin(), rect.Xmax(), rect.Ymin(), rect.Ymax()); }
  // A RECT from a box in screen order, each pair ordered first.
  void PutBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // A MATRIX. Raises SwfError for a value of magnitude 2^30 or more.
  void PutMatrix(const Matrix& matrix);
  // A CXFORM, or a CXFORMWITHALPHA when the transform has alpha.
  void PutColorTransform(const ColorTransform& transform);
  // Text (UTF-8 throughout, as SWF 6 and later read it), then a zero byte. Raises SwfError for
  // text holding a zero byte, which readers would cut short.
  void PutCString(std::string_view text);

 private:
  OutputStream& stream_;
  uint32_t pendingBits_ = 0;
  int pendingCount_ = 0;
};

// Raises SwfError("<record>: <field> <value> ...") unless |value| < limit.
void CheckMagnitude(const char* record, const char* field, int64_t value, int64_t limit);

}  // namespace clipray
