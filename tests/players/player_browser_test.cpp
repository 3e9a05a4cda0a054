// The player and its looks in today's Flash runtime: an FLV deployed with its player and test
// page as a conversion leaves it, served, opened in headless Chromium with Ruffle and used as a
// person would: poster first, a click to play, a click on the picture to pause, a click on the
// bar's button to resume.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/conversion_request.h"
#include "platform/image.h"
#include "platform/special_folders.h"
#include "players/look_picture.h"
#include "players/looks.h"
#include "players/player_movie.h"
#include "publish/player_deployment.h"
#include "publish/test_pages.h"
#include "support/test_support.h"

namespace clipray::players {
namespace {

using testing::MakeMedia;
using testing::ProcessResult;
using testing::RunProgram;
using testing::TempDir;
using testing::WriteFile;

constexpr int kVideoWidth = 320;
constexpr int kVideoHeight = 240;

// How many pixels of the rows [top, bottom) differ between two pictures of the same size.
int ChangedPixels(const RgbImage& a, const RgbImage& b, int top, int bottom) {
  int changed = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < a.width; ++x) {
      size_t at = (static_cast<size_t>(y) * a.width + x) * 3;
      int difference = 0;
      for (int c = 0; c < 3; ++c) difference += std::abs(a.pixels[at + c] - b.pixels[at + c]);
      if (difference > 24) ++changed;
    }
  }
  return changed;
}

// Mean difference per channel between a picture's region and a reference of that region's size.
double MeanDifference(const RgbImage& shot, int left, int top, const RgbImage& reference,
                      int columns) {
  double sum = 0;
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < columns; ++x) {
      for (int c = 0; c < 3; ++c) {
        sum += std::abs(shot.pixels[((static_cast<size_t>(top + y)) * shot.width + left + x) * 3 + c] -
                        reference.pixels[(static_cast<size_t>(y) * reference.width + x) * 3 + c]);
      }
    }
  }
  return sum / (reference.height * columns * 3.0);
}

struct BrowserCase {
  const char* title;
  // The look the page should show.
  int skinIndex;
  // A skin the page names instead of the deployed one; nullptr for the deployed one.
  const char* pageSkin = nullptr;
};

void PrintTo(const BrowserCase& c, std::ostream* out) { *out << c.title; }

// The files a conversion to "FLV+player" leaves in `work`: the FLV (10 seconds of a test
// pattern with sound), the player, the skin, the first-frame picture and the page.
void Deploy(const TempDir& work, const TempDir& temp, const Look& look, int skinIndex,
            bool withPicture, const char* pageSkin = nullptr) {
  const std::string flv = work / "clip.flv";
  MakeMedia({"-f", "lavfi", "-i",
             "testsrc=size=" + std::to_string(kVideoWidth) + "x" + std::to_string(kVideoHeight) +
                 ":rate=25",
             "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050", "-t", "10", "-c:v",
             "flv1", "-q:v", "6", "-c:a", "libmp3lame", "-ar", "22050", "-b:a", "48k"},
            flv);
  ConversionRequest request;
  request.skinIndex = skinIndex;
  request.skinImagePath = std::string(CLIPRAY_PROGRAM_DIR) + "/Players/" + look.name + ".png";
  if (withPicture) {
    MakeMedia({"-ss", "1", "-i", flv, "-frames:v", "1"}, temp / "first_frame.png");
    request.firstFramePicture = temp / "first_frame.png";
  }
  ConversionPaths paths;
  paths.workFolder = work.path();
  paths.outputFile = flv;
  DeployedPlayer deployed = DeployPlayer(request, paths);
  EXPECT_EQ(deployed.pictureName, withPicture ? "clip.png" : "");
  EXPECT_EQ(deployed.skinName, skinIndex > 0 ? look.name + ".swf" : "");
  WriteFile(work / "clip.html",
            BuildPlayerPage(flv, std::to_string(kVideoWidth), std::to_string(kVideoHeight), 20,
                            pageSkin ? pageSkin : deployed.skinName, deployed.pictureName));
}

// Opens the page in Chromium with Ruffle and takes the pictures into `shots`; answers the
// checker's report.
std::string OpenPage(const TempDir& work, const TempDir& temp, const TempDir& shots,
                     const Look& look, bool missing) {
  double buttonX = 0, buttonY = 0;
  for (const Part& part : look.parts) {
    if (part.role != Role::kButton) continue;
    buttonX = (AnchorX(part.left, kVideoWidth) + AnchorX(part.right, kVideoWidth)) / 2;
    buttonY = kVideoHeight + (part.top + part.bottom) / 2;
  }
  const std::string job = temp / "job.json";
  WriteFile(job, std::string("{\"modules\": \"") + CLIPRAY_NODE_MODULES + "\", \"folder\": \"" +
                     work.path() + "\", \"ruffle\": \"" + CLIPRAY_PROGRAM_DIR +
                     "/Players/ruffle\", \"page\": \"clip.html\", \"shots\": \"" + shots.path() +
                     "\", \"button\": [" + std::to_string(buttonX) + ", " +
                     std::to_string(buttonY) + "], \"missing\": " + (missing ? "true" : "false") +
                     "}");
  ProcessResult result = RunProgram(
      {"timeout", "180", "node", std::string(CLIPRAY_SOURCE_DIR) + "/web/player_check.mjs", job});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("Loading SWF file player.swf"), std::string::npos) << result.output;
  return result.output;
}

// Deploys from the build's program folder, as the converter does from its own.
class PlayerPage : public ::testing::Test {
 protected:
  void SetUp() override { OverrideProgramFolder(CLIPRAY_PROGRAM_DIR); }
  void TearDown() override { OverrideProgramFolder(""); }
};

class PlayerInBrowser : public PlayerPage, public ::testing::WithParamInterface<BrowserCase> {};

TEST_P(PlayerInBrowser, PosterThenPlayPauseResume) {
  const BrowserCase& c = GetParam();
  const Look& look = Looks().at(c.skinIndex);
  TempDir work, temp, shots;
  Deploy(work, temp, look, c.skinIndex, true, c.pageSkin);
  std::string report = OpenPage(work, temp, shots, look, false);
  EXPECT_NE(report.find(R"("errors":[]})"), std::string::npos) << report;

  auto shot = [&](const char* name) { return LoadPng(shots / (std::string(name) + ".png")); };
  RgbImage poster1 = shot("poster1"), poster2 = shot("poster2");
  RgbImage play1 = shot("play1"), play2 = shot("play2");
  RgbImage pause1 = shot("pause1"), pause2 = shot("pause2");
  RgbImage resume1 = shot("resume1"), resume2 = shot("resume2");
  ASSERT_EQ(poster1.width, kVideoWidth);
  ASSERT_EQ(poster1.height, kVideoHeight + look.height);

  // The poster: the first-frame picture, not a black box, and nothing moves before a click.
  RgbImage still = LoadPng(work / "clip.png");
  EXPECT_LT(MeanDifference(poster1, 0, 0, still, kVideoWidth), 12.0);
  EXPECT_EQ(ChangedPixels(poster1, poster2, 0, kVideoHeight), 0);
  // Playing, the picture moves; paused, it stands; resumed, it moves again.
  EXPECT_GT(ChangedPixels(play1, play2, 0, kVideoHeight), 200);
  EXPECT_EQ(ChangedPixels(pause1, pause2, 0, kVideoHeight), 0);
  EXPECT_GT(ChangedPixels(resume1, resume2, 0, kVideoHeight), 200);
  // Paused, the bar is the look's own, exactly in the height the page added for it: compare the
  // part left of the track (the button), which the progress does not change.
  RgbImage bar = BarPicture(look, kVideoWidth, 0);
  int columns = static_cast<int>(AnchorX(look.trackStart, kVideoWidth)) - 10;
  EXPECT_LT(MeanDifference(pause1, 0, kVideoHeight, bar, columns), 10.0);

  // For people to look at.
  const std::string screenshots = std::string(CLIPRAY_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(screenshots);
  std::filesystem::copy_file(shots / "play2.png", screenshots + "/" + look.name + ".png",
                             std::filesystem::copy_options::overwrite_existing);
}

// A video that never arrives leaves a message, not a black box.
TEST_F(PlayerPage, MissingVideoSaysSo) {
  const Look& look = Looks().at(0);
  TempDir work, temp, shots;
  Deploy(work, temp, look, 0, false);
  std::filesystem::remove(work / "clip.flv");
  std::string report = OpenPage(work, temp, shots, look, true);
  // The only errors are about the missing file itself.
  size_t errors = report.find(R"("errors":[)");
  ASSERT_NE(errors, std::string::npos) << report;
  std::string list = report.substr(errors);
  EXPECT_NE(list.find("404 http://127.0.0.1:"), std::string::npos) << report;
  size_t mentions = 0;
  for (size_t at = list.find("clip.flv"); at != std::string::npos; at = list.find("clip.flv", at + 1)) {
    ++mentions;
  }
  size_t entries = 1;
  for (size_t at = list.find("\",\""); at != std::string::npos; at = list.find("\",\"", at + 1)) {
    ++entries;
  }
  EXPECT_GE(mentions, entries) << report;

  RgbImage missing = LoadPng(shots / "missing.png");
  ASSERT_EQ(missing.height, kVideoHeight + look.height);
  // White text across the middle of the black picture area, nothing above it.
  int white = 0;
  for (int y = kVideoHeight / 2 - 14; y < kVideoHeight / 2 + 14; ++y) {
    for (int x = 0; x < kVideoWidth; ++x) {
      const uint8_t* pixel = &missing.pixels[(static_cast<size_t>(y) * kVideoWidth + x) * 3];
      if (pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200) ++white;
    }
  }
  EXPECT_GT(white, 80);
  RgbImage black = RgbImage::Filled(kVideoWidth, kVideoHeight, 0, 0, 0);
  EXPECT_EQ(ChangedPixels(missing, black, 0, kVideoHeight / 2 - 20), 0);
}

INSTANTIATE_TEST_SUITE_P(Looks, PlayerInBrowser,
                         ::testing::Values(BrowserCase{"PlainPlayer", 0},
                                           BrowserCase{"Silver", 1},
                                           BrowserCase{"Studio", 12},
                                           // Code from another site never runs in the player:
                                           // it keeps its own bar.
                                           BrowserCase{"ForeignSkinRefused", 0,
                                                       "http://127.0.0.2/skin1.swf"}),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace clipray::players
