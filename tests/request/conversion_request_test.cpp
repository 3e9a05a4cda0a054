/*
 * Tests for the helpers that name, place and guard a conversion's output. The string helpers are
 * checked against tables of inputs and expected results. The folder helpers run inside temporary
 * folders and check return values, created folders and which files survive. Together the cases pin
 * down two rules. A source name using only characters up to '}' keeps its own name. Any other name
 * is replaced by a time stamp or a fixed name, depending on the format.
 */
#include "request/conversion_request.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

#include "convert/output_folder.h"
#include "support/test_support.h"

namespace clipray {
namespace {

// The cut is at code 125: every character up to '}' counts, and '~', DEL and any byte of a
// multi-byte character fail the test. An empty name passes.
TEST(IsLatin, TheBoundaryIsBetweenBraceAndTilde) {
  EXPECT_TRUE(IsLatin(""));
  EXPECT_TRUE(IsLatin("Holiday.2009.avi"));
  EXPECT_TRUE(IsLatin("}"));   // 125
  EXPECT_FALSE(IsLatin("~"));  // 126
  EXPECT_FALSE(IsLatin("a\x7f"));
  EXPECT_FALSE(IsLatin("Urlaub \xc3\xbc.avi"));  // ü
}

// Dots become underscores and the format's suffix is appended, so "Holiday.2009.avi" with kFlv
// gives "Holiday_2009_avi_FLV". Only kFlvPlayer swaps a name that fails IsLatin for the stamp plus
// "_FLV_and_Player". The other formats keep such a name unchanged.
TEST(SubFolderName, ByFormatAndName) {
  struct Case {
    OutputFormat format;
    std::string source;
    std::string expected;
  };
  const std::string stamp = "11122025_171803";
  const Case cases[] = {
      {OutputFormat::kFlv, "Holiday.2009.avi", "Holiday_2009_avi_FLV"},
      {OutputFormat::kFlvPlayer, "Holiday.2009.avi", "Holiday_2009_avi_FLV_player"},
      {OutputFormat::kSwf, "clip.mpg", "clip_mpg_SWF"},
      {OutputFormat::kFlvPlayer, "a~b.avi", "11122025_171803_FLV_and_Player"},
      {OutputFormat::kFlvPlayer, "\xd0\xbf.avi", "11122025_171803_FLV_and_Player"},
      {OutputFormat::kFlv, "\xd0\xbf.avi", "\xd0\xbf_avi_FLV"},
      {OutputFormat::kSwf, "a~b.x.avi", "a~b_x_avi_SWF"},
      {OutputFormat::kFlv, "noext", "noext_FLV"},
  };
  for (const Case& c : cases) EXPECT_EQ(SubFolderName(c.format, c.source, stamp), c.expected);
}

// Only the last extension is replaced: kSwf writes ".swf" and both FLV formats write ".flv". A
// name without a dot just gets the extension. Names failing IsLatin become "flv_movie" in every
// format.
TEST(OutputFileName, LatinKeepsTheNameOthersBecomeFlvMovie) {
  struct Case {
    OutputFormat format;
    std::string source;
    std::string expected;
  };
  const Case cases[] = {
      {OutputFormat::kFlv, "Holiday.2009.avi", "/w/Holiday.2009.flv"},
      {OutputFormat::kFlvPlayer, "clip.wmv", "/w/clip.flv"},
      {OutputFormat::kSwf, "clip.wmv", "/w/clip.swf"},
      {OutputFormat::kSwf, "a~b.avi", "/w/flv_movie.swf"},
      {OutputFormat::kFlvPlayer, "\xd0\xbf.avi", "/w/flv_movie.flv"},
      {OutputFormat::kFlv, "noext", "/w/noext.flv"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutputFileName("/w/", c.source, c.format), c.expected);
}

TEST(TimeStamp, DropsDotsColonsAndSlashesAndJoinsWithUnderscore) {
  // Fixing LC_TIME to "C" makes the date text come out as month/day/year, so the expected stamp
  // does not depend on the machine's locale.
  std::setlocale(LC_TIME, "C");
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, which is why month 11 prints as "12".
  when.tm_year = 125;
  when.tm_mon = 11;
  when.tm_mday = 11;
  when.tm_hour = 17;
  when.tm_min = 18;
  when.tm_sec = 3;
  // A value of -1 lets mktime work out daylight saving itself, so the hour stays at 17 in any
  // zone.
  when.tm_isdst = -1;
  EXPECT_EQ(TimeStamp(std::mktime(&when)), "121125_171803");  // C locale: 12/11/25 17:18:03
}

// Width goes to the nearest multiple of 4, and a remainder of 2 rounds up (322 to 324). An even
// height is kept. An odd height moves to its neighbouring multiple of 4, so 321 becomes 320 and
// 323 becomes 324.
TEST(NormaliseSize, WidthToFourHeightToTwo) {
  struct Case {
    int32_t in, width, height;
  };
  const Case cases[] = {{320, 320, 320}, {321, 320, 320}, {322, 324, 322}, {323, 324, 324},
                        {240, 240, 240}, {241, 240, 240}, {242, 244, 242}, {243, 244, 244}};
  for (const Case& c : cases) {
    EXPECT_EQ(NormaliseWidth(c.in), c.width) << c.in;
    EXPECT_EQ(NormaliseHeight(c.in), c.height) << c.in;
  }
}

// Surrounding spaces and a leading sign are accepted. Trailing characters, empty text and values
// beyond the 32-bit range all give 0.
TEST(TextToInt, NumbersAndNonNumbers) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {{"320", 320}, {" 240 ", 240}, {"+12", 12}, {"-8", -8},
                        {"abc", 0},   {"12a", 0},     {"", 0},     {"9999999999", 0}};
  for (const Case& c : cases) EXPECT_EQ(TextToInt(c.text), c.value) << c.text;
}

// Each intermediate file is named folder + window id + "_001" + its extension.
TEST(TemporaryNames, WindowIdAndFixedSuffix) {
  ConversionPaths paths;
  SetTemporaryNames(paths, "/tmp/", "4711");
  EXPECT_EQ(paths.tempFlv, "/tmp/4711_001.flv");
  EXPECT_EQ(paths.tempAvi, "/tmp/4711_001.avi");
  EXPECT_EQ(paths.tempWav, "/tmp/4711_001.wav");
  EXPECT_EQ(paths.tempSwf, "/tmp/4711_001.swf");
}

// An existing sub-folder is reused and its contents are left alone. The returned path always ends
// in a slash.
TEST(PrepareWorkFolder, CreatesOneLevelAndNeverTouchesTheUsersFiles) {
  testing::TempDir out;
  std::filesystem::create_directory(out / "clip_avi_FLV");
  testing::WriteFile(out / "clip_avi_FLV/test.txt", "my notes");
  auto work = PrepareWorkFolder(out.path(), "clip_avi_FLV");
  ASSERT_TRUE(work);
  EXPECT_EQ(*work, out.path() + "/clip_avi_FLV/");
  EXPECT_EQ(testing::ReadFile(out / "clip_avi_FLV/test.txt"), "my notes");
  // Exactly one entry shows that nothing was added to the folder or removed from it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(*work), {}), 1);

  // A base path that already ends in a slash is accepted as well.
  auto fresh = PrepareWorkFolder(out.path() + "/", "new_FLV");
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(std::filesystem::is_directory(out / "new_FLV"));
}

// Only the last level is created: a base that is a file, or whose parent is missing, gives no
// folder.
TEST(PrepareWorkFolder, UnwritablePlacesFail) {
  testing::TempDir out;
  testing::WriteFile(out / "file", "not a folder");
  EXPECT_FALSE(PrepareWorkFolder(out / "file", "clip_avi_FLV"));
  EXPECT_FALSE(PrepareWorkFolder(out / "missing/deeper", "clip_avi_FLV"));
}

// The question is asked only when the output file exists, and the user's answer is the result. No
// file is deleted in either case.
TEST(ConfirmOverwrite, AsksOnlyForAnExistingOutputAndDeletesNothing) {
  testing::TempDir work;
  LocalizedTexts texts;
  std::string output = work / "clip.flv";
  testing::WriteFile(output, "FLV old");
  testing::WriteFile(work / "skin3.swf", "old skin");

  for (bool answer : {false, true}) {
    testing::RecordingUserInterface ui;
    ui.answerYes = answer;
    EXPECT_EQ(ConfirmOverwrite(output, ui, texts), answer);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "The file clip.flv already exists. Do you want to owerwrite it?");
    // The old output stays until the new one is complete.
    EXPECT_EQ(testing::ReadFile(output), "FLV old");
    EXPECT_TRUE(testing::Exists(work / "skin3.swf"));
  }

  // A file that does not yet exist needs no question and counts as confirmed.
  testing::RecordingUserInterface none;
  EXPECT_TRUE(ConfirmOverwrite(work / "new.flv", none, texts));
  EXPECT_TRUE(none.questions.empty());
}

// With "skin14.swf" chosen, "skin3.swf" is deleted while "skin14.swf", "player.swf" and
// "skin15.swf" all remain.
TEST(RemoveOtherSkins, KeepsTheChosenLookAndThePlayer) {
  testing::TempDir work;
  for (const char* name : {"skin3.swf", "skin14.swf", "player.swf", "skin15.swf"}) {
    testing::WriteFile(work / name, "x");
  }
  RemoveOtherSkins(work.path() + "/", "skin14.swf");
  EXPECT_FALSE(testing::Exists(work / "skin3.swf"));
  EXPECT_TRUE(testing::Exists(work / "skin14.swf"));
  EXPECT_TRUE(testing::Exists(work / "player.swf"));
  EXPECT_TRUE(testing::Exists(work / "skin15.swf"));
}

// The problem text is the full work path with its trailing slash, then a colon, then the system's
// error message.
TEST(PrepareWorkFolder, TellsTheFolderAndTheCause) {
  testing::TempDir out;
  std::string problem;
  // A 256-character name exceeds the usual limit for a single file name.
  EXPECT_FALSE(PrepareWorkFolder(out.path(), std::string(256, 'n'), &problem));
  EXPECT_EQ(problem, out.path() + "/" + std::string(256, 'n') + "/: File name too long");
  testing::WriteFile(out / "file", "not a folder");
  EXPECT_FALSE(PrepareWorkFolder(out / "file", "clip_avi_FLV", &problem));
  EXPECT_EQ(problem, out.path() + "/file/clip_avi_FLV/: Not a directory");
}

}  // namespace
}  // namespace clipray
