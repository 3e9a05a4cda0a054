// mmpeg on clips that carry a display matrix, as phones record them: every
// output shows the picture as a player does, checked against the ffmpeg
// program (which turns pictures the same way) and against a table.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <regex>

#include "encoder_samples.h"
#include "support/turned_media.h"

namespace mmpeg {
namespace {

using clipray::RgbImage;
using clipray::testing::BrightCorner;
using clipray::testing::FirstPictureByFfmpeg;
using clipray::testing::MakeCornerClip;
using clipray::testing::MakeTurnedCopy;
using clipray::testing::ProcessResult;
using clipray::testing::TempDir;
using testing::RunEncoder;
using testing::StreamOf;

// Stored 160 x 96 with the bright block top left.
constexpr int kStoredWidth = 160, kStoredHeight = 96;

struct Case {
  double degrees;  // clockwise
  bool mirrored;
  int width, height;  // as displayed
  const char* corner;
};

const Case kCases[] = {
    {0, false, 160, 96, "top left"},       {90, false, 96, 160, "top right"},
    {180, false, 160, 96, "bottom right"}, {270, false, 96, 160, "bottom left"},
    {0, true, 160, 96, "top right"},       {90, true, 96, 160, "top left"},
    {180, true, 160, 96, "bottom left"},   {270, true, 96, 160, "bottom right"},
    {80, false, 96, 160, "top right"},  // the nearest quarter turn
};

// A folder that lives as long as the test program.
const TempDir& Folder() {
  static const TempDir folder;
  return folder;
}

std::string Turned(size_t index) { return Folder() / ("turned" + std::to_string(index) + ".mp4"); }

class OrientationProgramTest : public ::testing::Test {
 protected:
  // The stored clip and its turned copies, made once for all the tests.
  static void SetUpTestSuite() {
    MakeCornerClip(Folder() / "stored.mp4", kStoredWidth, kStoredHeight);
    for (size_t i = 0; i < std::size(kCases); ++i) {
      MakeTurnedCopy(Folder() / "stored.mp4", Turned(i), kCases[i].degrees, kCases[i].mirrored);
    }
  }
  void SetUp() override {
    if (!clipray::testing::Exists(testing::Encoder())) GTEST_SKIP() << "mmpeg is not built";
  }
};

std::string Label(const Case& c) {
  return std::to_string(static_cast<int>(c.degrees)) + (c.mirrored ? " mirrored" : "");
}

TEST_F(OrientationProgramTest, DescriptionGivesTheDisplayedSize) {
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    const ProcessResult result = RunEncoder({"-i", Turned(i)});
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_TRUE(std::regex_search(result.output, std::regex("Video: h264, yuv420p, " + size + ",")))
        << Label(c) << "\n"
        << result.output;
  }
}

TEST_F(OrientationProgramTest, FirstFramePictureIsUpright) {
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    const std::string source = Turned(i);
    // The ffmpeg program turns by quarters as players do, and agrees with the table.
    if (std::fmod(c.degrees, 90) == 0) {
      EXPECT_EQ(BrightCorner(FirstPictureByFfmpeg(source, Folder() / "ffmpeg.png")), c.corner)
          << Label(c);
    }
    const std::string png = Folder() / "first.png";
    for (const bool sized : {false, true}) {
      std::vector<std::string> args{"-i", source, "-vcodec", "png",      "-vframes",
                                    "1",  "-an",  "-f",      "rawvideo", "-y"};
      // A size asked for is the displayed picture's, scaled down by half.
      if (sized) {
        args.insert(args.end(),
                    {"-s", std::to_string(c.width / 2) + "x" + std::to_string(c.height / 2)});
      }
      args.push_back(png);
      const ProcessResult result = RunEncoder(args);
      ASSERT_EQ(result.exitCode, 0) << result.output;
      const RgbImage picture = clipray::LoadPng(png);
      EXPECT_EQ(picture.width, sized ? c.width / 2 : c.width) << Label(c);
      EXPECT_EQ(picture.height, sized ? c.height / 2 : c.height) << Label(c);
      EXPECT_EQ(BrightCorner(picture), c.corner) << Label(c) << (sized ? " sized" : "");
    }
  }
}

TEST_F(OrientationProgramTest, FlvAndSwfPlayUpright) {
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    const std::string source = Turned(i);
    for (const char* name : {"clip.flv", "clip.swf"}) {
      const std::string target = Folder() / name;
      const ProcessResult result =
          RunEncoder({"-qscale", "4", "-i", source, "-g", "12", "-an", "-y", target});
      ASSERT_EQ(result.exitCode, 0) << Label(c) << " " << name << "\n" << result.output;
      const auto video = StreamOf(target, "video");
      EXPECT_EQ(video.count("width") ? video.at("width") : "", std::to_string(c.width))
          << Label(c) << " " << name;
      EXPECT_EQ(video.count("height") ? video.at("height") : "", std::to_string(c.height))
          << Label(c) << " " << name;
      EXPECT_EQ(BrightCorner(FirstPictureByFfmpeg(target, Folder() / "decoded.png")), c.corner)
          << Label(c) << " " << name;
    }
  }
}

}  // namespace
}  // namespace mmpeg
