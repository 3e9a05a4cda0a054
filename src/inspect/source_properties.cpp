/*
 * Inspects a selected source and fills what the window shows: property lines, source state, audio
 * choice and preview. InspectSource builds an Inspection whose Run goes Start, Probe, then one of
 * two routes. The encoder route trusts the probe and an encoder-written frame; the AVI route reads
 * the AVI headers and decodes a frame itself. Raw AVI goes straight to the AVI route, and an AVI
 * that fails the encoder route falls back to it. Breathe between steps lets the window run and
 * throws Overtaken for a newer selection, which Run turns into an overtaken ending.
 */
#include "inspect/source_properties.h"

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>

#include "encoder_client/encoder_command.h"
#include "encoder_client/process_runner.h"
#include "inspect/codec_info.h"
#include "inspect/preview.h"
#include "inspect/probe_text.h"
#include "media/avi_headers.h"
#include "platform/files.h"
#include "platform/special_folders.h"

namespace clipray {
namespace {

// Raised inside an inspection when a newer selection took over.
struct Overtaken {};

// Runs the encoder within the settings' time limit.
EncoderResult RunBounded(const InspectionSettings& settings, const CommandLine& command,
                         EncoderMode mode) {
  RunnerContext context(settings.ui);
  context.runLimit = settings.encoderLimit;
  return RunEncoder(command, mode, context);
}

std::string TrimEnd(std::string text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
  return text;
}

// An inspection in progress: the working values of the probe and the AVI
// headers, and the result being filled.
class Inspection {
 public:
  Inspection(const std::string& file, const InspectionSettings& settings)
      : file_(file),
        settings_(settings),
        texts_(settings.texts),
        preview_(
            settings.firstFramePath.empty() ? DefaultFirstFramePath() : settings.firstFramePath,
            settings.previewWidth, settings.previewHeight) {}

  InspectionResult Run() {
    try {
      Start();
      Probe();
      if (IsRawAvi()) {
        AviRoute();
      } else {
        EncoderRoute();
      }
    } catch (const Overtaken&) {
      result_.ending = InspectionEnding::kOvertaken;
      result_.errorCode = ResultCode::kSuccess;
    }
    // The picture is copied out on every ending, failures and overtaking included, together with
    // whether it is the placeholder.
    result_.preview = preview_.Picture();
    result_.previewPlaceholder = preview_.ShowsPlaceholder();
    return std::move(result_);
  }

 private:
  // Lets the window handle events, then stops when a newer selection came.
  void Breathe() {
    settings_.ui.ProcessEvents();
    // Checked only when the callback is set; without one an inspection cannot be overtaken.
    if (settings_.overtaken && settings_.overtaken()) throw Overtaken{};
  }

  std::string Text(std::string_view key) const { return texts_.Get(key); }

  void Start() {
    SourceState& source = result_.source;
    // The previous size is the default; the probe or the AVI headers replace it when they find
    // one.
    source.videoWidth = settings_.previousWidth;
    source.videoHeight = settings_.previousHeight;
    source.firstFramePath = preview_.FirstFramePath();
    result_.propertyLines.push_back(Text("infoFilename") + FileNamePart(file_));
    // A stop left over from an aborted conversion must not refuse this run.
    settings_.ui.ClearStop();
    Breathe();
    // The old preview file is removed first, so a stale picture cannot be loaded as this source's
    // frame.
    if (!source.firstFramePath.empty()) ::unlink(source.firstFramePath.c_str());
    Breathe();
    struct stat info;
    // Directories, pipes and devices are no video; a pipe would block the encoder.
    regularFile_ = ::stat(file_.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    // Every encoder and reader call gets this absolute path; file_ only feeds the stat, the name
    // line and the header read.
    shortPath_ = ExistingAbsolutePath(file_);
  }

  // One bounded encoder run; a probe's text is added to the result.
  void RunBoundedEncoder(const CommandLine& command, EncoderMode mode) {
    // Output of every run is appended, quiet frame runs included.
    result_.probeOutput += RunBounded(settings_, command, mode).probeOutput;
    Breathe();
  }

  void Probe() {
    // A file that is not regular never reaches the encoder: the facts stay empty and the source
    // keeps its previous size.
    if (!regularFile_) return;
    RunBoundedEncoder(ProbeCommand(shortPath_), EncoderMode::kProbe);
    facts_ = ParseProbeText(result_.probeOutput);
    SourceState& source = result_.source;
    source.containerName = facts_.containerName;
    source.codecName = facts_.codecName;
    if (facts_.videoWidth) source.videoWidth = *facts_.videoWidth;
    if (facts_.videoHeight) source.videoHeight = *facts_.videoHeight;
    source.frameCount = facts_.frameCount;
    source.frameRate = facts_.frameRate;
    durationSeconds_ = facts_.durationSeconds;
    result_.sound.soundFound = facts_.soundFound;
    result_.sound.sampleRate = facts_.sampleRate;
    result_.sound.channelsText = facts_.channelsText;
  }

  bool IsRawAvi() const {
    const SourceState& source = result_.source;
    return source.containerName == "AVI" &&
           (source.codecName == "rawvideo bgr24" || source.codecName == "VMware video rgba32");
  }

  void SetAudio(bool usable) {
    AudioChoice choice;
    choice.usable = usable;
    if (usable) {
      choice.stereo = result_.sound.channelsText != "Mono";
      // Example: 44100 Hz gives item 0, 22050 item 1, 8000 item 2.
      choice.qualityItem = AudioQualityItem(result_.sound.sampleRate);
    }
    result_.audio = choice;
  }

  void Fail(ResultCode code) {
    result_.errorCode = code;
    // Only these three codes are passed here; anything but the first two maps to the
    // unknown-format ending.
    result_.ending = code == ResultCode::kSourceUnreadable  ? InspectionEnding::kCouldNotOpen
                     : code == ResultCode::kCouldNotPreview ? InspectionEnding::kCouldNotPreview
                                                            : InspectionEnding::kUnknownFormat;
    result_.propertyLines.push_back(
        ErrorLabel(code, texts_) + ": " +
        Text(code == ResultCode::kUnknownFormat ? "msgUnknownFormat" : "msgCouldNotOpen"));
  }

  void EncoderRoute() {
    const SourceState& source = result_.source;
    // With firstFrameLater the frame is left to MakeFirstFramePicture, and the route counts as
    // successful without extracting it.
    result_.firstFramePending = regularFile_ && facts_.containerKnown && settings_.firstFrameLater;
    const bool success =
        result_.firstFramePending ||
        (regularFile_ &&
         preview_.ExtractFirstFrame(shortPath_, facts_.containerKnown, source.videoWidth,
                                    source.videoHeight, [this](const CommandLine& command) {
                                      RunBoundedEncoder(command, EncoderMode::kQuiet);
                                    }));
    SetAudio(success && result_.sound.soundFound);
    if (!success) {
      // A failed AVI gets a second chance through its headers and a decoder of its own; the audio
      // choice is set again there.
      if (source.containerName == "AVI") return AviRoute();
      return Fail(ResultCode::kUnknownFormat);
    }
    std::vector<std::string>& lines = result_.propertyLines;
    if (!source.containerName.empty()) lines.push_back(Text("infoFileType") + source.containerName);
    if (!source.codecName.empty()) lines.push_back(Text("infoVideo") + source.codecName);
    lines.push_back(Text("infoWidthHeight") + std::to_string(source.videoWidth) + " x " +
                    std::to_string(source.videoHeight) + Text("infoPixels"));
    if (source.frameCount > 0) {
      lines.push_back(Text("infoFrames") + std::to_string(source.frameCount));
    }
    if (!facts_.frameRateText.empty()) {
      lines.push_back(Text("infoFrameRate") + facts_.frameRateText + Text("infoFPS"));
    }
    if (durationSeconds_ > 0) {
      lines.push_back(Text("infoDuration") + std::to_string(durationSeconds_) +
                      Text("infoSeconds"));
    }
    // The audio line ends in the carriage return of the encoder's line end,
    // which is no part of what a memo line shows.
    lines.push_back(result_.sound.soundFound ? Text("infoSound") + TrimEnd(facts_.soundText)
                                             : Text("infoSoundNo"));
    result_.source.sourceRoute = SourceRoute::kDirect;
    result_.ending = InspectionEnding::kSuccess;
  }

  void ReadAviStreams() {
    AviHeaders headers;
    try {
      // Unreadable headers leave size, frames and rate as they were; the route then decides from
      // the decoder alone.
      headers = ReadAviHeaders(file_);
    } catch (const PlatformError&) {
      return;
    }
    SourceState& source = result_.source;
    source.videoWidth = headers.width;
    source.videoHeight = headers.height;
    if (headers.video) {
      const AviStreamHeader& video = *headers.video;
      source.frameCount = static_cast<int32_t>(video.length);
      const std::string code = WithFourcc("", video.handler);
      // With an empty prefix WithFourcc starts with a blank; dropping it and trailing controls
      // gives the bare code, while the display name trims the full text itself.
      source.missingCodec = TrimEnd(code.substr(1));
      source.codecName = CodecDisplayName(code, texts_);
      // The route follows the lookup's answer, found as the localized "not installed" text inside
      // the display name.
      source.sourceRoute = source.codecName.find(Text("infoNotInstalled")) != std::string::npos
                               ? SourceRoute::kCodecMissing
                               : SourceRoute::kFrameTranscode;
      // A stream without a rate or scale has no usable rate: 0, and no duration.
      source.frameRate =
          video.scale == 0 ? 0 : std::nearbyint(video.rate * 100.0 / video.scale) / 100.0;
      source.wholeFrameRate = static_cast<int32_t>(std::nearbyint(source.frameRate));
      // Example: 1500 frames at 29.97 fps give 50 seconds.
      durationSeconds_ =
          source.frameRate == 0
              ? 0
              : static_cast<int32_t>(std::nearbyint(source.frameCount / source.frameRate));
    }
    if (headers.sound) {
      const WaveFormat& sound = *headers.sound;
      aviSound_ = sound;
      result_.sound.sampleRate = static_cast<int32_t>(sound.samplesPerSecond);
      // Counts above two are shown as a number; zero channels leave the text as the probe set it.
      if (sound.channels == 2) {
        result_.sound.channelsText = "Stereo";
      } else if (sound.channels == 1) {
        result_.sound.channelsText = "Mono";
      } else if (sound.channels > 2) {
        result_.sound.channelsText = std::to_string(sound.channels) + " Ch.";
      }
      result_.sound.soundFound = true;
    }
  }

  void AviRoute() {
    SourceState& source = result_.source;
    bool couldNotOpen = false;
    try {
      if (regularFile_) ReadAviStreams();
      // The placeholder is set first, so it stays the picture when no frame is decoded.
      preview_.ShowNoPreview();
      if (regularFile_ && preview_.OpenDecodedSource(shortPath_)) {
        source.sourceRoute = SourceRoute::kFrameTranscode;
      } else if (source.sourceRoute != SourceRoute::kCodecMissing) {
        couldNotOpen = true;
      }
    } catch (const std::exception&) {
      couldNotOpen = true;
    }
    // Without at least one frame the source counts as unreadable, even when it opened.
    if (couldNotOpen || source.frameCount < 1) return Fail(ResultCode::kSourceUnreadable);

    SetAudio(result_.sound.soundFound);
    std::vector<std::string>& lines = result_.propertyLines;
    lines.push_back(Text("infoFileType") + source.containerName + " video");
    lines.push_back(source.codecName.empty() ? Text("infoUnknownCodec")
                                             : Text("infoCodec") + source.codecName);
    lines.push_back(Text("infoWidthHeight") + std::to_string(source.videoWidth) + " x " +
                    std::to_string(source.videoHeight) + Text("infoPixels"));
    lines.push_back(Text("infoFrames") + std::to_string(source.frameCount));
    lines.push_back(Text("infoFrameRate") + FormatGeneral(source.frameRate) + Text("infoFPS"));
    lines.push_back(Text("infoDuration") + FormatGeneral(durationSeconds_) + Text("infoSeconds"));
    if (aviSound_) {
      lines.push_back(Text("infoSound") + AviSoundText(aviSound_->samplesPerSecond,
                                                       aviSound_->bitsPerSample,
                                                       result_.sound.channelsText));
    } else if (result_.sound.soundFound) {
      // The encoder heard sound that the AVI headers do not describe: say what it heard.
      lines.push_back(Text("infoSound") + TrimEnd(facts_.soundText));
    } else {
      lines.push_back(Text("infoSoundNo"));
    }
    try {
      // This throws when there is no private folder or the PNG cannot be written; the properties
      // stay listed and the ending becomes could-not-preview.
      preview_.SaveDecodedPreview();
    } catch (const std::exception&) {
      return Fail(ResultCode::kCouldNotPreview);
    }
    result_.ending = InspectionEnding::kSuccess;
  }

  const std::string& file_;
  const InspectionSettings& settings_;
  const LocalizedTexts& texts_;
  Preview preview_;
  InspectionResult result_;
  ProbeFacts facts_;
  int32_t durationSeconds_ = 0;
  std::optional<WaveFormat> aviSound_;
  bool regularFile_ = false;
  std::string shortPath_;
};

}  // namespace

bool MakeFirstFramePicture(const std::string& file, const InspectionResult& result,
                           const InspectionSettings& settings, bool kept) {
  // Uses the path recorded by the inspection, so the frame lands where the window expects it.
  Preview preview(result.source.firstFramePath, settings.previewWidth, settings.previewHeight);
  // The container is passed as known, so the very-first-frame retry always applies and any loaded
  // picture counts as success.
  return preview.ExtractFirstFrame(
      ExistingAbsolutePath(file), true, result.source.videoWidth, result.source.videoHeight,
      [&](const CommandLine& command) {
        RunBounded(settings, command, EncoderMode::kQuiet);
        settings.ui.ProcessEvents();
      },
      kept);
}

int AudioQualityItem(int32_t sampleRate) {
  // Above 33000 Hz is item 0, above 16000 item 1, anything else, zero included, item 2.
  if (sampleRate > 33000) return 0;
  if (sampleRate > 16000) return 1;
  return 2;
}

std::string FormatGeneral(double value) {
  char text[64];
  // %.15g gives up to fifteen significant digits without trailing zeros, so 25.0 prints as 25,
  // with the current locale's decimal point.
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

std::string AviSoundText(uint32_t samplesPerSecond, uint16_t bitsPerSample,
                         const std::string& channelsText) {
  const std::string digits = std::to_string(samplesPerSecond);
  // Example: 44100 splits into "44" and "100", giving "44,100"; three digits or fewer get a
  // leading comma, as 800 gives ",800".
  const size_t split = digits.size() > 3 ? digits.size() - 3 : 0;
  const std::string rate = digits.substr(0, split) + "," + digits.substr(split);
  // Depths 1, 8 and 16 are shown as PCM; any other depth, zero included, as MPEG without a bit
  // count.
  if (bitsPerSample == 1 || bitsPerSample == 8 || bitsPerSample == 16) {
    return "PCM " + rate + " kHz; " + std::to_string(bitsPerSample) + " Bit; " + channelsText;
  }
  return "MPEG " + rate + " kHz; " + channelsText;
}

InspectionResult InspectSource(const std::string& file, const InspectionSettings& settings) {
  // An empty selection gets only the no-file line; no encoder runs and the other fields keep their
  // defaults.
  if (file.empty()) {
    InspectionResult result;
    result.propertyLines.push_back(settings.texts.Get("msgNoFileSelected"));
    return result;
  }
  // The temporary Inspection lives until Run returns, so its references to the file and settings
  // stay valid.
  return Inspection(file, settings).Run();
}

}  // namespace clipray
