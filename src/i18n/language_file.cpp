/*
 * Turns the raw bytes of a language file into UTF-8 lines and then into a lookup from key to
 * value. ReadLanguageFile loads the bytes with a size cap, DecodeTextLines picks the encoding from
 * a byte-order mark and splits the text into lines, and both LanguageFileId and
 * LanguageFile::FromLines work on those decoded lines. A byte that is not part of a valid UTF-8
 * sequence is kept as a single Latin-1 character, so a file saved in a single-byte encoding still
 * loads.
 */
#include "i18n/language_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/text_encoding.h"

namespace clipray {
namespace {

// Language files hold a few kilobytes of text; anything past this is not one.
constexpr std::streamsize kLargestLanguageFile = 1 << 20;

// Length of the valid UTF-8 sequence at `at`, or 0 when there is none
// (overlong forms, surrogates and values past U+10FFFF are not valid).
size_t ValidSequenceAt(std::string_view bytes, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length;
  char32_t code;
  // 0xC0 and 0xC1 are not accepted as lead bytes because they could only start overlong two-byte
  // forms of ASCII; lead bytes from 0xF5 up would start values past U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input is invalid, so its lead byte falls back to Latin-1.
  if (at + length > bytes.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    // Each continuation byte must have the form 10xxxxxx and adds six bits. For example, E2 82 AC
    // starts with 0x2, then becomes 0x82, then 0x20AC, and the length is 3.
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // This rejects overlong three-byte forms (E0 80 80 gives 0) and UTF-16 surrogates (ED A0 80). A
  // four-byte value must lie in U+10000..U+10FFFF, which rules out F0 overlongs and F4 90 and
  // above.
  if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
      (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
    return 0;
  }
  return length;
}

std::string FromUtf8OrLatin1(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    // A run of ASCII goes in one piece.
    const auto ascii = static_cast<size_t>(
        std::find_if(bytes.begin() + at, bytes.end(), [](char c) { return c & 0x80; }) -
        bytes.begin());
    out.append(bytes.substr(at, ascii - at));
    at = ascii;
    if (at == bytes.size()) break;
    size_t length = ValidSequenceAt(bytes, at);
    if (length == 0) {
      // The invalid byte is appended as the code point of the same value, so 0xE9 becomes U+00E9.
      // Only that one byte is used up, so the next byte gets its own chance to start a valid
      // sequence.
      AppendUtf8(out, static_cast<unsigned char>(bytes[at]));
      ++at;
    } else {
      out.append(bytes.substr(at, length));
      at += length;
    }
  }
  return out;
}

// Trims every byte up to 0x20 from both ends and accepts one optional sign; any other non-digit
// gives nothing. The callers pass at most two characters, so the value stays small.
std::optional<int> TwoDigitId(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace

std::vector<std::string> DecodeTextLines(std::string_view bytes) {
  std::string text;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    text = FromUtf8OrLatin1(bytes.substr(3));
  } else if (bytes.starts_with("\xFF\xFE")) {
    text = Utf16ToUtf8(bytes.substr(2), ByteOrder::kLittleEndian);
  } else if (bytes.starts_with("\xFE\xFF")) {
    text = Utf16ToUtf8(bytes.substr(2), ByteOrder::kBigEndian);
  } else {
    text = FromUtf8OrLatin1(bytes);
  }
  return SplitLines(text);
}

std::optional<int> LanguageFileId(const std::vector<std::string>& lines) {
  constexpr std::string_view kMarker = "priLangId=";
  for (size_t i = 0; i < lines.size() && i < 4; ++i) {
    size_t at = lines[i].find(kMarker);
    if (at == std::string::npos) continue;
    // When the marker appears later in the line, for example inside a comment, the file counts as
    // unidentified and the search does not go on to the next line.
    if (at != 0) return std::nullopt;
    // The id is at most two characters, so "priLangId=123" reads 12. An empty or unparsable id
    // gives 0, which is still a result and not nothing.
    return TwoDigitId(std::string_view(lines[i]).substr(kMarker.size(), 2)).value_or(0);
  }
  return std::nullopt;
}

std::optional<std::string> ReadLanguageFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Reading one byte past the limit means a file of exactly the limit is accepted, while a longer
  // file shows up through gcount.
  std::string bytes(static_cast<size_t>(kLargestLanguageFile) + 1, '\0');
  in.read(bytes.data(), kLargestLanguageFile + 1);
  // A short read sets eof and fail but not bad, so a normal small file passes; only an I/O error
  // or an oversized file is refused.
  if (in.bad() || in.gcount() > kLargestLanguageFile) return std::nullopt;
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

LanguageFile LanguageFile::Parse(std::string_view bytes) {
  return FromLines(DecodeTextLines(bytes));
}

LanguageFile LanguageFile::FromLines(std::vector<std::string> lines) {
  LanguageFile file;
  for (std::string& line : lines) {
    if (line.empty() || line.starts_with("//")) continue;
    const size_t equals = line.find('=');
    if (equals != std::string::npos) {
      // try_emplace keeps the first line for a repeated key. A line without "=" stays in lines_
      // but has no value, and "=x" maps the empty key.
      file.values_.try_emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    file.lines_.push_back(std::move(line));
  }
  return file;
}

std::optional<std::string> LanguageFile::Value(std::string_view key) const {
  const auto found = values_.find(key);
  // An empty value counts as absent, so Translate shows the key and LoadLanguageTexts can keep an
  // added text in English.
  if (found == values_.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

std::string LanguageFile::Translate(std::string_view key) const {
  return Value(key).value_or(std::string(key));
}

}  // namespace clipray
