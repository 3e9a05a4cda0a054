#include "platform/percent_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace clipray {
namespace {

TEST(PercentEncode, KeepsLettersDigitsAndTheCallersCharacters) {
  struct Case {
    std::string text;
    std::string alsoKept;
    NonAsciiBytes nonAscii;
    std::string expected;
  };
  const Case cases[] = {
      {"", "", NonAsciiBytes::kEncode, ""},
      {"AZaz09", "", NonAsciiBytes::kEncode, "AZaz09"},
      {"a b", "", NonAsciiBytes::kEncode, "a%20b"},
      {"-._~/", "", NonAsciiBytes::kEncode, "%2D%2E%5F%7E%2F"},
      // The test pages' names: the unreserved characters, UTF-8 as it is.
      {"-._~/", "-._~", NonAsciiBytes::kKeep, "-._~%2F"},
      {"a&b=c%d#e", "-._~", NonAsciiBytes::kKeep, "a%26b%3Dc%25d%23e"},
      {"\xE2\x82\xAC.flv", "-._~", NonAsciiBytes::kKeep, "\xE2\x82\xAC.flv"},
      // The preview's paths: slashes between parts too, UTF-8 encoded.
      {"sub/a b\"c%.html", "-._~/", NonAsciiBytes::kEncode, "sub/a%20b%22c%25.html"},
      {"\xE2\x82\xAC~_-.swf", "-._~/", NonAsciiBytes::kEncode, "%E2%82%AC~_-.swf"},
      // Control bytes, DEL and NUL always; digits of the escapes are upper case.
      {std::string("\0\x1F\x7F", 3), "", NonAsciiBytes::kKeep, "%00%1F%7F"},
      {"\xFF", "", NonAsciiBytes::kEncode, "%FF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentEncode(c.text, c.alsoKept, c.nonAscii), c.expected) << c.text;
  }
}

TEST(PercentDecode, TurnsEscapesIntoBytesAndRefusesBrokenOnes) {
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a%20b", "a b"},
      {"%e2%82%AC", "\xE2\x82\xAC"},
      {"%00", std::string(1, '\0')},
      {"%2", std::nullopt},
      {"%", std::nullopt},
      {"a%zz", std::nullopt},
      {"%41%", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentDecode(c.text), c.expected) << c.text;
}

TEST(PercentEncoding, DecodingUndoesEncoding) {
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  for (NonAsciiBytes nonAscii : {NonAsciiBytes::kEncode, NonAsciiBytes::kKeep}) {
    EXPECT_EQ(PercentDecode(PercentEncode(every, "-._~/", nonAscii)), every);
  }
}

}  // namespace
}  // namespace clipray
