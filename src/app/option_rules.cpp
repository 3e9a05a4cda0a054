/*
 * Turns each event in the converter's window (start, nothing chosen, audio found, source refused
 * or read, format, resize and audio choices) into an OptionStates that sets just the fields that
 * event touches. The constructor keeps the source's width, height and frame count. The const rules
 * read them to put the source's size back into the fields, to keep width and height in proportion
 * and to work out the keyframe interval.
 */
#include "app/option_rules.h"

namespace clipray {

namespace {

// Every option off but "Keep proportions": where the window starts, and where
// it returns when nothing usable is chosen.
OptionStates EverythingOff() {
  OptionStates states;
  states.preserveChecked = true;
  states.resizeChecked = false;
  states.sizeEnabled = false;
  states.resizeEnabled = false;
  states.linkEnabled = false;
  states.loopEnabled = false;
  states.encodingEnabled = false;
  states.qualitySliderOn = false;
  states.formatsEnabled = false;
  states.audioEnabled = false;
  states.audioOptionsEnabled = false;
  states.looksShown = false;
  return states;
}

}  // namespace

OptionRules::OptionRules(int32_t sourceWidth, int32_t sourceHeight, int32_t frameCount)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight), frameCount_(frameCount) {}

OptionStates OptionRules::AtStart() {
  OptionStates states = EverythingOff();
  // AtStart adds the first audio quality item to the all-off states. NothingChosen instead
  // unchecks audio, empties the size to 0 by 0 and never sets a quality item.
  states.audioQualityItem = 0;
  return states;
}

OptionStates OptionRules::NothingChosen() {
  OptionStates states = EverythingOff();
  states.audioChecked = false;
  states.sizeTexts = PictureSize{0, 0};
  states.convertEnabled = false;
  return states;
}

OptionStates OptionRules::AudioFound(const AudioChoice& choice) {
  OptionStates states;
  // An unusable track disables and unchecks audio. Stereo and the quality item come only from a
  // usable one, and a negative qualityItem sets no item.
  states.audioEnabled = choice.usable;
  states.audioChecked = choice.usable;
  states.audioOptionsEnabled = choice.usable;
  if (choice.usable) {
    states.stereoChecked = choice.stereo;
    if (choice.qualityItem >= 0) states.audioQualityItem = choice.qualityItem;
  }
  return states;
}

OptionStates OptionRules::SourceRefused() {
  OptionStates states;
  // Only Convert goes off; every other control keeps its state.
  states.convertEnabled = false;
  return states;
}

OptionStates OptionRules::SourceRead(OutputFormat format) const {
  OptionStates states;
  states.sizeTexts = PictureSize{sourceWidth_, sourceHeight_};
  states.preserveChecked = true;
  states.resizeChecked = false;
  states.sizeEnabled = false;
  states.resizeEnabled = true;
  // The link and the loop apply to SWF output alone.
  states.linkEnabled = format == OutputFormat::kSwf;
  states.loopEnabled = format == OutputFormat::kSwf;
  states.encodingEnabled = true;
  states.qualitySliderOn = true;
  states.convertEnabled = true;
  states.formatsEnabled = true;
  // The other formats' strip was emptied when they were chosen.
  if (format == OutputFormat::kFlvPlayer) states.looksShown = true;
  return states;
}

OptionStates OptionRules::FormatChosen(OutputFormat format) {
  OptionStates states;
  states.linkEnabled = format == OutputFormat::kSwf;
  states.looksShown = format == OutputFormat::kFlvPlayer;
  return states;
}

OptionStates OptionRules::ResizeChosen(bool resize) const {
  OptionStates states;
  states.sizeEnabled = resize;
  // Turning resize off puts the source's own size back into the fields.
  if (!resize) states.sizeTexts = PictureSize{sourceWidth_, sourceHeight_};
  return states;
}

OptionStates OptionRules::AudioChosen(bool audio) {
  OptionStates states;
  states.audioOptionsEnabled = audio;
  return states;
}

std::optional<int32_t> OptionRules::HeightForWidth(const std::string& widthText) const {
  // A source without a size gives nothing to keep in proportion.
  if (sourceWidth_ == 0) return std::nullopt;
  return ProportionalSize(TextToInt(widthText), sourceWidth_, sourceHeight_);
}

std::optional<int32_t> OptionRules::WidthForHeight(const std::string& heightText) const {
  if (sourceHeight_ == 0) return std::nullopt;
  // Mirrors HeightForWidth with the two sides swapped, and gives nothing for a source of height 0.
  return ProportionalSize(TextToInt(heightText), sourceHeight_, sourceWidth_);
}

OptionRules::Refill OptionRules::SizeLeft(std::optional<int32_t> width,
                                          std::optional<int32_t> height) const {
  Refill refill;
  // An empty or zero field gets the source's size back, and a field holding a number gets no
  // refill. For example, width 0 and height 240 refill only the width.
  if (width.value_or(0) == 0) refill.width = sourceWidth_;
  if (height.value_or(0) == 0) refill.height = sourceHeight_;
  return refill;
}

int32_t OptionRules::KeyframeLeft(std::optional<int32_t> typed) const {
  // A missing number stays missing; a typed one is widened to 64 bits for KeyframeInterval.
  std::optional<int64_t> number;
  if (typed) number = *typed;
  return static_cast<int32_t>(KeyframeInterval(number, frameCount_));
}

std::string OptionRules::QualityCaption(const std::string& base, int32_t quality, bool enabled) {
  // With base "Quality: " and 75, enabled gives "Quality: 75". Disabled shows the base alone.
  return enabled ? base + std::to_string(quality) : base;
}

// Topic 1 while the looks strip has the focus, otherwise 0.
int OptionRules::HelpTopic(bool looksInFocus) { return looksInFocus ? 1 : 0; }

}  // namespace clipray
