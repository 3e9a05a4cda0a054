// Text read from files written by other programs, turned into the UTF-8 that
// the rest of the program uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace clipray {

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t code);

// The order of the two bytes of a UTF-16 code unit, as its byte-order mark says.
enum class ByteOrder { kLittleEndian, kBigEndian };

// UTF-16 text (after its byte-order mark) as UTF-8; a lone surrogate becomes
// U+FFFD and an odd last byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, ByteOrder order);

// Names (of files, languages, media types, header fields) compared without
// regard to case: only A-Z change, whatever the locale (in a Turkish one,
// std::tolower leaves 'I' as it is).
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
std::string AsciiLowercase(std::string_view text);

// The lines of a text ending in CR, LF or CR LF; a last line without an end
// counts, an empty text has none.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace clipray
