/*
 * Writes SWF record headers and bodies. A header is 16 bits, with the code in the upper ten and
 * the length in the lower six; 63 there means a 32-bit length follows. Write takes one of three
 * paths. End and ShowFrame are written as a bare header. Tags that always need the long header are
 * framed by TagFrame, which patches the length afterwards. Every other tag is first measured by
 * BodySize, then given a header and written, and the bytes written are checked against the
 * measure. So WriteBody must produce the same bytes each time it is called.
 */
#include "swf/format/tag.h"

#include <string>

#include "swf/format/output_stream.h"
#include "swf/format/swf_error.h"

namespace clipray {
namespace {

// Longest body that fits the length field of the short header (63 marks the long form).
constexpr uint64_t kShortBodyLimit = 62;

// The code in the upper ten bits of a record header.
uint16_t CodeField(TagCode code) {
  const auto number = static_cast<uint16_t>(code);
  // Ten bits hold codes up to 1023; kDefineShape2 (22) becomes 22 << 6 = 1408.
  if (number > 0x3FF) {
    throw SwfError("tag code " + std::to_string(number) + " does not fit a record header");
  }
  return static_cast<uint16_t>(number << 6);
}

void CheckBodySize(TagCode code, uint64_t size) {
  if (size > UINT32_MAX) {
    throw SwfError("tag " + std::to_string(static_cast<int>(code)) + ": body of " +
                   std::to_string(size) + " bytes is too long for an SWF tag");
  }
}

}  // namespace

MovieObject::Kind SwfTag::KindOf(TagCode code) {
  switch (code) {
    case TagCode::kShowFrame:
      return Kind::kShowFrame;
    case TagCode::kEnd:
      return Kind::kEnd;
    case TagCode::kPlaceObject:
    case TagCode::kPlaceObject2:
    case TagCode::kPlaceObject3:
      return Kind::kPlacement;
    default:
      return Kind::kOther;
  }
}

TagFrame::TagFrame(BitWriter& writer, TagCode code) : writer_(writer), code_(code) {
  // A length field of 63 forces the long form; the 32-bit length is written as 0 and patched by
  // End.
  writer_.PutUInt16(CodeField(code) | 0x3F);
  lengthField_ = writer_.Stream().Position();
  writer_.PutUInt32(0);
}

void TagFrame::End() {
  writer_.FinishByte(true);
  OutputStream& stream = writer_.Stream();
  const uint64_t end = stream.Position();
  // The body is everything after the 4-byte length field, padding byte included.
  const uint64_t size = end - lengthField_ - 4;
  CheckBodySize(code_, size);
  // An empty body already has the correct length of 0, so no seek is needed.
  if (size == 0) return;
  stream.Seek(lengthField_);
  writer_.PutUInt32(static_cast<uint32_t>(size));
  stream.Seek(end);
}

bool SwfTag::AlwaysLongHeader(TagCode code) {
  return code == TagCode::kSoundStreamBlock || code == TagCode::kDefineBitsLossless ||
         code == TagCode::kDefineBitsLossless2 || code == TagCode::kDefineVideoStream;
}

void SwfTag::Write(BitWriter& writer) const {
  const uint16_t codeField = CodeField(code_);
  // These tags have no body, which is also why BodySize returns 0 for them.
  if (code_ == TagCode::kEnd || code_ == TagCode::kShowFrame) {
    writer.PutUInt16(codeField);
    return;
  }
  if (AlwaysLongHeader(code_)) {
    TagFrame frame(writer, code_);
    WriteBody(writer);
    frame.End();
    return;
  }
  const uint64_t size = BodySize();
  CheckBodySize(code_, size);
  // A 62-byte body fits the short header as codeField | 62, while 63 bytes needs the six-byte long
  // header.
  if (size > kShortBodyLimit) {
    writer.PutUInt16(codeField | 0x3F);
    writer.PutUInt32(static_cast<uint32_t>(size));
  } else {
    writer.PutUInt16(static_cast<uint16_t>(codeField | size));
  }
  const uint64_t start = writer.Stream().Position();
  WriteBody(writer);
  writer.FinishByte(true);
  // A mismatch means the header already written carries a wrong length, so writing stops with an
  // error.
  if (writer.Stream().Position() - start != size) {
    throw SwfError("tag " + std::to_string(static_cast<int>(code_)) +
                   ": the body written differs from the one measured");
  }
}

void SwfTag::WriteBody(BitWriter& /*writer*/) const {}

uint64_t SwfTag::BodySize() const {
  if (code_ == TagCode::kEnd || code_ == TagCode::kShowFrame) return 0;
  // The body is written once into a stream that only counts bytes, and FinishByte counts the
  // padding of a final partial byte.
  CountingStream counter;
  BitWriter writer(counter);
  WriteBody(writer);
  writer.FinishByte(true);
  return counter.Size();
}

}  // namespace clipray
