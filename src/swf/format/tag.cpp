#include "swf/format/tag.h"

#include <string>

#include "swf/format/output_stream.h"
#include "swf/format/swf_error.h"

namespace clipray {
namespace {

constexpr uint16_t kEnd = 0;
constexpr uint16_t kShowFrame = 1;
// Longest body that fits the length field of the short header (63 marks the long form).
constexpr uint64_t kShortBodyLimit = 62;

}  // namespace

bool SwfTag::AlwaysLongHeader(uint16_t tagCode) {
  // SoundStreamBlock, DefineBitsLossless, DefineBitsLossless2, DefineVideoStream.
  return tagCode == 19 || tagCode == 20 || tagCode == 36 || tagCode == 60;
}

void SwfTag::CopyFrom(const MovieObject& other) {
  BodySize = dynamic_cast<const SwfTag&>(other).BodySize;
}

void SwfTag::Write(BitWriter& writer) {
  if (TagCode > 0x3FF) {
    throw SwfError("tag code " + std::to_string(TagCode) + " does not fit a record header");
  }
  const uint16_t codeField = static_cast<uint16_t>(TagCode << 6);
  if (TagCode == kEnd || TagCode == kShowFrame) {
    writer.PutUInt16(codeField);
    return;
  }
  MemoryStream body;
  BitWriter bodyWriter(body);
  WriteBody(bodyWriter);
  bodyWriter.FinishByte(true);
  if (body.Size() > UINT32_MAX) {
    throw SwfError("tag " + std::to_string(TagCode) + ": body of " + std::to_string(body.Size()) +
                   " bytes is too long for an SWF tag");
  }
  BodySize = static_cast<uint32_t>(body.Size());
  if (BodySize > kShortBodyLimit || AlwaysLongHeader(TagCode)) {
    writer.PutUInt16(codeField | 0x3F);
    writer.PutUInt32(BodySize);
  } else {
    writer.PutUInt16(static_cast<uint16_t>(codeField | BodySize));
  }
  if (BodySize > 0) writer.PutBytes(body.Data(), BodySize);
}

void SwfTag::WriteBody(BitWriter& /*writer*/) {}

}  // namespace clipray
