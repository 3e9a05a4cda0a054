// Byte helpers for the SWF writer tests: bytes as hex text, and a tag or writer run captured.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "swf/format/bits_engine.h"
#include "swf/format/output_stream.h"
#include "swf/format/swf_object.h"

namespace clipray::testing {

// "78 00 05": upper-case hex, one blank between bytes.
inline std::string Hex(const std::string& bytes) {
  std::string text;
  char byte[4];
  for (unsigned char c : bytes) {
    std::snprintf(byte, sizeof byte, text.empty() ? "%02X" : " %02X", c);
    text += byte;
  }
  return text;
}

// The bytes that `write` puts through a fresh writer over a memory stream.
inline std::string Written(const std::function<void(TBitsEngine&)>& write) {
  MemoryStream stream;
  TBitsEngine writer(stream);
  write(writer);
  return Hex(stream.ToString());
}

// The whole tag, header and body.
inline std::string Tag(TBasedSWFObject& record) {
  return Written([&](TBitsEngine& writer) { record.EmitTag(writer); });
}

// The body alone.
inline std::string Body(TSWFObject& record) {
  return Written([&](TBitsEngine& writer) {
    record.EmitBody(writer);
    writer.FinishByte(true);
  });
}

}  // namespace clipray::testing
