// The player and its looks in today's Flash runtime: an FLV deployed with its player and test
// page as a conversion leaves it, served, opened in headless Chromium with Ruffle and used as a
// person would: poster first, a click to play, a click on the picture to pause, a click on the
// bar's button to resume.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "i18n/localized_texts.h"
#include "media/image.h"
#include "platform/special_folders.h"
#include "players/look_picture.h"
#include "players/looks.h"
#include "players/player_movie.h"
#include "publish/player_deployment.h"
#include "publish/test_pages.h"
#include "request/conversion_request.h"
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
        sum +=
            std::abs(shot.pixels[((static_cast<size_t>(top + y)) * shot.width + left + x) * 3 + c] -
                     reference.pixels[(static_cast<size_t>(y) * reference.width + x) * 3 + c]);
      }
    }
  }
  return sum / (reference.height * columns * 3.0);
}

// Where the track of `look` runs, in the movie: x at a fraction of it, and its middle row.
double TrackX(const Look& look, double fraction) {
  double start = AnchorX(look.trackStart, kVideoWidth);
  return start + (AnchorX(look.trackEnd, kVideoWidth) - start) * fraction;
}

double TrackY(const Look& look) {
  for (const Part& part : look.parts) {
    if (part.role == Role::kPlayed) return kVideoHeight + (part.top + part.bottom) / 2;
  }
  return kVideoHeight + look.height / 2.0;
}

// How far along the track the played part reaches in a picture of the movie: the last pixel of
// the track's middle row that looks like the bar fully played rather than not played at all.
double PlayedFraction(const RgbImage& shot, const Look& look) {
  RgbImage none = BarPicture(look, kVideoWidth, 0, true);
  RgbImage all = BarPicture(look, kVideoWidth, 1, true);
  int row = static_cast<int>(TrackY(look)) - kVideoHeight;
  int start = static_cast<int>(TrackX(look, 0));
  int end = static_cast<int>(TrackX(look, 1));
  int reached = start;
  for (int x = start; x < end; ++x) {
    int toNone = 0, toAll = 0;
    for (int c = 0; c < 3; ++c) {
      int value = shot.pixels[((static_cast<size_t>(kVideoHeight + row)) * shot.width + x) * 3 + c];
      toNone += std::abs(value - none.pixels[(static_cast<size_t>(row) * none.width + x) * 3 + c]);
      toAll += std::abs(value - all.pixels[(static_cast<size_t>(row) * all.width + x) * 3 + c]);
    }
    if (toAll + 30 < toNone) reached = x;
  }
  return static_cast<double>(reached - start) / (end - start);
}

struct BrowserCase {
  const char* title;
  // The look the page should show.
  int skinIndex;
  // A skin the page names instead of the deployed one; nullptr for the deployed one.
  const char* pageSkin = nullptr;
};

void PrintTo(const BrowserCase& c, std::ostream* out) { *out << c.title; }

// The files a conversion to "FLV+player" leaves in `work`: the FLV (a test pattern with
// sound), the player, the skin, the first-frame picture and the page.
void Deploy(const TempDir& work, const TempDir& temp, const Look& look, int skinIndex,
            bool withPicture, const char* pageSkin = nullptr, int seconds = 10) {
  const std::string flv = work / "clip.flv";
  MakeMedia({"-f",
             "lavfi",
             "-i",
             "testsrc=size=" + std::to_string(kVideoWidth) + "x" + std::to_string(kVideoHeight) +
                 ":rate=25",
             "-f",
             "lavfi",
             "-i",
             "sine=frequency=440:sample_rate=22050",
             "-t",
             std::to_string(seconds),
             "-c:v",
             "flv1",
             "-q:v",
             "6",
             "-c:a",
             "libmp3lame",
             "-ar",
             "22050",
             "-b:a",
             "48k"},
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

// What to do on the page, for player_check.mjs.
class Steps {
 public:
  Steps& Shot(const std::string& name) { return Add("{\"shot\": \"" + name + "\"}"); }
  Steps& Open(const std::string& page) { return Add("{\"open\": \"" + page + "\"}"); }
  Steps& Wait(int milliseconds) { return Add("{\"wait\": " + std::to_string(milliseconds) + "}"); }
  Steps& Click(double x, double y) {
    return Add("{\"click\": [" + std::to_string(x) + ", " + std::to_string(y) + "]}");
  }
  // The middle of the picture area, and of the look's play/pause button.
  Steps& ClickPicture() { return Click(kVideoWidth / 2.0, kVideoHeight / 3.0); }
  Steps& ClickButton(const Look& look) {
    for (const Part& part : look.parts) {
      if (part.role != Role::kButton) continue;
      return Click((AnchorX(part.left, kVideoWidth) + AnchorX(part.right, kVideoWidth)) / 2,
                   kVideoHeight + (part.top + part.bottom) / 2);
    }
    ADD_FAILURE() << look.name << " has no button";
    return *this;
  }
  const std::string& Json() const { return json_; }

 private:
  Steps& Add(const std::string& step) {
    json_ += (json_.empty() ? "" : ", ") + step;
    return *this;
  }
  std::string json_;
};

// Opens the page in Chromium with Ruffle and takes the steps, pictures into `shots`; answers
// the checker's report.
std::string OpenPage(const TempDir& work, const TempDir& temp, const TempDir& shots,
                     const Steps& steps) {
  const std::string job = temp / "job.json";
  WriteFile(job, std::string("{\"modules\": \"") + CLIPRAY_NODE_MODULES + "\", \"folder\": \"" +
                     work.path() + "\", \"ruffle\": \"" + CLIPRAY_PROGRAM_DIR +
                     "/Players/ruffle\", \"page\": \"clip.html\", \"shots\": \"" + shots.path() +
                     "\", \"steps\": [" + steps.Json() + "]}");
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
  std::string report = OpenPage(work, temp, shots,
                                Steps()
                                    .Shot("poster1")
                                    .Wait(1000)
                                    .Shot("poster2")
                                    .ClickPicture()
                                    .Wait(1500)
                                    .Shot("play1")
                                    .Wait(800)
                                    .Shot("play2")
                                    .ClickPicture()
                                    .Wait(500)
                                    .Shot("pause1")
                                    .Wait(800)
                                    .Shot("pause2")
                                    .ClickButton(look)
                                    .Wait(800)
                                    .Shot("resume1")
                                    .Wait(800)
                                    .Shot("resume2")
                                    .Click(TrackX(look, 0.75), TrackY(look))
                                    .Wait(500)
                                    .Shot("seek"));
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
  RgbImage bar = BarPicture(look, kVideoWidth, 0, false);
  int columns = static_cast<int>(AnchorX(look.trackStart, kVideoWidth)) - 10;
  EXPECT_LT(MeanDifference(pause1, 0, kVideoHeight, bar, columns), 10.0);
  // The progress follows the video (a few of its ten seconds have played), and a click at
  // three quarters of the track takes it there.
  double played = PlayedFraction(play2, look);
  EXPECT_GT(played, 0.05);
  EXPECT_LT(played, 0.6);
  double sought = PlayedFraction(shot("seek"), look);
  EXPECT_GT(sought, 0.65);
  EXPECT_GT(sought, played + 0.1);
}

// A video that never arrives leaves a message, not a black box.
TEST_F(PlayerPage, MissingVideoSaysSo) {
  const Look& look = Looks().at(0);
  TempDir work, temp, shots;
  Deploy(work, temp, look, 0, false);
  std::filesystem::remove(work / "clip.flv");
  std::string report =
      OpenPage(work, temp, shots, Steps().ClickPicture().Wait(8000).Shot("missing"));
  // The only errors are about the missing file itself.
  size_t errors = report.find(R"("errors":[)");
  ASSERT_NE(errors, std::string::npos) << report;
  std::string list = report.substr(errors);
  EXPECT_NE(list.find("404 http://127.0.0.1:"), std::string::npos) << report;
  size_t mentions = 0;
  for (size_t at = list.find("clip.flv"); at != std::string::npos;
       at = list.find("clip.flv", at + 1)) {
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

// At its end the video stops and the poster shows again; another click plays it again.
TEST_F(PlayerPage, EndShowsThePosterAgain) {
  const Look& look = Looks().at(4);
  TempDir work, temp, shots;
  Deploy(work, temp, look, 4, true, nullptr, 2);
  std::string report = OpenPage(work, temp, shots,
                                Steps()
                                    .ClickButton(look)
                                    .Wait(4500)
                                    .Shot("ended1")
                                    .Wait(600)
                                    .Shot("ended2")
                                    .ClickPicture()
                                    .Wait(700)
                                    .Shot("again1")
                                    .Wait(500)
                                    .Shot("again2"));
  EXPECT_NE(report.find(R"("errors":[]})"), std::string::npos) << report;
  RgbImage still = LoadPng(work / "clip.png");
  RgbImage ended1 = LoadPng(shots / "ended1.png"), ended2 = LoadPng(shots / "ended2.png");
  EXPECT_LT(MeanDifference(ended1, 0, 0, still, kVideoWidth), 12.0);
  EXPECT_EQ(ChangedPixels(ended1, ended2, 0, kVideoHeight), 0);
  EXPECT_GT(
      ChangedPixels(LoadPng(shots / "again1.png"), LoadPng(shots / "again2.png"), 0, kVideoHeight),
      200);
  // Stopped, the bar is back at its start.
  RgbImage bar = BarPicture(look, kVideoWidth, 0, false);
  EXPECT_LT(MeanDifference(ended1, 0, kVideoHeight, bar, kVideoWidth), 10.0);
}

// Every look, each on its own page, started by the autostart parameter: each plays and shows
// its own bar in the height its page gives it. A picture of each is kept for people.
TEST_F(PlayerPage, EveryLookPlays) {
  const auto& looks = Looks();
  TempDir work, temp, shots;
  Deploy(work, temp, looks[0], 0, true);
  Steps steps;
  for (size_t i = 0; i < looks.size(); ++i) {
    const std::string skin = i == 0 ? "" : looks[i].name + ".swf";
    if (i > 0) {
      std::filesystem::copy_file(std::string(CLIPRAY_PROGRAM_DIR) + "/Players/" + skin,
                                 work / skin);
    }
    std::string page = BuildPlayerPage(work / "clip.flv", std::to_string(kVideoWidth),
                                       std::to_string(kVideoHeight), 20, skin, "clip.png");
    page = ReplaceAll(page, "screencolor=000000", "screencolor=000000&amp;autostart=true");
    WriteFile(work / (looks[i].name + ".html"), page);
    steps.Open(looks[i].name + ".html")
        .Shot(looks[i].name + "-1")
        .Wait(600)
        .Shot(looks[i].name + "-2");
  }
  std::string report = OpenPage(work, temp, shots, steps);
  EXPECT_NE(report.find(R"("errors":[]})"), std::string::npos) << report;

  const std::string screenshots = std::string(CLIPRAY_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(screenshots);
  for (const Look& look : looks) {
    SCOPED_TRACE(look.name);
    RgbImage first = LoadPng(shots / (look.name + "-1.png"));
    RgbImage second = LoadPng(shots / (look.name + "-2.png"));
    ASSERT_EQ(first.height, kVideoHeight + look.height);
    EXPECT_GT(ChangedPixels(first, second, 0, kVideoHeight), 200);
    RgbImage bar = BarPicture(look, kVideoWidth, 0, true);
    int columns = static_cast<int>(AnchorX(look.trackStart, kVideoWidth)) - 10;
    EXPECT_LT(MeanDifference(second, 0, kVideoHeight, bar, columns), 10.0);
    std::filesystem::copy_file(shots / (look.name + "-2.png"),
                               screenshots + "/" + look.name + ".png",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, PlayerInBrowser,
                         ::testing::Values(BrowserCase{"PlainPlayer", 0}, BrowserCase{"Silver", 1},
                                           BrowserCase{"Studio", 12},
                                           // Code from another site never runs in the player:
                                           // it keeps its own bar.
                                           BrowserCase{"ForeignSkinRefused", 0,
                                                       "http://127.0.0.2/skin1.swf"}),
                         [](const auto& instance) { return std::string(instance.param.title); });

}  // namespace
}  // namespace clipray::players
