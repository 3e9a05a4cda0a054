// FLV files assembled byte by byte for the reader's tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace clipray::testing {

// "46 4C 56" -> the three bytes; blanks are ignored.
std::string BytesFromHex(std::string_view hex);

// The 9-byte file header ("FLV", version 1, TypeFlags, DataOffset), `padding`
// bytes that a larger DataOffset skips, then PreviousTagSize0.
std::string FlvHeader(uint32_t dataOffset = 9, std::string_view padding = {});

// One tag: TagType, DataSize, Timestamp and TimestampExtended, StreamID 0, the
// data and the PreviousTagSize after it.
std::string FlvTag(uint8_t tagType, uint32_t timestamp, std::string_view data);

// Script data: a string (16-bit length and bytes), a number (type 0 and a
// big-endian double), and an onMetaData tag body: "onMetaData", an ECMA array
// with `count` and `entries` (name + typed value each).
std::string ScriptString(std::string_view text);
std::string ScriptNumber(double value);
std::string OnMetaData(uint32_t count, std::string_view entries);

}  // namespace clipray::testing
