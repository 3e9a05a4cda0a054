#include "convert/conversion_driver.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <mutex>
#include <set>

#include "convert/encoder_command.h"
#include "convert/move_file.h"
#include "convert/process_runner.h"
#include "convert/swf_output.h"
#include "platform/avi_writer.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/media_reader.h"
#include "platform/special_folders.h"
#include "publish/player_deployment.h"
#include "publish/test_pages.h"

namespace clipray {
namespace {

using Ending = ConversionOutcome::Ending;

// The user interfaces with a conversion under way. A second "Convert Now"
// while one runs would reuse the same temporary names, so it is refused.
class RunningConversions {
 public:
  bool Enter(const UserInterface* ui) {
    std::lock_guard lock(mutex_);
    return running_.insert(ui).second;
  }
  void Leave(const UserInterface* ui) {
    std::lock_guard lock(mutex_);
    running_.erase(ui);
  }

 private:
  std::mutex mutex_;
  std::set<const UserInterface*> running_;
};

RunningConversions& Running() {
  static RunningConversions running;
  return running;
}

class RunningGuard {
 public:
  explicit RunningGuard(const UserInterface& ui) : ui_(&ui), entered_(Running().Enter(ui_)) {}
  ~RunningGuard() {
    if (entered_) Running().Leave(ui_);
  }
  RunningGuard(const RunningGuard&) = delete;
  RunningGuard& operator=(const RunningGuard&) = delete;
  bool Entered() const { return entered_; }

 private:
  const UserInterface* ui_;
  bool entered_;
};

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// One run of the encoder with the runner's three texts, as every step uses it.
void RunEncoder(const CommandLine& command, const char* mode, RunnerContext& context) {
  std::string modeText = mode, errorCode, errorText;
  CallDosAppRedirect(command, 0, modeText, errorCode, errorText, context);
}

std::string ErrorMessage(int code, const LocalizedTexts& texts) {
  if (code == 3) return texts.Get("msgAborted");
  const char* key = "msgErrorConverting";
  if (code == 1) key = "msgNotEnoughSpace";
  if (code == 6) key = "msgCouldNotWrite";
  return texts.Get("msgError") + " " + std::to_string(code) + ". " + texts.Get(key);
}

class Conversion {
 public:
  Conversion(const ConversionRequest& request, UserInterface& ui, const LocalizedTexts& texts)
      : request_(request), ui_(ui), texts_(texts) {}

  ConversionOutcome Run() {
    if (request_.route == SourceRoute::None) return outcome_;
    RunningGuard guard(ui_);
    if (!guard.Entered()) return outcome_;
    KillFFmpeg(ui_);
    ui_.ProcessEvents();
    ui_.ClearStop();
    if (request_.route == SourceRoute::CodecMissing) return ReportMissingCodec();
    if (!Prepare()) return outcome_;
    try {
      if (code_ == 0) Convert();
    } catch (...) {
      // The failure is reported by the caller's last-resort handler; the
      // temporary files of this run must not stay behind all the same.
      CleanUp();
      throw;
    }
    CleanUp();
    Report();
    return outcome_;
  }

 private:
  ConversionOutcome ReportMissingCodec() {
    std::string message = texts_.Get("msgCodecNotInstalled");
    message = ReplaceAll(message, "%1", request_.codecName);
    message = ReplaceAll(message, "%2", FileNamePart(request_.sourcePath));
    ui_.ShowMessage(message, MessageIcon::Information);
    ui_.ShowHelpTopic(2);
    outcome_.ending = Ending::Failed;
    outcome_.message = message;
    return outcome_;
  }

  // The output folder, names and size. False when the conversion ends silently.
  bool Prepare() {
    const std::string sourceName = FileNamePart(request_.sourcePath);
    const std::string subFolder =
        SubFolderName(request_.format, sourceName, TimeStamp(std::time(nullptr)));
    auto work = PrepareWorkFolder(request_.outputFolder, subFolder);
    if (!work) {
      code_ = 6;
      return true;
    }
    paths_.workFolder = *work;
    paths_.workFolderShort = GetShortName(*work);
    if (paths_.workFolderShort.empty() || paths_.workFolderShort.back() != '/') {
      paths_.workFolderShort += '/';
    }
    paths_.outputFile = OutputFileName(paths_.workFolderShort, sourceName, request_.format);
    if (!ConfirmOverwrite(paths_.outputFile, request_.format, ui_, texts_)) {
      outcome_.paths = paths_;  // the caller may say which output was kept
      return false;
    }
    const int32_t width = TextToInt(request_.widthText);
    const int32_t height = TextToInt(request_.heightText);
    // A negative size can only come from a typed value; it ends like a 0.
    if (width <= 0 || height <= 0) return false;
    paths_.width = NormaliseWidth(width);
    paths_.height = NormaliseHeight(height);
    paths_.widthStr = std::to_string(paths_.width);
    paths_.heightStr = std::to_string(paths_.height);
    SetTemporaryNames(paths_, GetDir("temp"), request_.windowId);
    return true;
  }

  void Convert() {
    EncodeOptions options;
    options.quality = request_.quality;
    options.keyframeText = request_.keyframeText;
    if (request_.resize &&
        (paths_.width != request_.sourceWidth || paths_.height != request_.sourceHeight)) {
      options.size = paths_.widthStr + "x" + paths_.heightStr;
    }
    const std::string source = GetShortFileName(request_.sourcePath);

    if (request_.audioEnabled) {
      ui_.SetGaugeHint(texts_.Get("infoExtractingAudio"));
      ui_.SetGauge(50);
      ui_.ShowGauge(true);
      ui_.ProcessEvents();
      // A WAV left by an earlier run must never pass for this run's sound.
      ::unlink(paths_.tempWav.c_str());
      RunnerContext context(ui_);
      RunEncoder(SoundCommand(source, paths_.tempWav), "", context);
    }
    if (request_.audioEnabled && Exists(paths_.tempWav)) {
      options.wav = paths_.tempWav;
      options.audioQuality = request_.audioQuality;
      options.stereo = request_.stereo;
    }
    options.input = source;
    if (request_.route == SourceRoute::FrameTranscode) {
      options.size.clear();  // the frames are resized while they are rewritten
      options.input = paths_.tempAvi;
      RewriteFrames();
      if (code_ != 0) return;
    }

    ui_.ShowGauge(true);
    ui_.SetGaugeHint(texts_.Get("infoFLVencoding"));
    ui_.SetGauge(0);
    ui_.SetStatus(texts_.Get("msgESCtoAbort"));
    ui_.ProcessEvents();

    const bool encoderWritesSwf = request_.format == OutputFormat::Swf && !SwfToBuild();
    options.target = encoderWritesSwf ? paths_.tempSwf : paths_.tempFlv;
    // A stale file of an earlier failed run would pass the file check below.
    ::unlink(options.target.c_str());
    RunnerContext context(ui_);
    context.frameCount = request_.frameCount;
    context.swfFormat = request_.format == OutputFormat::Swf;
    RunEncoder(EncodeCommand(options), "FLV", context);
    if (ui_.StopRequested()) {
      code_ = 3;
      return;
    }

    if (!FileHasContent(options.target)) {
      if (request_.format != OutputFormat::Swf)
        code_ = 9;
      else
        code_ = encoderWritesSwf ? 8 : 7;
      return;
    }
    if (request_.format == OutputFormat::Swf && !encoderWritesSwf) {
      BuildSwf();
    } else if (request_.format == OutputFormat::Swf) {
      MoveFileNoReplace(paths_.tempSwf, paths_.outputFile);
    } else {
      MoveFileNoReplace(paths_.tempFlv, paths_.outputFile);
    }
    ui_.ProcessEvents();
  }

  // Decodes every frame of the source into an uncompressed AVI that the
  // encoder reads: the route for sources the encoder cannot decode itself.
  void RewriteFrames() {
    ui_.SetGaugeHint(texts_.Get("infoExtractingVideo"));
    ui_.SetGauge(0);
    ui_.ShowGauge(true);
    ui_.SetStatus(texts_.Get("msgESCtoAbort"));
    ui_.ProcessEvents();
    ::unlink(paths_.tempAvi.c_str());
    MediaReader reader;
    if (reader.Open(request_.sourcePath)) {
      try {
        AviWriter writer(paths_.tempAvi, paths_.width, paths_.height,
                         std::max(request_.frameRateRounded, 1));
        WriteFrames(reader, writer);
        writer.Close();
      } catch (const PlatformError&) {
        code_ = 2;
      }
    }
    // An abort or a write failure keeps its code; a file that is missing or
    // empty gives 4 whatever came before.
    if (!Exists(paths_.tempAvi) || (code_ == 0 && !FileHasContent(paths_.tempAvi))) code_ = 4;
  }

  void WriteFrames(MediaReader& reader, AviWriter& writer) {
    const int32_t frames = request_.frameCount;
    for (int32_t i = 0; i < frames; ++i) {
      if (ui_.StopRequested()) {
        code_ = 3;
        return;
      }
      std::optional<RgbImage> frame = reader.ReadFrame(i);
      if (!frame) {
        code_ = 2;
        return;
      }
      if (frame->width != paths_.width || frame->height != paths_.height) {
        *frame = ResizeBilinear(*frame, paths_.width, paths_.height);
      }
      writer.AddFrame(*frame);
      ui_.SetGauge(frames == 1 ? 100 : static_cast<int>(std::lround(i * 100.0 / (frames - 1))));
      ui_.ProcessEvents();
    }
  }

  // Our own movie builder makes the SWF from the encoder's FLV, which goes
  // whatever the outcome.
  void BuildSwf() {
    SwfOutputOptions options;
    options.flvFile = paths_.tempFlv;
    options.outputFile = paths_.outputFile;
    options.width = paths_.width;
    options.height = paths_.height;
    options.audioEnabled = request_.audioEnabled;
    options.linkUrl = request_.linkUrl;
    options.loop = request_.loop;
    if (!BuildSwfFromFlv(options, MovieProgress(ui_, texts_)).ok) code_ = 6;
    ::unlink(paths_.tempFlv.c_str());
  }

  // An SWF is built by our own writer when it does not loop or has a link.
  bool SwfToBuild() const { return !request_.loop || HasLink(); }
  bool HasLink() const { return !request_.linkUrl.empty() && request_.linkUrl != "http://"; }

  void CleanUp() {
    if (paths_.tempWav.empty()) return;
    // Nothing of this run stays in the temporary folder, whatever the outcome.
    for (const std::string* temp :
         {&paths_.tempAvi, &paths_.tempWav, &paths_.tempFlv, &paths_.tempSwf}) {
      ::unlink(temp->c_str());
    }
    ui_.ShowGauge(false);
    ui_.SetStatus("");
  }

  void Report() {
    outcome_.paths = paths_;
    outcome_.code = code_;
    const bool produced = !paths_.outputFile.empty() && Exists(paths_.outputFile);
    if (code_ == 0 && produced) {
      outcome_.ending = Ending::Converted;
      outcome_.message = texts_.Get("msgFileCreated");
      size_t marker = outcome_.message.find("%1");
      if (marker != std::string::npos) {
        outcome_.message.replace(marker, 2, FileNamePart(paths_.outputFile));
      }
      DeployedPlayer player;
      if (request_.format == OutputFormat::FlvPlayer) player = DeployPlayer(request_, paths_);
      ui_.ShowMessage(outcome_.message, MessageIcon::Information);
      ui_.OpenFolder(paths_.workFolder);
      const std::string movie = paths_.workFolder + FileNamePart(paths_.outputFile);
      if (request_.format == OutputFormat::Swf) {
        ShowHTML(movie, paths_.widthStr, paths_.heightStr, 0, ui_);
      } else if (request_.format == OutputFormat::FlvPlayer) {
        ShowHTML2(movie, paths_.widthStr, paths_.heightStr, 20, player.skinName, player.pictureName,
                  ui_);
      }
      return;
    }
    outcome_.ending = Ending::Failed;
    if (code_ != 0 && produced) return;  // a failure that left its output is not reported
    if (code_ == 0) outcome_.code = 1;
    outcome_.message = ErrorMessage(outcome_.code, texts_);
    ui_.ShowMessage(outcome_.message, MessageIcon::Error);
  }

  const ConversionRequest& request_;
  UserInterface& ui_;
  const LocalizedTexts& texts_;
  ConversionPaths paths_;
  int code_ = 0;
  ConversionOutcome outcome_;
};

}  // namespace

ConversionOutcome AVIReCode(const ConversionRequest& request, UserInterface& ui,
                            const LocalizedTexts& texts) {
  return Conversion(request, ui, texts).Run();
}

}  // namespace clipray
