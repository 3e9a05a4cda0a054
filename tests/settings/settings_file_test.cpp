/*
 * Checks SettingsFile, which parses settings text, keeps only the [1.5] section's known names
 * whose values have the right kind, and serializes them back in a fixed layout. String and Integer
 * give nullopt for an absent, damaged or wrong-kind value, and SetString and SetInteger ignore
 * unknown names and values of the wrong kind.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace clipray {
namespace {

using namespace std::string_literals;

TEST(SettingsFile, ParsesTheValuesOfItsSection) {
  // The text mixes CRLF, bare CR and LF line ends, a leading line without '=', an earlier [1.4]
  // section, and blanks around names and values.
  SettingsFile file = SettingsFile::Parse(
      "\xEF\xBB\xBF; written by CLIPRAY\r\n"
      "[1.4]\r\nSWF_Q=10\r\n"
      "[1.5]\r\n"
      "LastDir=/home/ann/My Videos\r\n"
      "OutputFolder= /srv/with leading blank\n"
      "  L = -12 \n"
      "T=+30\r"
      "W=800\n"
      "H=600\n"
      "SWF_Q=75\n"
      "SWF_Q=20\n"
      "Unknown=1\n"
      "[other]\nLanguage=5\n");
  EXPECT_EQ(file.String("LastDir"), "/home/ann/My Videos");
  // String keeps the blank after '=', while Integer accepts blanks around the number and a plus
  // sign.
  EXPECT_EQ(file.String("OutputFolder"), " /srv/with leading blank");
  EXPECT_EQ(file.Integer("L"), -12);
  EXPECT_EQ(file.Integer("T"), 30);
  EXPECT_EQ(file.Integer("W"), 800);
  EXPECT_EQ(file.Integer("H"), 600);
  // SWF_Q=10 sits in [1.4] and is ignored; of the two [1.5] lines the first, 75, beats 20.
  EXPECT_EQ(file.Integer("SWF_Q"), 75) << "the first line for a name wins";
  EXPECT_EQ(file.Integer("Language"), std::nullopt) << "only section [1.5] counts";
  EXPECT_EQ(file.String("L"), std::nullopt) << "an integer is no text";
  EXPECT_EQ(file.Integer("LastDir"), std::nullopt);
  // '  L = -12 ' and 'T=+30' come out as L=-12 and T=30 on consecutive lines.
  EXPECT_NE(file.Serialize().find("\nL=-12\nT=30\n"), std::string::npos) << "written clean";
}

TEST(SettingsFile, DamagedContentCountsAsMissing) {
  struct Case {
    const char* title;
    std::string text;
    std::optional<int> width;
    std::optional<std::string> lastFolder;
  };
  // A bad line loses only its own value, so in Garbage W=5 still reads; 4294967296 is 2^32, beyond
  // int; an invalid W=x neither hides nor is hidden by a valid W=9.
  const Case cases[] = {
      {"Empty", "", std::nullopt, std::nullopt},
      {"NoSection", "W=5\nLastDir=/a\n", std::nullopt, std::nullopt},
      {"Garbage", "[1.5]\n%%%%\n=\n==W\nW\nW=5\n", 5, std::nullopt},
      {"WordForInteger", "[1.5]\nW=wide\nLastDir=/a\n", std::nullopt, "/a"},
      {"Fraction", "[1.5]\nW=5.5\n", std::nullopt, std::nullopt},
      {"Overflow", "[1.5]\nW=4294967296\n", std::nullopt, std::nullopt},
      {"HexIsNoInteger", "[1.5]\nW=0x10\n", std::nullopt, std::nullopt},
      {"NulInText", "[1.5]\nLastDir=/a\0b\nW=7\n"s, 7, std::nullopt},
      {"Binary", "\x00\xFF\xFE[1.5\x00]\n\x01W=3\n"s, std::nullopt, std::nullopt},
      {"LaterBadDuplicateIgnored", "[1.5]\nW=9\nW=x\n", 9, std::nullopt},
      {"BadFirstThenGood", "[1.5]\nW=x\nW=9\n", 9, std::nullopt},
  };
  for (const Case& c : cases) {
    SettingsFile file = SettingsFile::Parse(c.text);
    EXPECT_EQ(file.Integer("W"), c.width) << c.title;
    EXPECT_EQ(file.String("LastDir"), c.lastFolder) << c.title;
  }
}

TEST(SettingsFile, WritesACleanFileThatReadsBack) {
  SettingsFile file = SettingsFile::Parse("junk\n[1.5]\nSWF_Q=50\nbad line\nZ=1\nL=x\n");
  // A backslash is doubled, LF becomes backslash-n and CR backslash-r; '=', '[1.5]', the trailing
  // blank and all other bytes pass through, so the value parses back unchanged.
  const std::string oddFolder = "/srv/a\\b\nc\rd=e [1.5] \xE9t\xC3\xA9 ";
  file.SetString("OutputFolder", oddFolder);
  file.SetInteger("Language", 7);
  file.SetInteger("SWF_Q", 60);
  file.SetString("SWF_Q", "text");       // wrong kind: ignored
  file.SetString("Unknown", "ignored");  // unknown name: ignored
  const std::string text = file.Serialize();
  // Junk before the section, lines without '=', the unknown Z and the invalid L=x are dropped;
  // SWF_Q, parsed first, still lands between OutputFolder and Language, so the order is fixed
  // rather than the order of setting.
  EXPECT_EQ(text,
            "[1.5]\n"
            "OutputFolder=/srv/a\\\\b\\nc\\rd=e [1.5] \xE9t\xC3\xA9 \n"
            "SWF_Q=60\n"
            "Language=7\n");
  SettingsFile again = SettingsFile::Parse(text);
  EXPECT_EQ(again.String("OutputFolder"), oddFolder);
  EXPECT_EQ(again.Integer("SWF_Q"), 60);
  EXPECT_EQ(again.Integer("Language"), 7);
  EXPECT_EQ(again.Serialize(), text);
}

// A backslash that starts no escape, even one ending the value, stays a backslash.
TEST(SettingsFile, LoneBackslashesStandForThemselves) {
  SettingsFile file = SettingsFile::Parse("[1.5]\nLastDir=C:\\Videos\\\n");
  EXPECT_EQ(file.String("LastDir"), "C:\\Videos\\");
}

}  // namespace
}  // namespace clipray
