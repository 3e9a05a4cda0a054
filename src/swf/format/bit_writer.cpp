/*
 * Packs SWF fields bit by bit into an OutputStream. PutBits keeps up to seven pending bits in
 * pendingBits_ and writes each completed byte in order, most significant bit first. Byte-sized
 * puts go straight to the stream when aligned and through PutBits when bits are pending, while the
 * 16- and 32-bit integers first pad to a byte boundary. The record writers check magnitudes
 * against the 5-bit width limit, compute a shared signed width with SignedWidth, write that width
 * and then each field, and pad to a byte at the end.
 */
#include "swf/format/bit_writer.h"

#include <algorithm>
#include <string>

#include "swf/format/swf_error.h"

namespace clipray {
namespace {

// RECT and MATRIX widths live in 5-bit fields: at most 31 bits, sign included.
constexpr int64_t kFiveBitWidthLimit = int64_t{1} << 30;

}  // namespace

int BitWidth(int64_t n) {
  // Counts shifts until n is exhausted: 5 (binary 101) gives 3 and 0 gives 0, while a negative n
  // returns 32 without looping.
  if (n < 0) return 32;
  int width = 0;
  while (n > 0) {
    ++width;
    n >>= 1;
  }
  return width;
}

int SignedWidth(std::initializer_list<int64_t> values) {
  int64_t magnitude = 0;
  // Takes the largest absolute value and adds one sign bit: {3, -5} gives magnitude 5, BitWidth 3,
  // width 4, which holds -8 to 7.
  for (int64_t value : values) magnitude = std::max(magnitude, value < 0 ? -value : value);
  return magnitude == 0 ? 0 : BitWidth(magnitude) + 1;
}

void CheckMagnitude(const char* record, const char* field, int64_t value, int64_t limit) {
  // The bound applies to both signs: with limit 2^30, both 2^30 and -2^30 are rejected, so
  // SignedWidth stays at most 30 + 1 = 31, the most a 5-bit width field can hold.
  if (value >= limit || value <= -limit) {
    throw SwfError(std::string(record) + ": " + field + " " + std::to_string(value) +
                   " is out of range (the magnitude must stay below " + std::to_string(limit) +
                   ")");
  }
}

void BitWriter::PutBits(int64_t value, int count) {
  if (count < 0 || count > 32) {
    throw SwfError("bit field of " + std::to_string(count) + " bits (at most 32)");
  }
  if (count == 0) return;
  // Masks to `count` bits, so a negative value keeps its two's complement low bits: -3 in 4 bits
  // becomes 1101.
  const uint64_t bits = static_cast<uint64_t>(value) & ((uint64_t{1} << count) - 1);
  const int total = pendingCount_ + count;
  // Fewer than eight bits in total stay pending, and nothing reaches the stream.
  if (total <= 7) {
    pendingBits_ = static_cast<uint32_t>((uint64_t{pendingBits_} << count) | bits);
    pendingCount_ = total;
    return;
  }
  // With 3 bits pending and count 10, total is 13: one byte goes out (the 3 pending bits, then the
  // top 5 new bits), and the low 5 bits stay pending.
  const int leftOver = total % 8;
  uint64_t word;
  if (leftOver > 0) {
    word = (uint64_t{pendingBits_} << (count - leftOver)) | (bits >> leftOver);
    pendingBits_ = static_cast<uint32_t>(bits & ((uint64_t{1} << leftOver) - 1));
  } else {
    word = (uint64_t{pendingBits_} << count) | bits;
    pendingBits_ = 0;
  }
  pendingCount_ = leftOver;
  // total is at most 7 + 32 = 39, so byteCount is at most 4 and fits in bytes.
  const int byteCount = total / 8;
  uint8_t bytes[5];
  for (int i = 0; i < byteCount; ++i)
    bytes[i] = static_cast<uint8_t>(word >> (8 * (byteCount - 1 - i)));
  stream_.Write(bytes, byteCount);
}

void BitWriter::FinishByte(bool zeroFill) {
  if (pendingCount_ == 0) return;
  if (zeroFill) {
    // Padding goes through PutBits so that the completed byte is flushed to the stream.
    PutBits(0, 8 - pendingCount_);
  } else {
    // Without zero fill, the pending bits are dropped unwritten.
    pendingBits_ = 0;
    pendingCount_ = 0;
  }
}

void BitWriter::PutByte(uint8_t value) {
  if (pendingCount_ > 0) {
    PutBits(value, 8);
  } else {
    stream_.WriteByte(value);
  }
}

void BitWriter::PutUInt16(uint16_t value) {
  FinishByte(true);
  // Low byte first, after any partial byte has been padded out.
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  stream_.Write(bytes, 2);
}

void BitWriter::PutUInt32(uint32_t value) {
  FinishByte(true);
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  stream_.Write(bytes, 4);
}

void BitWriter::PutBytes(const uint8_t* data, size_t size) {
  // Aligned data goes to the stream in one call; otherwise each byte is shifted in through
  // PutBits.
  if (pendingCount_ == 0) {
    stream_.Write(data, size);
    return;
  }
  for (size_t i = 0; i < size; ++i) PutBits(data[i], 8);
}

void BitWriter::PutRGB(Rgba color) {
  const uint8_t bytes[3] = {color.r, color.g, color.b};
  stream_.Write(bytes, 3);
}

void BitWriter::PutRGBA(Rgba color) {
  const uint8_t bytes[4] = {color.r, color.g, color.b, color.a};
  stream_.Write(bytes, 4);
}

void BitWriter::PutRect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  // All four values are checked before any bit is written; the width then needs at most 31 bits.
  for (int32_t value : {xmin, xmax, ymin, ymax}) {
    CheckMagnitude("RECT", "value", value, kFiveBitWidthLimit);
  }
  const int width = SignedWidth({xmin, xmax, ymin, ymax});
  PutBits(width, 5);
  for (int32_t value : {xmin, xmax, ymin, ymax}) PutBits(value, width);
  FinishByte(true);
}

void BitWriter::PutBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Sorting each pair keeps xmin <= xmax and ymin <= ymax whichever corners are given: (10, 20, 0,
  // 5) writes x 0 to 10 and y 5 to 20.
  PutRect(std::min(left, right), std::max(left, right), std::min(top, bottom),
          std::max(top, bottom));
}

void BitWriter::PutMatrix(const Matrix& matrix) {
  // Scale and skew are checked only when present, and every check runs before the first bit, so a
  // rejected matrix adds nothing to the stream.
  if (matrix.HasScale()) {
    CheckMagnitude("MATRIX", "scale", matrix.ScaleX(), kFiveBitWidthLimit);
    CheckMagnitude("MATRIX", "scale", matrix.ScaleY(), kFiveBitWidthLimit);
  }
  if (matrix.HasRotate()) {
    CheckMagnitude("MATRIX", "skew", matrix.RotateSkew0(), kFiveBitWidthLimit);
    CheckMagnitude("MATRIX", "skew", matrix.RotateSkew1(), kFiveBitWidthLimit);
  }
  CheckMagnitude("MATRIX", "translation", matrix.TranslateX(), kFiveBitWidthLimit);
  CheckMagnitude("MATRIX", "translation", matrix.TranslateY(), kFiveBitWidthLimit);

  PutBit(matrix.HasScale());
  if (matrix.HasScale()) {
    const int width = SignedWidth({matrix.ScaleX(), matrix.ScaleY()});
    PutBits(width, 5);
    PutBits(matrix.ScaleX(), width);
    PutBits(matrix.ScaleY(), width);
  }
  PutBit(matrix.HasRotate());
  if (matrix.HasRotate()) {
    const int width = SignedWidth({matrix.RotateSkew0(), matrix.RotateSkew1()});
    PutBits(width, 5);
    PutBits(matrix.RotateSkew0(), width);
    PutBits(matrix.RotateSkew1(), width);
  }
  const int width = SignedWidth({matrix.TranslateX(), matrix.TranslateY()});
  PutBits(width, 5);
  PutBits(matrix.TranslateX(), width);
  PutBits(matrix.TranslateY(), width);
  FinishByte(true);
}

void BitWriter::PutColorTransform(const ColorTransform& transform) {
  using Channel = ColorTransform::Channel;
  const bool alpha = transform.HasAlpha();
  // Width of one term group: an absent group counts 0, and without alpha the alpha term counts 0.
  // Both groups then share the larger width.
  auto groupWidth = [&](bool present, int (ColorTransform::*term)(Channel) const) {
    if (!present) return 0;
    return SignedWidth({(transform.*term)(Channel::kRed), (transform.*term)(Channel::kGreen),
                        (transform.*term)(Channel::kBlue),
                        alpha ? (transform.*term)(Channel::kAlpha) : 0});
  };
  const int width = std::max(groupWidth(transform.HasAdd(), &ColorTransform::AddTerm),
                             groupWidth(transform.HasMultiply(), &ColorTransform::MultiplyTerm));
  PutBit(transform.HasAdd());
  PutBit(transform.HasMultiply());
  if (transform.HasAdd() || transform.HasMultiply()) {
    // The width takes a 4-bit field here. Multiply terms are written before add terms, although
    // the add flag comes first.
    PutBits(width, 4);
    const int channels = alpha ? 4 : 3;
    if (transform.HasMultiply()) {
      for (int c = 0; c < channels; ++c)
        PutBits(transform.MultiplyTerm(static_cast<Channel>(c)), width);
    }
    if (transform.HasAdd()) {
      for (int c = 0; c < channels; ++c) PutBits(transform.AddTerm(static_cast<Channel>(c)), width);
    }
  }
  FinishByte(true);
}

void BitWriter::PutCString(std::string_view text) {
  // Text is UTF-8 throughout this program, which is also the system's 8-bit code page, so
  // it needs no re-encoding.
  if (text.find('\0') != std::string_view::npos) {
    throw SwfError("text \"" + std::string(text.substr(0, text.find('\0'))) +
                   "...\" holds a zero byte and cannot be written as a terminated string");
  }
  PutBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  PutByte(0);
}

}  // namespace clipray
