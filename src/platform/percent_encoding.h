// Percent-encoding of names that go into addresses, and its reverse.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace clipray {

// What becomes of bytes above 0x7F, the parts of non-ASCII characters in UTF-8.
enum class NonAsciiBytes { kEncode, kKeep };

// `text` with every byte written as "%" and two upper-case hexadecimal digits,
// except ASCII letters and digits, the characters of `alsoKept`, and, with
// NonAsciiBytes::kKeep, bytes above 0x7F, which all stay as they are.
std::string PercentEncode(std::string_view text, std::string_view alsoKept, NonAsciiBytes nonAscii);

// `text` with every "%" and two hexadecimal digits (either case) turned into
// that byte; nothing when a "%" is not followed by two such digits.
std::optional<std::string> PercentDecode(std::string_view text);

}  // namespace clipray
