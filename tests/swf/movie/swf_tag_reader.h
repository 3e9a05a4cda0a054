// A small SWF reader for the tests: the tags of a movie body, and a whole
// file (inflated when compressed) with its header fields.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace clipray::testing {

inline uint32_t LittleEndian(std::string_view bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value << 8 | static_cast<uint8_t>(bytes.at(at + static_cast<size_t>(i)));
  }
  return value;
}

struct SwfTag {
  uint16_t code = 0;
  bool longHeader = false;
  std::string body;
};

// The tags of a body, up to and including End; fails the test on a tag cut short.
inline std::vector<SwfTag> ReadTags(std::string_view body) {
  std::vector<SwfTag> tags;
  size_t at = 0;
  while (at + 2 <= body.size()) {
    SwfTag tag;
    const uint32_t word = LittleEndian(body, at, 2);
    at += 2;
    tag.code = static_cast<uint16_t>(word >> 6);
    uint32_t length = word & 0x3F;
    if (length == 0x3F) {
      tag.longHeader = true;
      length = LittleEndian(body, at, 4);
      at += 4;
    }
    if (at + length > body.size()) {
      ADD_FAILURE() << "tag " << tag.code << " of " << length << " bytes is cut short";
      break;
    }
    tag.body = std::string(body.substr(at, length));
    at += length;
    tags.push_back(tag);
    if (tag.code == 0) break;
  }
  EXPECT_EQ(at, body.size()) << "bytes after the End tag";
  return tags;
}

// The codes of the tags, "60 34 32 26 ..." for comparing tag orders.
inline std::string Codes(const std::vector<SwfTag>& tags) {
  std::string text;
  for (const SwfTag& tag : tags) {
    if (!text.empty()) text += ' ';
    text += std::to_string(tag.code);
  }
  return text;
}

// An SWF file's bytes with a compressed body inflated: signature "FWS" again.
inline std::string PlainSwf(const std::string& file) {
  if (file.size() < 8 || file.compare(0, 3, "CWS") != 0) return file;
  return "FWS" + file.substr(3, 5) + testing::InflateZlib(file.substr(8));
}

struct SwfFile {
  std::string signature;
  int version = 0;
  uint32_t fileLength = 0;
  std::string frameRect;  // the RECT as hex
  uint16_t frameRate = 0;
  uint16_t frameCount = 0;
  std::vector<SwfTag> tags;
};

inline SwfFile ReadSwf(const std::string& file) {
  SwfFile swf;
  const std::string plain = PlainSwf(file);
  if (plain.size() < 9) {
    ADD_FAILURE() << "not an SWF file";
    return swf;
  }
  swf.signature = file.substr(0, 3);
  swf.version = static_cast<uint8_t>(plain[3]);
  swf.fileLength = LittleEndian(plain, 4, 4);
  EXPECT_EQ(swf.fileLength, plain.size());
  const int bits = static_cast<uint8_t>(plain[8]) >> 3;
  const size_t rectSize = static_cast<size_t>(5 + 4 * bits + 7) / 8;
  swf.frameRect = HexOfBytes(std::string_view(plain).substr(8, rectSize));
  swf.frameRate = static_cast<uint16_t>(LittleEndian(plain, 8 + rectSize, 2));
  swf.frameCount = static_cast<uint16_t>(LittleEndian(plain, 10 + rectSize, 2));
  swf.tags = ReadTags(std::string_view(plain).substr(12 + rectSize));
  return swf;
}

}  // namespace clipray::testing
