/*
 * Tests for the rules that turn typed options and an inspected source into a conversion request.
 * The sizing cases check proportional scaling and its rounding. The keyframe cases check how typed
 * text and numbers are checked and capped. A last case checks which fields MakeRequest copies from
 * the options and which from the source.
 */
#include "request_rules/request_rules.h"

#include <gtest/gtest.h>

namespace clipray {
namespace {

// The result is typed × sourceOther ÷ sourceThis, with exact halves rounded to even. For example,
// 100 × 576 ÷ 720 = 80. 5 × 480 ÷ 640 = 3.75 gives 4. 1 × 2 ÷ 4 = 0.5 gives 0. A source side of 0
// gives 0.
TEST(ProportionalSize, KeepsTheSourcesProportionsRoundingHalvesToEven) {
  struct Case {
    int32_t typed, sourceThis, sourceOther, expected;
  };
  const Case cases[] = {
      {100, 720, 576, 80},
      {250, 720, 576, 200},
      {320, 640, 480, 240},
      {6, 640, 480, 4},
      {2, 640, 480, 2},
      {5, 640, 480, 4},  // 3.75
      {3, 4, 2, 2},
      {1, 4, 2, 0},
      {5, 4, 2, 2},  // 1.5 and 2.5 both give 2
      {0, 640, 480, 0},
      {100, 0, 480, 0},                // a source without that side
      {9999, 300'000, 300'000, 9999},  // the product does not fit 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProportionalSize(c.typed, c.sourceThis, c.sourceOther), c.expected)
        << c.typed << " of " << c.sourceThis << " x " << c.sourceOther;
  }
}

// Both nullopt and 0 mean a side was not given. One given side sets the other in proportion, so a
// height of 240 on a 640×480 source gives a width of 320. With no side given, the source size is
// used.
TEST(SizeForSource, ASideNotGivenFollowsTheOther) {
  struct Case {
    std::optional<int32_t> width, height;
    int32_t sourceWidth, sourceHeight, expectedWidth, expectedHeight;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 720, 576, 720, 576},
      {100, 0, 720, 576, 100, 80},
      {250, std::nullopt, 720, 576, 250, 200},
      {0, 240, 640, 480, 320, 240},
      {0, 0, 640, 480, 640, 480},
      {321, 99, 640, 480, 321, 99},  // both given: no proportion
      {0, 240, 0, 0, 0, 240},        // no source size: nothing to follow
      {100, 0, 0, 0, 100, 0},
  };
  for (const Case& c : cases) {
    const PictureSize size = SizeForSource(c.width, c.height, c.sourceWidth, c.sourceHeight);
    EXPECT_EQ(size.width, c.expectedWidth);
    EXPECT_EQ(size.height, c.expectedHeight);
  }
}

// Only a bare run of digits, optionally with a minus sign, is accepted; a space, a trailing
// letter, empty text or overflow all fall back to "20". " 12" fails here even though TextToInt
// would trim it. "0" becomes "1". A positive frame count caps the value, and a count of 0 means no
// cap. A negative number passes through unchanged.
TEST(KeyframeText, TheWindowsRule) {
  struct Case {
    std::string typed;
    int32_t frameCount;
    std::string expected;
  };
  const Case cases[] = {
      {"20", 500, "20"},
      {"0", 500, "1"},
      {"abc", 500, "20"},
      {"", 500, "20"},
      {"300", 25, "25"},
      {"300", 0, "300"},
      {"25", 25, "25"},
      {"12x", 500, "20"},
      {" 12", 500, "20"},
      {"-5", 500, "-5"},
      {"99999999999999999999", 500, "20"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyframeText(c.typed, c.frameCount), c.expected) << c.typed;
  }
}

// This is the same rule applied to numbers: none gives 20, 0 gives 1, and the frame count caps the
// value unless it is 0.
TEST(KeyframeInterval, NumbersAsTheWindowReadsThem) {
  EXPECT_EQ(KeyframeInterval(std::nullopt, 500), 20);
  EXPECT_EQ(KeyframeInterval(0, 500), 1);
  EXPECT_EQ(KeyframeInterval(9999, 250), 250);
  EXPECT_EQ(KeyframeInterval(9999, 0), 9999);
}

// Most fields are copied unchanged from the options or from the inspected source.
TEST(MakeRequest, TakesTheSourceFromInspectionAndTheRestFromTheOptions) {
  SourceState source;
  source.codecName = "h264 yuv420p";
  source.missingCodec = "XVID";
  source.videoWidth = 640;
  source.videoHeight = 480;
  source.frameCount = 250;
  // The exact rate and the whole-number rate travel separately as frameRate and frameRateRounded.
  source.frameRate = 29.97;
  source.wholeFrameRate = 30;
  source.sourceRoute = SourceRoute::kDirect;
  RequestOptions options;
  options.sourcePath = "/v/a.avi";
  options.format = OutputFormat::kSwf;
  options.widthText = "320";
  options.heightText = "240";
  options.resize = true;
  options.quality = 70;
  options.keyframeText = "5";
  options.audioEnabled = false;
  options.audioQuality = 2;
  options.stereo = false;
  options.loop = false;
  options.linkUrl = "http://example.com/";
  options.outputFolder = "/out";
  options.skinIndex = 3;
  options.skinImagePath = "/p/skin3.png";
  options.firstFramePicture = "/t/first.png";
  options.ruffle = RuffleMode::kCopy;
  options.windowId = "42-1";

  const ConversionRequest request = MakeRequest(options, source);
  EXPECT_EQ(request.sourcePath, "/v/a.avi");
  EXPECT_EQ(request.route, SourceRoute::kDirect);
  EXPECT_EQ(request.codecName, "h264 yuv420p");
  EXPECT_EQ(request.sourceWidth, 640);
  EXPECT_EQ(request.sourceHeight, 480);
  EXPECT_EQ(request.frameCount, 250);
  EXPECT_EQ(request.frameRate, 29.97);
  EXPECT_EQ(request.frameRateRounded, 30);
  EXPECT_EQ(request.format, OutputFormat::kSwf);
  EXPECT_EQ(request.widthText, "320");
  EXPECT_EQ(request.heightText, "240");
  EXPECT_TRUE(request.resize);
  EXPECT_EQ(request.quality, 70);
  EXPECT_EQ(request.keyframeText, "5");
  EXPECT_FALSE(request.audioEnabled);
  EXPECT_EQ(request.audioQuality, 2);
  EXPECT_FALSE(request.stereo);
  EXPECT_FALSE(request.loop);
  EXPECT_EQ(request.linkUrl, "http://example.com/");
  EXPECT_EQ(request.outputFolder, "/out");
  EXPECT_EQ(request.skinIndex, 3);
  EXPECT_EQ(request.skinImagePath, "/p/skin3.png");
  EXPECT_EQ(request.firstFramePicture, "/t/first.png");
  EXPECT_EQ(request.ruffle, RuffleMode::kCopy);
  EXPECT_EQ(request.windowId, "42-1");

  // A source that needs a codec that is not there names the missing one.
  source.sourceRoute = SourceRoute::kCodecMissing;
  EXPECT_EQ(MakeRequest(options, source).codecName, "XVID");
}

}  // namespace
}  // namespace clipray
