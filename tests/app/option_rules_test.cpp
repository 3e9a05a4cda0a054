// The rules of the window's options, without Qt: which options each event
// opens, closes, checks or fills, the proportional size, the keyframe
// interval, the quality caption and the help topic.
#include "app/option_rules.h"

#include <gtest/gtest.h>

namespace clipray {
namespace {

TEST(OptionRules, AtStartEveryOptionWaitsForAFile) {
  const OptionStates states = OptionRules::AtStart();
  for (const std::optional<bool>& enabled :
       {states.sizeEnabled, states.resizeEnabled, states.linkEnabled, states.loopEnabled,
        states.encodingEnabled, states.qualitySliderOn, states.formatsEnabled, states.audioEnabled,
        states.audioOptionsEnabled, states.looksShown}) {
    EXPECT_EQ(enabled, false);
  }
  EXPECT_EQ(states.preserveChecked, true);
  EXPECT_EQ(states.resizeChecked, false);
  EXPECT_EQ(states.audioQualityItem, 0);
  // The button is built disabled; the size fields keep their first texts.
  EXPECT_EQ(states.convertEnabled, std::nullopt);
  EXPECT_EQ(states.sizeTexts, std::nullopt);
}

// Unlike the start state, this one also sets the convert button and the audio and resize boxes to
// false, and it writes 0 into both size fields.
TEST(OptionRules, NothingChosenTurnsEveryOptionOffAndTheSizeToZero) {
  const OptionStates states = OptionRules::NothingChosen();
  // The loop compares each optional with false, so a field left unset fails just as a true one
  // would.
  for (const std::optional<bool>& enabled :
       {states.sizeEnabled, states.resizeEnabled, states.linkEnabled, states.loopEnabled,
        states.encodingEnabled, states.qualitySliderOn, states.convertEnabled,
        states.formatsEnabled, states.audioEnabled, states.audioOptionsEnabled, states.looksShown,
        states.audioChecked, states.resizeChecked}) {
    EXPECT_EQ(enabled, false);
  }
  EXPECT_EQ(states.preserveChecked, true);
  EXPECT_EQ(states.sizeTexts, (PictureSize{0, 0}));
}

// `link` is the expected state of both the link and the loop options after a read. An unset
// `looksAfterReading` means the read leaves the looks option as it is. `looksWhenChosen` is what
// choosing the format alone sets.
struct FormatCase {
  OutputFormat format;
  bool link;
  std::optional<bool> looksAfterReading;
  bool looksWhenChosen;
};

TEST(OptionRules, ASourceReadOpensTheOptionsOfTheChosenFormat) {
  const FormatCase cases[] = {
      {OutputFormat::kFlvPlayer, false, true, true},
      {OutputFormat::kFlv, false, std::nullopt, false},
      {OutputFormat::kSwf, true, std::nullopt, false},
  };
  // The source is 640 by 480 with 300 frames. The third argument is the frame count that
  // KeyframeLeft caps against further down.
  const OptionRules rules(640, 480, 300);
  for (const FormatCase& test : cases) {
    // Failures are labelled with the format's number, since the cases share one loop.
    SCOPED_TRACE(static_cast<int>(test.format));
    const OptionStates read = rules.SourceRead(test.format);
    EXPECT_EQ(read.sizeTexts, (PictureSize{640, 480}));
    EXPECT_EQ(read.sizeEnabled, false);
    EXPECT_EQ(read.preserveChecked, true);
    EXPECT_EQ(read.resizeChecked, false);
    EXPECT_EQ(read.resizeEnabled, true);
    EXPECT_EQ(read.linkEnabled, test.link);
    EXPECT_EQ(read.loopEnabled, test.link);
    EXPECT_EQ(read.encodingEnabled, true);
    EXPECT_EQ(read.qualitySliderOn, true);
    EXPECT_EQ(read.convertEnabled, true);
    EXPECT_EQ(read.formatsEnabled, true);
    EXPECT_EQ(read.looksShown, test.looksAfterReading);
    // The sound is the inspection's own choice.
    EXPECT_EQ(read.audioChecked, std::nullopt);

    // Choosing a format sets the link and looks options but leaves loop unset. A read, by
    // contrast, sets loop together with link.
    const OptionStates chosen = OptionRules::FormatChosen(test.format);
    EXPECT_EQ(chosen.linkEnabled, test.link);
    EXPECT_EQ(chosen.looksShown, test.looksWhenChosen);
    EXPECT_EQ(chosen.loopEnabled, std::nullopt);
  }
}

// The expected states are default-built with only the convert button set, so the whole-state
// comparison fails if SourceRefused sets any other field.
TEST(OptionRules, ARefusedSourceOnlyRefusesTheConversion) {
  OptionStates expected;
  expected.convertEnabled = false;
  EXPECT_EQ(OptionRules::SourceRefused(), expected);
}

TEST(OptionRules, TheSoundFoundSetsTheAudioOptions) {
  // The three values land in audioEnabled and audioChecked, stereoChecked, and audioQualityItem.
  // Here the second value false becomes stereoChecked false, and item 2 becomes audioQualityItem
  // 2.
  const OptionStates usable = OptionRules::AudioFound({true, false, 2});
  EXPECT_EQ(usable.audioEnabled, true);
  EXPECT_EQ(usable.audioChecked, true);
  EXPECT_EQ(usable.audioOptionsEnabled, true);
  EXPECT_EQ(usable.stereoChecked, false);
  EXPECT_EQ(usable.audioQualityItem, 2);
  // Without a quality of its own the box keeps the one shown.
  EXPECT_EQ(OptionRules::AudioFound({true, true, -1}).audioQualityItem, std::nullopt);

  // An empty argument means no sound was found. The audio options go off, while stereo and quality
  // stay unset.
  const OptionStates none = OptionRules::AudioFound({});
  EXPECT_EQ(none.audioEnabled, false);
  EXPECT_EQ(none.audioChecked, false);
  EXPECT_EQ(none.audioOptionsEnabled, false);
  EXPECT_EQ(none.stereoChecked, std::nullopt);
  EXPECT_EQ(none.audioQualityItem, std::nullopt);

  EXPECT_EQ(OptionRules::AudioChosen(true).audioOptionsEnabled, true);
  EXPECT_EQ(OptionRules::AudioChosen(false).audioOptionsEnabled, false);
}

TEST(OptionRules, ResizeOpensTheSizeAndTurnedOffPutsTheSourceSizeBack) {
  // With a 720 by 576 source, turning resize on leaves the typed sizes alone. Turning it off
  // writes 720 and 576 back.
  const OptionRules rules(720, 576, 100);
  const OptionStates on = rules.ResizeChosen(true);
  EXPECT_EQ(on.sizeEnabled, true);
  EXPECT_EQ(on.sizeTexts, std::nullopt);
  const OptionStates off = rules.ResizeChosen(false);
  EXPECT_EQ(off.sizeEnabled, false);
  EXPECT_EQ(off.sizeTexts, (PictureSize{720, 576}));
}

// `typeWidth` picks which side is typed. `other` is the side computed to match, unset when the
// source side it divides by is 0.
struct ProportionCase {
  int32_t sourceWidth, sourceHeight;
  bool typeWidth;
  const char* typed;
  std::optional<int32_t> other;
};

// Worked cases: typing width 320 into 640x480 gives 320*480/640 = 240. Typing height 100 gives
// 100*640/480 = 133.3, cut to 133. Typing width 100 into 720x576 gives 100*576/720 = 80. An empty
// field counts as 0.
TEST(OptionRules, TheOtherSideKeepsTheProportionsRoundingHalvesToEven) {
  const ProportionCase cases[] = {
      {640, 480, true, "320", 240},
      {640, 480, false, "100", 133},
      {720, 576, true, "100", 80},
      {720, 576, true, "250", 200},
      {640, 480, true, "6", 4},  // 4.5 rounds to 4
      {640, 480, true, "2", 2},  // 1.5 rounds to 2
      {640, 480, true, "", 0},
      // No product overflows 32 bits.
      {1000000, 1000000, true, "9999", 9999},
      // A source without a size keeps nothing in proportion.
      {0, 480, true, "320", std::nullopt},
      {640, 0, false, "320", std::nullopt},
  };
  for (const ProportionCase& test : cases) {
    // The frame count plays no part in the proportions, so 0 is passed for it.
    const OptionRules rules(test.sourceWidth, test.sourceHeight, 0);
    const std::optional<int32_t> other =
        test.typeWidth ? rules.HeightForWidth(test.typed) : rules.WidthForHeight(test.typed);
    EXPECT_EQ(other, test.other) << test.sourceWidth << "x" << test.sourceHeight << " "
                                 << (test.typeWidth ? "width " : "height ") << test.typed;
  }
}

// SizeLeft runs when a size field is left. It returns the source's side for each field that is
// empty or 0, and nothing for a field holding a nonzero value.
TEST(OptionRules, AnEmptyOrZeroSideTakesTheSourcesAgain) {
  const OptionRules rules(640, 480, 300);
  struct Case {
    std::optional<int32_t> width, height;
    std::optional<int32_t> refillWidth, refillHeight;
  };
  const Case cases[] = {
      {300, 0, std::nullopt, 480},
      {std::nullopt, 200, 640, std::nullopt},
      {0, std::nullopt, 640, 480},
      {300, 200, std::nullopt, std::nullopt},
  };
  for (const Case& test : cases) {
    // Cases: width 300 with height 0 gets height 480 back. An empty width with height 200 gets
    // width 640. Width 0 with an empty height gets both back. 300 by 200 gets neither.
    const OptionRules::Refill refill = rules.SizeLeft(test.width, test.height);
    EXPECT_EQ(refill.width, test.refillWidth);
    EXPECT_EQ(refill.height, test.refillHeight);
  }
}

// These cases show the rules. An empty field gives 20, capped at the frame count (12 frames gives
// 12). A typed 0 becomes 1. A typed value is capped at the frame count (5000 becomes 300). With 0
// frames there is no cap, so 5000 stays 5000.
TEST(OptionRules, KeyframeInterval) {
  struct Case {
    int32_t frameCount;
    std::optional<int32_t> typed;
    int32_t result;
  };
  const Case cases[] = {
      {300, std::nullopt, 20}, {300, 0, 1},     {300, 5000, 300},      {300, 45, 45},
      {12, std::nullopt, 12},  {0, 5000, 5000}, {0, std::nullopt, 20},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(OptionRules(640, 480, test.frameCount).KeyframeLeft(test.typed), test.result)
        << test.frameCount << " frames, typed " << test.typed.value_or(-1);
  }
}

TEST(OptionRules, QualityCaptionAndHelpTopic) {
  // The number is appended to the caption only when the last argument is true; otherwise the
  // caption is returned unchanged.
  EXPECT_EQ(OptionRules::QualityCaption("Quality / file size: ", 90, true),
            "Quality / file size: 90");
  EXPECT_EQ(OptionRules::QualityCaption("Quality / file size: ", 90, false),
            "Quality / file size: ");
  // The help topic is 1 for true and 0 for false.
  EXPECT_EQ(OptionRules::HelpTopic(true), 1);
  EXPECT_EQ(OptionRules::HelpTopic(false), 0);
}

}  // namespace
}  // namespace clipray
