/*
 * Tests the parsing of clipray-convert's command line and the helpers that turn parsed options
 * into work. ParseConvertOptions returns a variant holding either a ConvertOptions or a problem
 * string, and every problem is treated as a usage error. ParseFileList reads a file list, and
 * BatchFiles adds that list to the files named on the command line. TakeJobEngineIndex fills a
 * missing --index from the job engine's environment, and SizeForSource resolves a requested size
 * against a source picture. Most tests are tables of cases, and each failing case is printed with
 * its input.
 */
#include "cli/convert_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "request_rules/request_rules.h"

namespace clipray {
namespace {

// Unwraps a parse result for tests that expect success. A problem is recorded as a test failure,
// and default options are returned so that the caller's expectations still run.
ConvertOptions Parsed(const Arguments& args) {
  auto parsed = ParseConvertOptions(args);
  if (auto* problem = std::get_if<std::string>(&parsed)) {
    ADD_FAILURE() << *problem;
    return {};
  }
  return std::get<ConvertOptions>(parsed);
}

// Every value-taking option is followed by its value. "good" is read as audio quality 1, "--mono"
// clears stereo, the link keeps its upper-case scheme as typed, the keyframe stays text, and
// "--no-overwrite" becomes kNo.
TEST(ConvertOptions, EveryOptionIsRead) {
  ConvertOptions o = Parsed({"--format",
                             "swf",
                             "--output-folder",
                             "/out",
                             "--size",
                             "320x240",
                             "--quality",
                             "75",
                             "--keyframe",
                             "12",
                             "--audio-quality",
                             "good",
                             "--mono",
                             "--link",
                             "HTTP://example.org/",
                             "--skin",
                             "14",
                             "--no-overwrite",
                             "--jobs",
                             "2",
                             "--json",
                             "--ruffle",
                             "copy",
                             "a.avi",
                             "b c.mpg"});
  EXPECT_EQ(o.format, OutputFormat::kSwf);
  EXPECT_EQ(o.outputFolder, "/out");
  EXPECT_EQ(o.width, 320);
  EXPECT_EQ(o.height, 240);
  EXPECT_EQ(o.quality, 75);
  EXPECT_EQ(o.keyframeText, "12");
  EXPECT_EQ(o.audioQuality, 1);
  EXPECT_EQ(o.stereo, false);
  EXPECT_EQ(o.link, "HTTP://example.org/");
  EXPECT_EQ(o.skin, 14);
  EXPECT_EQ(o.overwrite, OverwriteAnswer::kNo);
  EXPECT_EQ(o.jobs, 2);
  EXPECT_TRUE(o.json);
  EXPECT_EQ(o.ruffle, RuffleMode::kCopy);
  EXPECT_EQ(o.files, (std::vector<std::string>{"a.avi", "b c.mpg"}));
}

TEST(ConvertOptions, DefaultsAndFilesAfterDoubleDash) {
  ConvertOptions o = Parsed({"--", "--json", "-"});
  EXPECT_EQ(o.format, OutputFormat::kFlvPlayer);
  EXPECT_FALSE(o.outputFolder);
  EXPECT_FALSE(o.quality);
  EXPECT_EQ(o.link, "http://");
  EXPECT_EQ(o.overwrite, OverwriteAnswer::kAsk);
  EXPECT_EQ(o.jobs, 1);
  EXPECT_FALSE(o.json);
  EXPECT_EQ(o.ruffle, RuffleMode::kPublic);
  EXPECT_EQ(o.files, (std::vector<std::string>{"--json", "-"}));
}

TEST(ConvertOptions, ProblemsAreUsageErrors) {
  // Each case must be rejected. An empty command line and "--json" alone name no file, "--link" at
  // the end has no value, "-320x240" and "10000x240" are out of range, and skin 15 is one above
  // the 14 accepted elsewhere.
  const std::vector<Arguments> wrong = {
      {},
      {"--json"},
      {"--format", "avi", "a.avi"},
      {"--ruffle", "Public", "a.avi"},
      {"--ruffle", "a.avi"},
      {"--quality", "0", "a.avi"},
      {"--quality", "101", "a.avi"},
      {"--quality", "9x", "a.avi"},
      {"--size", "320", "a.avi"},
      {"--size", "x", "a.avi"},
      {"--size", "-320x240", "a.avi"},
      {"--size", "10000x240", "a.avi"},
      {"--skin", "15", "a.avi"},
      {"--jobs", "0", "a.avi"},
      {"--audio-quality", "great", "a.avi"},
      {"--no-audio", "--stereo", "a.avi"},
      {"--output-folder", "", "a.avi"},
      {"--frobnicate", "a.avi"},
      {"a.avi", "--link"},
      {"--source-root", "/in", "a.avi"},  // only with --keep-folders
      {"--null", "a.avi"},                // only with --files-from
      {"--index", "-1", "a.avi"},
  };
  for (const Arguments& args : wrong) {
    auto parsed = ParseConvertOptions(args);
    EXPECT_TRUE(std::holds_alternative<std::string>(parsed)) << ::testing::PrintToString(args);
  }
}

TEST(ConvertOptions, BatchOptionsAreRead) {
  // Neither --files-from nor --null reads the list at parse time: files stays empty, and no file
  // on the command line is needed when a list is named.
  const ConvertOptions o = Parsed({"-q", "--keep-folders", "--source-root", "/in", "--files-from",
                                   "list", "--null", "--index", "7"});
  EXPECT_TRUE(o.quiet);
  EXPECT_TRUE(o.keepFolders);
  EXPECT_EQ(o.sourceRoot, "/in");
  EXPECT_EQ(o.filesFrom, "list");
  EXPECT_TRUE(o.nullSeparated);
  EXPECT_EQ(o.index, 7);
  EXPECT_TRUE(o.files.empty());
}

TEST(ConvertOptions, FileListsTakePathsRelativeToTheirFolder) {
  struct Case {
    std::string list;
    bool nullSeparated;
    std::string folder;
    std::vector<std::string> files;
  };
  // Relative entries are joined to the list's folder and absolute ones are kept. CR before LF is
  // dropped, as are blank lines, and a last line without a newline still counts. An empty folder
  // leaves names as written. With nullSeparated, a newline inside a name is kept. The length 20
  // takes every byte of the literal, including its terminating null, so the list ends in two
  // nulls, and the empty entry between them gives no file.
  const Case cases[] = {
      {"a.avi\nsub/b c.avi\n/abs/d.avi\n",
       false,
       "lists",
       {"lists/a.avi", "lists/sub/b c.avi", "/abs/d.avi"}},
      {"a.avi\r\n\n\nlast.avi", false, "", {"a.avi", "last.avi"}},
      {std::string("new\nline.avi\0b.avi\0", 20), true, "l", {"l/new\nline.avi", "l/b.avi"}},
      {"", false, "lists", {}},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.list);
    EXPECT_EQ(ParseFileList(in, c.nullSeparated, c.folder), c.files) << c.list;
  }
}

TEST(ConvertOptions, BatchHoldsTheFilesAndTheListWithinReachOfIndex) {
  // The list sits in the test's temporary folder, so its entries become that folder plus the name,
  // listed after the command-line files. Three files are numbered 0 to 2: --index 2 is accepted
  // and 3 is refused. An unreadable list yields a problem string instead of files.
  const std::string list = ::testing::TempDir() + "/convert-options-list";
  {
    std::ofstream out(list);
    out << "x.avi\ny.avi\n";
  }
  const std::string folder = std::filesystem::path(list).parent_path().string();
  struct Case {
    std::vector<std::string> args;
    std::variant<std::vector<std::string>, std::string> files;
  };
  const Case cases[] = {
      {{"a.avi", "--files-from", list},
       std::vector<std::string>{"a.avi", folder + "/x.avi", folder + "/y.avi"}},
      {{"a.avi", "--files-from", list, "--index", "2"},
       std::vector<std::string>{"a.avi", folder + "/x.avi", folder + "/y.avi"}},
      {{"a.avi", "--files-from", list, "--index", "3"},
       "--index 3 is past the end: there are 3 files (0 to 2)"},
      {{"--files-from", list + ".missing"}, "--files-from " + list + ".missing: cannot be read"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BatchFiles(Parsed(c.args)), c.files) << ::testing::PrintToString(c.args);
  }
  std::filesystem::remove(list);
}

TEST(ConvertOptions, ListsTakeTheJobEnginesIndexWithoutIndex) {
  using Index = std::variant<std::optional<int64_t>, std::string>;  // or the usage problem
  struct Case {
    bool list;                          // --files-from given
    std::optional<int64_t> typedIndex;  // --index
    std::map<std::string, std::string> environment;
    Index index;
  };
  const Case cases[] = {
      {true, {}, {}, std::nullopt},
      {true, {}, {{"JOB_COMPLETION_INDEX", "4"}}, 4},
      {true, {}, {{"SLURM_ARRAY_TASK_ID", "17"}}, 17},
      {true, {}, {{"JOB_COMPLETION_INDEX", "3"}, {"SLURM_ARRAY_TASK_ID", "9"}}, 3},
      {true, {}, {{"JOB_COMPLETION_INDEX", ""}, {"SLURM_ARRAY_TASK_ID", "9"}}, 9},
      {true, {}, {{"SLURM_ARRAY_TASK_ID", "4294967294"}}, 4294967294},
      {true, 0, {{"JOB_COMPLETION_INDEX", "5"}}, 0},
      {false, {}, {{"SLURM_ARRAY_TASK_ID", "1"}}, std::nullopt},
      {true,
       {},
       {{"SLURM_ARRAY_TASK_ID", "-1"}},
       "SLURM_ARRAY_TASK_ID=-1: not an entry number for --index"},
      {true,
       {},
       {{"JOB_COMPLETION_INDEX", "2a"}},
       "JOB_COMPLETION_INDEX=2a: not an entry number for --index"},
      {true,
       {},
       {{"JOB_COMPLETION_INDEX", " 2"}},
       "JOB_COMPLETION_INDEX= 2: not an entry number for --index"},
  };
  for (const Case& c : cases) {
    ConvertOptions options;
    if (c.list) options.filesFrom = "all.list";
    options.index = c.typedIndex;
    // An unset variable is reported as nullptr, as getenv does.
    const auto problem = TakeJobEngineIndex(options, [&](const char* name) -> const char* {
      auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    });
    // The problem or the resulting index is wrapped into the same variant so that one comparison
    // checks both outcomes.
    EXPECT_EQ(problem ? Index(*problem) : Index(options.index), c.index)
        << c.list << " " << ::testing::PrintToString(c.environment);
  }
}

// A missing side, or 0, is derived from the other side and the source's aspect ratio: "100x" on
// 720x576 gives 576*100/720 = 80. On 640x480, "6x" gives 4 and "2x" gives 2. "0x0" keeps the
// source size, two given sides are kept as typed, and "x240" on a 0x0 source leaves the width at
// 0.
TEST(ConvertOptions, SizeFollowsTheWindowsRules) {
  struct Case {
    std::string size;
    int32_t sourceWidth, sourceHeight, width, height;
  };
  const Case cases[] = {
      {"", 720, 576, 720, 576},    {"100x", 720, 576, 100, 80},   {"250x0", 720, 576, 250, 200},
      {"6x", 640, 480, 6, 4},      {"2x", 640, 480, 2, 2},        {"x240", 640, 480, 320, 240},
      {"0x0", 640, 480, 640, 480}, {"321x99", 640, 480, 321, 99}, {"x240", 0, 0, 0, 240},
  };
  for (const Case& c : cases) {
    Arguments args = {"a.avi"};
    if (!c.size.empty()) args = {"--size", c.size, "a.avi"};
    const ConvertOptions options = Parsed(args);
    const PictureSize size =
        SizeForSource(options.width, options.height, c.sourceWidth, c.sourceHeight);
    EXPECT_EQ(size.width, c.width) << c.size;
    EXPECT_EQ(size.height, c.height) << c.size;
  }
}

}  // namespace
}  // namespace clipray
