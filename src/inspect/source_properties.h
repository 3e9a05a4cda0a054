// Inspection of the selected source: its properties memo, the state the
// conversion reads (size, frames, rate, codec, route), the sound and audio
// option choice, and the preview picture.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "i18n/localized_texts.h"
#include "i18n/result_code.h"
#include "media/image.h"
#include "platform/user_interface.h"
#include "request/conversion_request.h"

namespace clipray {

struct SourceState {
  std::string containerName;
  std::string codecName;
  int32_t videoWidth = 0;
  int32_t videoHeight = 0;
  int32_t frameCount = 0;
  double frameRate = 0;
  int32_t wholeFrameRate = 0;  // set on the AVI route only
  SourceRoute sourceRoute = SourceRoute::kNone;
  std::string missingCodec;
  std::string firstFramePath;
};

struct SoundState {
  bool soundFound = false;
  int32_t sampleRate = 0;
  std::string channelsText;
};

// How the audio options are to be set.
struct AudioChoice {
  bool usable = false;   // sound enabled and checked, its options enabled
  bool stereo = false;   // "Stereo" checked (only when usable)
  int qualityItem = -1;  // 0 Best, 1 Good, 2 Poor (only when usable)
};

enum class InspectionEnding {
  kNoFileSelected,
  kSuccess,
  kCouldNotOpen,     // error 22
  kCouldNotPreview,  // error 23
  kUnknownFormat,    // error 24
  kOvertaken,        // a newer selection came first: nothing is to be applied
};

struct InspectionResult {
  InspectionEnding ending = InspectionEnding::kNoFileSelected;
  ResultCode errorCode = ResultCode::kSuccess;  // 22, 23 or 24 for the error endings
  std::vector<std::string> propertyLines;       // the properties memo, line by line
  SourceState source;
  SoundState sound;
  std::optional<AudioChoice> audio;  // nothing: the audio options stay as they are
  RgbImage preview;
  bool previewPlaceholder = false;  // preview is the "Could not preview" picture
  std::string probeOutput;
  // The first-frame picture was left to MakeFirstFramePicture (see
  // InspectionSettings::firstFrameLater): the result holds if it comes out.
  bool firstFramePending = false;
};

struct InspectionSettings {
  InspectionSettings(UserInterface& owner, const LocalizedTexts& localized)
      : ui(owner), texts(localized) {}

  UserInterface& ui;
  const LocalizedTexts& texts;
  std::string firstFramePath;  // empty: DefaultFirstFramePath()
  int previewWidth = 320;      // the size of the control that shows the preview
  int previewHeight = 240;
  // The frame size kept from the previous inspection when this one finds none.
  int32_t previousWidth = 0;
  int32_t previousHeight = 0;
  // Asked after every pause for events: true when a newer selection has
  // started its own inspection, which then owns the result.
  std::function<bool()> overtaken;
  // An encoder run that takes longer is stopped and its file counted unreadable.
  std::chrono::milliseconds encoderLimit{30000};
  // When the probe finds a container the encoder reads, the first-frame
  // picture is left to the caller, who may make it beside other work: the
  // result then says what the file is if the picture comes out.
  bool firstFrameLater = false;
};

// Inspects `file` (empty: nothing selected).
InspectionResult InspectSource(const std::string& file, const InspectionSettings& settings);

// Makes the first-frame picture that the inspection of `file` left pending,
// as the inspection would have made it; true when a picture came out. Unless
// the picture is `kept` for the result, the encoder's file is only checked:
// saving a large picture again costs a good part of a second.
bool MakeFirstFramePicture(const std::string& file, const InspectionResult& result,
                           const InspectionSettings& settings, bool kept);

// The audio-quality item for a sample rate: 0 above 33000 Hz, 1 above 16000, else 2.
int AudioQualityItem(int32_t sampleRate);

// A number in the shortest general form, up to 15 significant digits, with the
// decimal separator of the current locale: 25 gives "25", 29.97 "29.97".
std::string FormatGeneral(double value);

// The sound line of an AVI: "PCM 44,100 kHz; 16 Bit; Stereo" for 1, 8 or 16
// bits a sample, else "MPEG 44,100 kHz; Stereo".
std::string AviSoundText(uint32_t samplesPerSecond, uint16_t bitsPerSample,
                         const std::string& channelsText);

}  // namespace clipray
