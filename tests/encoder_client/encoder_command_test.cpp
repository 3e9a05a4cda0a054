#include "encoder_client/encoder_command.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/special_folders.h"
#include "support/test_support.h"

namespace clipray {
namespace {

class EncoderCommand : public ::testing::Test {
 protected:
  void SetUp() override { OverrideProgramFolder(folder_.path()); }
  void TearDown() override { OverrideProgramFolder(""); }
  testing::TempDir folder_;
};

TEST_F(EncoderCommand, QualityToQscaleRoundsHalvesToEven) {
  struct Case {
    int quality, qscale;
  };
  const Case cases[] = {{100, 1}, {90, 6}, {3, 50}, {1, 50}, {5, 48}, {7, 48}, {50, 26}};
  for (const Case& c : cases) EXPECT_EQ(QualityToQscale(c.quality), c.qscale) << c.quality;
}

TEST_F(EncoderCommand, EveryUseAsAnArgumentVector) {
  // Names with blanks, quotes, semicolons, dollars and a leading minus stay one argument.
  const std::string odd = "/v/-my \"clip\"; $HOME.avi";
  struct Case {
    CommandLine actual;
    CommandLine expected;
  };
  EncodeOptions silent;
  silent.input = odd;
  silent.target = "/t/4711_001.flv";
  EncodeOptions worked;  // the worked example: 320x240, quality 90, key 20, best sound, stereo
  worked.input = "/v/clip.avi";
  worked.size = "320x240";
  worked.wav = "/t/4711_001.wav";
  worked.target = "/t/4711_001.flv";
  EncodeOptions unset = worked;
  unset.audioQuality = -1;
  unset.stereo = false;
  unset.size.clear();
  EncodeOptions poor = worked;
  poor.audioQuality = 2;
  poor.quality = 100;
  poor.keyframeText = "abc";
  const std::string mmpeg = folder_ / "mmpeg";
  const Case cases[] = {
      {ProbeCommand(odd), {mmpeg, "-i", odd}},
      {FirstFrameCommand(odd, 160, 120, "/t/first_frame.png", true),
       {mmpeg, "-i", odd, "-vcodec", "png", "-ss", "1", "-vframes", "1", "-an", "-f", "rawvideo",
        "-y", "-s", "160x120", "/t/first_frame.png"}},
      {FirstFrameCommand(odd, 160, 120, "/t/first_frame.png", false),
       {mmpeg, "-i", odd, "-vcodec", "png", "-vframes", "1", "-an", "-f", "rawvideo", "-y", "-s",
        "160x120", "/t/first_frame.png"}},
      {SoundCommand(odd, "/t/4711_001.wav"), {mmpeg, "-i", odd, "-vn", "/t/4711_001.wav"}},
      {EncodeCommand(silent),
       {mmpeg, "-qscale", "6", "-i", odd, "-g", "20", "-an", "/t/4711_001.flv"}},
      {EncodeCommand(worked),
       {mmpeg, "-qscale", "6", "-i", "/v/clip.avi", "-g", "20", "-s", "320x240", "-i",
        "/t/4711_001.wav", "-ar", "44100", "-ab", "128", "-ac", "2", "/t/4711_001.flv"}},
      {EncodeCommand(unset),
       {mmpeg, "-qscale", "6", "-i", "/v/clip.avi", "-g", "20", "-i", "/t/4711_001.wav", "-ac", "1",
        "/t/4711_001.flv"}},
      {EncodeCommand(poor),
       {mmpeg, "-qscale", "1", "-i", "/v/clip.avi", "-g", "abc", "-s", "320x240", "-i",
        "/t/4711_001.wav", "-ar", "22050", "-ab", "32", "-ac", "2", "/t/4711_001.flv"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(EncoderPresence, NeedsTheEncoderInTheProgramFolder) {
  testing::TempDir folder;
  OverrideProgramFolder(folder.path());
  EXPECT_FALSE(EncoderPresent());
  testing::WriteFile(folder / "mmpeg", "");
  EXPECT_TRUE(EncoderPresent());
  OverrideProgramFolder("");
}

TEST(EncoderPresence, InstalledEncoderIsAPrivateHelperBesideBin) {
  testing::TempDir prefix;
  std::filesystem::create_directories(prefix / "bin");
  std::filesystem::create_directories(prefix / "lib/clipray");
  OverrideProgramFolder(prefix / "bin");
  EXPECT_FALSE(EncoderPresent());
  testing::WriteFile(prefix / "lib/clipray/mmpeg", "");
  EXPECT_EQ(EncoderPath(), prefix / "lib/clipray/mmpeg");
  EXPECT_TRUE(EncoderPresent());
  // One beside the programs (a build folder) comes first.
  testing::WriteFile(prefix / "bin/mmpeg", "");
  EXPECT_EQ(EncoderPath(), prefix / "bin/mmpeg");
  OverrideProgramFolder("");
}

}  // namespace
}  // namespace clipray
