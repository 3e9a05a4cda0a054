/*
 * PlanBatch plans a batch before conversion: each source gets a result folder under the output
 * folder, or the whole plan returns one problem text. A later source whose folder an earlier one
 * already took is marked as clashing with it. ClaimSubFolder names stamped folders. ResultFiles
 * and ResultComplete decide which files a result of each format needs and whether a folder holds
 * them all.
 */
#include "convert/batch_plan.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "convert/result_names.h"
#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

// The planned folder of each source below the output folder (" stamped" for a
// stamped one) and the source it clashes with; or the problem.
std::vector<std::string> Planned(const std::vector<std::string>& sources,
                                 const BatchPlanOptions& options) {
  // The plan is a variant: a string is the problem that ends it, otherwise there is one
  // PlannedResult per source, in order.
  auto plan = PlanBatch(sources, options);
  if (auto* problem = std::get_if<std::string>(&plan)) return {*problem};
  std::vector<std::string> folders;
  for (const PlannedResult& result : std::get<std::vector<PlannedResult>>(plan)) {
    // Folders are shown relative to "/out". A stamped result has an empty folder, and its
    // outputFolder is "/out" itself, so only " stamped" is left.
    std::string folder = result.folder.empty()
                             ? result.outputFolder.substr(options.outputFolder.size()) + " stamped"
                             : result.folder.substr(options.outputFolder.size());
    // The clash names the earlier source, so the first source of a pair is never the one marked.
    if (!result.clashesWith.empty()) folder += " clashes with " + result.clashesWith;
    folders.push_back(folder);
  }
  return folders;
}

TEST(BatchPlan, EachSourceGetsItsOwnResultOrNamesTheClash) {
  struct Case {
    const char* name;
    std::vector<std::string> sources;
    OutputFormat format;
    bool keepFolders;
    std::string sourceRoot;
    std::vector<std::string> folders;
  };
  // "/in/./a.avi" counts as /in/a.avi, while "clip.avi" and "clip.AVI" stay distinct. With
  // keepFolders, mirroring starts at the deepest folder all sources share, "/in" here, unless a
  // source root is given. A single source shares only its own folder, so nothing is mirrored. Two
  // same-named non-ASCII sources in the player format get stamped names, which do not clash.
  const Case cases[] = {
      {"same name in two folders",
       {"/in/d1/clip.avi", "/in/d2/clip.avi"},
       OutputFormat::kFlv,
       false,
       "",
       {"/clip_avi_FLV/", "/clip_avi_FLV/ clashes with /in/d1/clip.avi"}},
      {"the same file twice",
       {"/in/a.avi", "/in/./a.avi"},
       OutputFormat::kSwf,
       false,
       "",
       {"/a_avi_SWF/", "/a_avi_SWF/ clashes with /in/a.avi"}},
      {"case tells names apart",
       {"/in/clip.avi", "/in/clip.AVI"},
       OutputFormat::kFlvPlayer,
       false,
       "",
       {"/clip_avi_FLV_player/", "/clip_AVI_FLV_player/"}},
      {"mirrored from the deepest shared folder",
       {"/in/d1/clip.avi", "/in/d2/x/clip.avi", "/in/d1/other.avi"},
       OutputFormat::kFlv,
       true,
       "",
       {"/d1/clip_avi_FLV/", "/d2/x/clip_avi_FLV/", "/d1/other_avi_FLV/"}},
      {"mirrored from the source root",
       {"/in/d1/clip.avi"},
       OutputFormat::kFlv,
       true,
       "/in",
       {"/d1/clip_avi_FLV/"}},
      {"a single source mirrors nothing",
       {"/in/d1/clip.avi"},
       OutputFormat::kFlv,
       true,
       "",
       {"/clip_avi_FLV/"}},
      {"outside the source root",
       {"/in/d1/clip.avi", "/elsewhere/b.avi"},
       OutputFormat::kFlv,
       true,
       "/in",
       {"/elsewhere/b.avi is not inside --source-root /in"}},
      {"stamped names never clash",
       {"/in/\xc3\xa9.avi", "/in/d/\xc3\xa9.avi"},
       OutputFormat::kFlvPlayer,
       false,
       "",
       {" stamped", " stamped"}},
  };
  for (const Case& c : cases) {
    BatchPlanOptions options;
    options.format = c.format;
    // Every case plans under "/out", the prefix Planned strips.
    options.outputFolder = "/out";
    options.keepFolders = c.keepFolders;
    options.sourceRoot = c.sourceRoot;
    EXPECT_EQ(Planned(c.sources, options), c.folders) << c.name;
  }
}

TEST(ResultNames, StampedFoldersAreClaimedOnce) {
  testing::TempDir output;
  // An existing folder already holds the unnumbered stamp, so the calls get _2, _3 and _4. Each
  // call claims its name, so the next call sees it as taken.
  fs::create_directory(output / "0101_1200_FLV_and_Player");
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    names.push_back(
        ClaimSubFolder(OutputFormat::kFlvPlayer, "\xc3\xa9.avi", output.path(), "0101_1200"));
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"0101_1200_2_FLV_and_Player", "0101_1200_3_FLV_and_Player",
                                      "0101_1200_4_FLV_and_Player"}));
  // For SWF the same source uses its own name, with the dot made an underscore, and not the stamp.
  EXPECT_EQ(ClaimSubFolder(OutputFormat::kSwf, "\xc3\xa9.avi", output.path(), "0101_1200"),
            "\xc3\xa9_avi_SWF");
}

TEST(ResultNames, ResultIsCompleteOnlyWithEveryFileOfItsFormat) {
  testing::TempDir folder;
  const std::string movie = folder / "clip.flv";
  // A player result needs the movie, player.swf, the skin when one is named, and the page named
  // after the movie.
  EXPECT_EQ(ResultFiles(movie, OutputFormat::kFlvPlayer, "skin3.swf"),
            (std::vector<std::string>{movie, folder / "player.swf", folder / "skin3.swf",
                                      folder / "clip.html"}));
  struct Case {
    OutputFormat format;
    std::string skin;
    std::vector<std::string> present;
    bool complete;
  };
  // An SWF result is incomplete without its page. A player result needs both player.swf and the
  // page, plus the skin when one is named.
  const Case cases[] = {
      {OutputFormat::kFlv, "", {"clip.flv"}, true},
      {OutputFormat::kFlv, "", {}, false},
      {OutputFormat::kSwf, "", {"clip.swf"}, false},
      {OutputFormat::kSwf, "", {"clip.swf", "clip.html"}, true},
      {OutputFormat::kFlvPlayer, "", {"clip.flv", "player.swf", "clip.html"}, true},
      {OutputFormat::kFlvPlayer, "skin3.swf", {"clip.flv", "player.swf", "clip.html"}, false},
      {OutputFormat::kFlvPlayer, "", {"clip.flv", "player.swf"}, false},
      {OutputFormat::kFlvPlayer, "", {"clip.flv", "clip.html"}, false},
  };
  for (const Case& c : cases) {
    testing::TempDir result;
    for (const std::string& name : c.present) testing::WriteFile(result / name, "x");
    // The movie is clip.swf for SWF and clip.flv otherwise; ResultComplete looks beside it for the
    // other files.
    const std::string resultMovie =
        result / (c.format == OutputFormat::kSwf ? "clip.swf" : "clip.flv");
    EXPECT_EQ(ResultComplete(resultMovie, c.format, c.skin), c.complete)
        << ::testing::PrintToString(c.present) << " " << c.skin;
  }
  // An empty movie is a run cut short, not a result.
  testing::WriteFile(folder / "clip.flv", "");
  EXPECT_FALSE(ResultComplete(movie, OutputFormat::kFlv, ""));
}

}  // namespace
}  // namespace clipray
