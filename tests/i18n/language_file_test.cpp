#include "i18n/language_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace clipray {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

TEST(LanguageFile, DecodesByByteOrderMarkElseUtf8WithLatin1Fallback) {
  struct Case {
    const char* title;
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"Empty", "", {}},
      {"Utf8", "a=\xC3\xBC\nb", {"a=\xC3\xBC", "b"}},
      {"Utf8Mark",
       "\xEF\xBB\xBF"
       "a\r\nb\r\n",
       {"a", "b"}},
      {"Utf16LittleEndian", "\xFF\xFEx\0=\0\xFC\0\r\0\n\0y\0"s, {"x=\xC3\xBC", "y"}},
      {"Utf16BigEndian", "\xFE\xFF\0x\0=\x04\x10\0\r\0z"s, {"x=\xD0\x90", "z"}},
      {"Utf16Surrogates", "\xFF\xFE\x3D\xD8\x00\xDE"s, {"\xF0\x9F\x98\x80"}},
      {"Utf16LoneSurrogateAndOddByte", "\xFF\xFE\x00\xD8x\0y"s, {"\xEF\xBF\xBDx"}},
      {"Latin1Bytes",
       "txtPoor=Schl\xE9"
       "cht\n",
       {"txtPoor=Schl\xC3\xA9"
        "cht"}},
      {"OverlongIsLatin1", "\xC0\xAF", {"\xC3\x80\xC2\xAF"}},
      {"SurrogateInUtf8IsLatin1", "\xED\xA0\x80", {"\xC3\xAD\xC2\xA0\xC2\x80"}},
      {"CutSequenceAtEnd", "ab\xE2\x82", {"ab\xC3\xA2\xC2\x82"}},
      {"LineEnds", "a\rb\nc\r\nd\n\re", {"a", "b", "c", "d", "", "e"}},
      {"EmptyLinesKept", "\n\nx\n", {"", "", "x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeTextLines(c.bytes), c.lines) << c.title;
}

TEST(LanguageFile, TheIdentificationLine) {
  struct Case {
    const char* title;
    Lines lines;
    std::optional<int> id;
  };
  const Case cases[] = {
      {"SecondLine", {"[CLIPRAY 1.5 - German]", "priLangId=7"}, 7},
      {"SecondLineCommentedOut", {"[CLIPRAY 1.5 - German]", "//priLangId=7"}, std::nullopt},
      {"AfterOtherTextFirst", {"x priLangId=12", "priLangId=7"}, std::nullopt},
      {"FourthLine", {"a", "b", "c", "priLangId=16"}, 16},
      {"FifthLineIsTooLate", {"a", "b", "c", "d", "priLangId=16"}, std::nullopt},
      {"TooFewLines", {"a"}, std::nullopt},
      {"OnlyTwoCharactersCount", {"priLangId=123"}, 12},
      {"TrailingNote", {"priLangId=7  <--Remove leading double-slash"}, 7},
      {"BlankBeforeDigit", {"priLangId= 7"}, 7},
      {"NoDigits", {"priLangId=xx"}, 0},
      {"NothingAfter", {"priLangId="}, 0},
      {"LettersCaseMatters", {"PriLangId=7", "priLangId=8"}, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageFileId(c.lines), c.id) << c.title;
}

TEST(LanguageFile, Translate) {
  LanguageFile file = LanguageFile::Parse(
      "[CLIPRAY 1.5 - German]\r\npriLangId=7\r\n"
      "// txtBest=Kommentar\r\n"
      "txtPoor=Schlecht\r\n"
      "txtPoor=Zweiter\r\n"
      "txtBest=\r\n"
      "a=b=c\r\n"
      "txtLink= Link \r\n"
      " txtStereo=eingerueckt\r\n"
      "txtpoor=Kleinbuchstaben\r\n"
      "msgError\r\n");
  struct Case {
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"txtPoor", "Schlecht"},     // the first line for a key wins
      {"txtBest", "txtBest"},      // an empty value gives the key
      {"a", "b=c"},                // everything after the first "="
      {"txtLink", " Link "},       // blanks belong to the value
      {"txtStereo", "txtStereo"},  // a line must begin with the key
      {"msgError", "msgError"},    // a key without "=" is no entry
      {"missing", "missing"},
      {"txtPoo", "txtPoo"},
  };
  for (const Case& c : cases) EXPECT_EQ(file.Translate(c.key), c.value) << c.key;
  for (const std::string& line : file.Lines()) {
    EXPECT_FALSE(line.empty());
    EXPECT_FALSE(line.starts_with("//"));
  }
}

}  // namespace
}  // namespace clipray
