/*
 * Checks DeployPlayer, which copies the player, the skin and the first-frame picture from the
 * program folder's Players/ into a conversion's work folder and returns the skin and picture names
 * it placed there. A fixture points the program folder at a temporary one with an empty Players/
 * for each test and hands the real one back afterwards. Each case lays out the shipped files,
 * fills a ConversionRequest and ConversionPaths, calls DeployPlayer, and compares the returned
 * names and the copied contents.
 */
#include "publish/player_deployment.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/special_folders.h"
#include "support/test_support.h"

namespace clipray {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A program folder of its own, given back to the real one afterwards.
class ProgramFolderFixture : public ::testing::Test {
 protected:
  // Players/ is made before the override, so each test only has to write files into it.
  void SetUp() override {
    std::filesystem::create_directory(program_ / "Players");
    OverrideProgramFolder(program_.path());
  }
  // An empty path gives the real program folder back, so later tests do not see this temporary
  // one.
  void TearDown() override { OverrideProgramFolder(""); }

  TempDir program_;
};

// One deployment: what the program folder and the inspection provide, and the names DeployPlayer
// must return for them.
struct DeployCase {
  const char* title;
  bool playerShipped;
  int skinIndex;
  std::string skinImage;  // the chooser picture's file name
  bool skinShipped;       // Players/ holds the skin's SWF
  bool pictureMade;       // the inspection left a first-frame picture
  // Skin name, then picture name; an empty name means nothing was placed.
  DeployedPlayer expected;
};

// The picture takes the output's stem, so clip.flv gives clip.png. The skin takes the chooser
// picture's stem, so skin5.jpg names skin5.swf, and the name is empty here because that SWF is not
// in Players/.
const DeployCase kDeployCases[] = {
    {"PlainPlayer", true, 0, "", false, true, {"", "clip.png"}},
    {"SkinAndPicture", true, 3, "skin3.png", true, true, {"skin3.swf", "clip.png"}},
    {"SkinNotShipped", true, 5, "skin5.jpg", false, true, {"", "clip.png"}},
    {"NoPicture", true, 12, "skin12.bmp", true, false, {"skin12.swf", ""}},
    {"NothingShipped", false, 0, "", false, false, {"", ""}},
};

TEST_F(ProgramFolderFixture, CopiesWhatExistsAndNamesWhatIsInPlace) {
  for (const DeployCase& c : kDeployCases) {
    SCOPED_TRACE(c.title);
    TempDir work, temp;
    const std::string players = program_ / "Players/";
    // The loop shares one program folder, so the player an earlier case wrote is removed before
    // this case decides whether it ships one.
    std::filesystem::remove(players + "player.swf");
    if (c.playerShipped) WriteFile(players + "player.swf", "FWS player");
    // For an empty skinImage this is ".swf"; it is only written where skinShipped is true, which
    // no such case sets.
    const std::string skinSwf = std::filesystem::path(c.skinImage).stem().string() + ".swf";
    if (c.skinShipped) WriteFile(players + skinSwf, "FWS " + skinSwf);

    ConversionRequest request;
    request.skinIndex = c.skinIndex;
    // The chooser picture sits in Players/ beside the skin's SWF.
    request.skinImagePath = players + c.skinImage;
    request.firstFramePicture = temp / "first_frame.png";
    if (c.pictureMade) WriteFile(request.firstFramePicture, "PNG picture");
    ConversionPaths paths;
    paths.workFolder = work.path() + "/";
    // The picture's name in the work folder comes from this output name.
    paths.outputFile = work / "clip.flv";

    DeployedPlayer deployed = DeployPlayer(request, paths);

    EXPECT_EQ(deployed.skinName, c.expected.skinName);
    EXPECT_EQ(deployed.pictureName, c.expected.pictureName);
    // The player is copied exactly when it ships, and then with its content unchanged.
    EXPECT_EQ(Exists(work / "player.swf"), c.playerShipped);
    if (c.playerShipped) {
      EXPECT_EQ(ReadFile(work / "player.swf"), "FWS player");
    }
    if (!c.expected.skinName.empty()) {
      EXPECT_EQ(ReadFile(work / c.expected.skinName), "FWS " + c.expected.skinName);
    }
    if (c.pictureMade) {
      EXPECT_EQ(ReadFile(work / "clip.png"), "PNG picture");
    }
  }
}

// A work folder still holding an earlier conversion's player, skin and picture must end up with
// the new ones.
TEST_F(ProgramFolderFixture, ReplacesFilesOfAnEarlierConversion) {
  TempDir work, temp;
  WriteFile(program_ / "Players/player.swf", "FWS new player");
  WriteFile(program_ / "Players/skin7.swf", "FWS new skin");
  WriteFile(temp / "first_frame.png", "new picture");
  // This is longer than the new content, so a copy that did not truncate would leave old bytes
  // behind.
  WriteFile(work / "player.swf", "FWS old player, longer than the new one");
  WriteFile(work / "skin7.swf", "FWS old skin");
  // movie.png is the name the picture gets for movie.flv, so this old picture must be overwritten.
  WriteFile(work / "movie.png", "old picture");

  ConversionRequest request;
  request.skinIndex = 7;
  request.skinImagePath = program_ / "Players/skin7.png";
  request.firstFramePicture = temp / "first_frame.png";
  ConversionPaths paths;
  paths.workFolder = work.path() + "/";
  paths.outputFile = work / "movie.flv";

  DeployedPlayer deployed = DeployPlayer(request, paths);

  EXPECT_EQ(deployed.skinName, "skin7.swf");
  EXPECT_EQ(deployed.pictureName, "movie.png");
  EXPECT_EQ(ReadFile(work / "player.swf"), "FWS new player");
  EXPECT_EQ(ReadFile(work / "skin7.swf"), "FWS new skin");
  EXPECT_EQ(ReadFile(work / "movie.png"), "new picture");
}

// The work folder lies below a regular file, so nothing can be created in it. DeployPlayer must
// return empty names rather than throw.
TEST_F(ProgramFolderFixture, UnwritableWorkFolderIsNotReported) {
  TempDir outside;
  WriteFile(outside / "file", "");
  WriteFile(program_ / "Players/player.swf", "FWS player");
  WriteFile(program_ / "Players/skin1.swf", "FWS skin");
  WriteFile(outside / "first_frame.png", "picture");
  ConversionRequest request;
  request.skinIndex = 1;
  // Only this path's stem, skin1, matters for the skin's name.
  request.skinImagePath = "skin1.png";
  request.firstFramePicture = outside / "first_frame.png";
  ConversionPaths paths;
  paths.workFolder = outside / "file/";
  paths.outputFile = outside / "file/clip.flv";

  DeployedPlayer deployed = DeployPlayer(request, paths);

  // Both names stay empty because nothing could be placed in the work folder.
  EXPECT_EQ(deployed.skinName, "");
  EXPECT_EQ(deployed.pictureName, "");
}

}  // namespace
}  // namespace clipray
