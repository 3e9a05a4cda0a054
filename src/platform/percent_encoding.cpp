/*
 * Turns bytes into "%" and two hexadecimal digits and back, one byte at a time. PercentEncode
 * works on raw bytes, so UTF-8 text is either split into its bytes or, with kKeep, left whole.
 */
#include "platform/percent_encoding.h"

namespace clipray {
namespace {

bool IsAsciiLetterOrDigit(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PercentEncode(std::string_view text, std::string_view alsoKept,
                          NonAsciiBytes nonAscii) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (IsAsciiLetterOrDigit(byte) || alsoKept.find(c) != std::string_view::npos ||
        (byte >= 0x80 && nonAscii == NonAsciiBytes::kKeep)) {
      encoded += c;
    } else {
      encoded += '%';
      // The high half of the byte comes first, then the low half: a space (0x20) becomes "%20" and
      // the byte 0xC3 becomes "%C3".
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // Both digits must lie inside the text: "ab%4" ends here with nothing, while "%41" at the very
    // end (i 0, size 3) passes.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = HexValue(text[i + 1]);
    int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

}  // namespace clipray
