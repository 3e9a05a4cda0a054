#include "swf/format/tag.h"

#include <string>

#include "swf/format/output_stream.h"
#include "swf/format/swf_error.h"

namespace clipray {
namespace {

// Longest body that fits the length field of the short header (63 marks the long form).
constexpr uint64_t kShortBodyLimit = 62;

// The body in a buffer of its own; raises SwfError when it is too long for a tag.
void WriteBodyInto(const SwfTag& tag, MemoryStream& body) {
  BitWriter bodyWriter(body);
  tag.WriteBody(bodyWriter);
  bodyWriter.FinishByte(true);
  if (body.Size() > UINT32_MAX) {
    throw SwfError("tag " + std::to_string(static_cast<int>(tag.Code())) + ": body of " +
                   std::to_string(body.Size()) + " bytes is too long for an SWF tag");
  }
}

}  // namespace

bool SwfTag::AlwaysLongHeader(TagCode code) {
  return code == TagCode::kSoundStreamBlock || code == TagCode::kDefineBitsLossless ||
         code == TagCode::kDefineBitsLossless2 || code == TagCode::kDefineVideoStream;
}

void SwfTag::Write(BitWriter& writer) const {
  const auto number = static_cast<uint16_t>(code_);
  if (number > 0x3FF) {
    throw SwfError("tag code " + std::to_string(number) + " does not fit a record header");
  }
  const uint16_t codeField = static_cast<uint16_t>(number << 6);
  if (code_ == TagCode::kEnd || code_ == TagCode::kShowFrame) {
    writer.PutUInt16(codeField);
    return;
  }
  MemoryStream body;
  WriteBodyInto(*this, body);
  const auto bodySize = static_cast<uint32_t>(body.Size());
  if (bodySize > kShortBodyLimit || AlwaysLongHeader(code_)) {
    writer.PutUInt16(codeField | 0x3F);
    writer.PutUInt32(bodySize);
  } else {
    writer.PutUInt16(static_cast<uint16_t>(codeField | bodySize));
  }
  if (bodySize > 0) writer.PutBytes(body.Data(), bodySize);
}

void SwfTag::WriteBody(BitWriter& /*writer*/) const {}

uint32_t SwfTag::BodySize() const {
  if (code_ == TagCode::kEnd || code_ == TagCode::kShowFrame) return 0;
  MemoryStream body;
  WriteBodyInto(*this, body);
  return static_cast<uint32_t>(body.Size());
}

}  // namespace clipray
