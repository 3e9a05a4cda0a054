/*
 * Converts text to UTF-8 and splits it into lines. AppendUtf8 writes one code point in one to four
 * bytes, and Utf16ToUtf8 joins surrogate pairs before handing each code point to it.
 */
#include "platform/text_encoding.h"

namespace clipray {

std::string AsciiLowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // Two bytes: U+00E9 gives 0xC3 (0xC0 | 0x03) and 0xA9 (0x80 | 0x29).
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string Utf16ToUtf8(std::string_view bytes, ByteOrder order) {
  auto unitAt = [&](size_t i) -> char16_t {
    auto first = static_cast<unsigned char>(bytes[i]);
    auto second = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(order == ByteOrder::kBigEndian ? (first << 8) | second
                                                                : (second << 8) | first);
  };
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t unit = unitAt(i);
    // A high surrogate joins the next unit only when a whole unit follows it and that unit is a
    // low surrogate; otherwise it falls through to U+FFFD.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      char16_t next = unitAt(i + 2);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (next - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? U'\uFFFD' : unit);
  }
  return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // CR LF counts as one line end, so "a\r\n\nb" gives "a", "", "b"; a lone CR ends a line too.
      i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  // A text that ends in a line end adds no empty last line.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace clipray
