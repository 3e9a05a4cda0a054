// The rules of the window's encoding options, without Qt: which options take
// input and which are checked after each event, the size kept in proportion,
// the keyframe interval, the quality caption and the help topic.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "inspect/source_properties.h"
#include "request/conversion_request.h"
#include "request_rules/request_rules.h"

namespace clipray {

// What an event does to the options: each field that holds a value is applied
// to its controls, an empty field leaves them as they are.
struct OptionStates {
  // Width and height with their captions, and "Keep proportions".
  std::optional<bool> sizeEnabled;
  std::optional<bool> preserveChecked;
  std::optional<bool> resizeEnabled;
  std::optional<bool> resizeChecked;
  // The texts of the width and height fields.
  std::optional<PictureSize> sizeTexts;
  // The link's caption and field (SWF only).
  std::optional<bool> linkEnabled;
  std::optional<bool> loopEnabled;
  // The keyframe interval, the quality caption and the ends of its scale.
  std::optional<bool> encodingEnabled;
  // On: from 1, at the chosen quality, enabled. Off: at 0, disabled.
  std::optional<bool> qualitySliderOn;
  std::optional<bool> convertEnabled;
  std::optional<bool> formatsEnabled;
  // "Enable audio" itself.
  std::optional<bool> audioEnabled;
  std::optional<bool> audioChecked;
  // The audio quality with its caption, and "Stereo".
  std::optional<bool> audioOptionsEnabled;
  std::optional<bool> stereoChecked;
  std::optional<int> audioQualityItem;
  // Shown: the strip holds the looks and its caption is enabled; hidden: the
  // strip is empty and its caption disabled.
  std::optional<bool> looksShown;
  bool operator==(const OptionStates&) const = default;
};

// The rules for one source: its size and frame count, 0 where unknown.
class OptionRules {
 public:
  OptionRules(int32_t sourceWidth, int32_t sourceHeight, int32_t frameCount);

  // The window as it opens: every option waits for a file.
  static OptionStates AtStart();
  // No file chosen: every option off, the size fields at 0.
  static OptionStates NothingChosen();
  // The sound the inspection found, or none usable.
  static OptionStates AudioFound(const AudioChoice& choice);
  // An inspection that ended without a usable source: no conversion.
  static OptionStates SourceRefused();
  // A source read whole: its size shown, the options open for `format`.
  OptionStates SourceRead(OutputFormat format) const;
  // A format button chosen.
  static OptionStates FormatChosen(OutputFormat format);
  // "Resize the movie" turned on or off; off puts the source size back.
  OptionStates ResizeChosen(bool resize) const;
  // "Enable audio" turned on or off.
  static OptionStates AudioChosen(bool audio);

  // The height for a typed width while "Keep proportions" is on; nothing
  // where the source has no width to keep in proportion.
  std::optional<int32_t> HeightForWidth(const std::string& widthText) const;
  std::optional<int32_t> WidthForHeight(const std::string& heightText) const;
  // Leaving a size field: an empty or zero side takes the source's again.
  // Only the sides to refill hold a value.
  struct Refill {
    std::optional<int32_t> width;
    std::optional<int32_t> height;
  };
  Refill SizeLeft(std::optional<int32_t> width, std::optional<int32_t> height) const;
  // Leaving the keyframe field: empty is 20, 0 is 1, and never more than the
  // source's frames where their count is known.
  int32_t KeyframeLeft(std::optional<int32_t> typed) const;

  // The quality caption: its base text, followed by the quality while enabled.
  static std::string QualityCaption(const std::string& base, int32_t quality, bool enabled);
  // The help topic: the looks' own while the strip or "FLV+player" has the
  // focus, else the contents.
  static int HelpTopic(bool looksInFocus);

 private:
  int32_t sourceWidth_;
  int32_t sourceHeight_;
  int32_t frameCount_;
};

}  // namespace clipray
