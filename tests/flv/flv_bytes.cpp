/*
 * Builds FLV bytes for tests from small pieces: a hex reader for literal bytes and a big-endian
 * writer for fixed-width fields, joined by helpers into the file header, tags and onMetaData
 * script data. Each helper returns a std::string, so tests concatenate the results into a whole
 * file.
 */
#include "flv/flv_bytes.h"

#include <bit>
#include <stdexcept>

namespace clipray::testing {
namespace {

// Writes the low `bytes` bytes of `value`, most significant first, and drops any higher bits;
// BigEndian(0x0102, 3) gives 00 01 02.
std::string BigEndian(uint64_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i));
  return out;
}

}  // namespace

std::string BytesFromHex(std::string_view hex) {
  std::string out;
  int high = -1;
  for (char c : hex) {
    if (c == ' ') continue;
    // OR-ing 0x20 lowercases A to F; any other character lands outside 0..15 and throws.
    int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    if (digit < 0 || digit > 15) throw std::invalid_argument("not hex");
    // Digits pair into bytes, high nibble first; a lone final digit is dropped.
    if (high < 0) {
      high = digit;
    } else {
      out += static_cast<char>(high << 4 | digit);
      high = -1;
    }
  }
  return out;
}

std::string FlvHeader(uint32_t dataOffset, std::string_view padding) {
  // DataOffset is written as given, not taken from the padding's length, so tests can state
  // offsets that disagree with the bytes.
  return "FLV" + BytesFromHex("01 05") + BigEndian(dataOffset, 4) + std::string(padding) +
         BytesFromHex("00000000");
}

std::string FlvTag(uint8_t tagType, uint32_t timestamp, std::string_view data) {
  // Timestamp holds the low 24 bits and TimestampExtended the top 8; PreviousTagSize is the
  // 11-byte header plus the data.
  return BigEndian(tagType, 1) + BigEndian(data.size(), 3) + BigEndian(timestamp & 0xFFFFFF, 3) +
         BigEndian(timestamp >> 24, 1) + BytesFromHex("000000") + std::string(data) +
         BigEndian(11 + data.size(), 4);
}

std::string ScriptString(std::string_view text) {
  return BigEndian(text.size(), 2) + std::string(text);
}

std::string ScriptNumber(double value) {
  return BytesFromHex("00") + BigEndian(std::bit_cast<uint64_t>(value), 8);
}

std::string OnMetaData(uint32_t count, std::string_view entries) {
  return BytesFromHex("02") + ScriptString("onMetaData") + BytesFromHex("08") +
         BigEndian(count, 4) + std::string(entries) + BytesFromHex("000009");
}

}  // namespace clipray::testing
