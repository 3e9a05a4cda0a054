// Byte helpers for the SWF writer tests: bytes as hex text, and a tag or writer run captured.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "support/test_support.h"
#include "swf/format/bit_writer.h"
#include "swf/format/output_stream.h"
#include "swf/format/tag.h"

namespace clipray::testing {

// The bytes that `write` puts through a fresh writer over a memory stream.
inline std::string Written(const std::function<void(BitWriter&)>& write) {
  MemoryStream stream;
  BitWriter writer(stream);
  write(writer);
  return HexOfBytes(stream.ToString());
}

// The whole tag, header and body.
inline std::string Tag(MovieObject& record) {
  return Written([&](BitWriter& writer) { record.Write(writer); });
}

// The body alone.
inline std::string Body(SwfTag& record) {
  return Written([&](BitWriter& writer) {
    record.WriteBody(writer);
    writer.FinishByte(true);
  });
}

}  // namespace clipray::testing
