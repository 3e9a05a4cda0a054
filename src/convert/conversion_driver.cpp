#include "convert/conversion_driver.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <exception>
#include <mutex>
#include <set>
#include <vector>

#include "convert/file_checks.h"
#include "convert/move_file.h"
#include "convert/output_folder.h"
#include "convert/result_names.h"
#include "convert/swf_output.h"
#include "encoder_client/encoder_command.h"
#include "encoder_client/process_runner.h"
#include "media/avi_writer.h"
#include "media/image.h"
#include "media/media_reader.h"
#include "platform/files.h"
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

// The smallest picture a movie can have: a size typed or found as 1 pixel
// would be normalised to 0.
constexpr int32_t kSmallestWidth = 4;
constexpr int32_t kSmallestHeight = 2;
// The longest link an SWF button holds: its GetURL record has 65,535 bytes for
// the link, the target "_blank" and two zero bytes.
constexpr size_t kLongestLink = 65535 - 8;
// How often a conversion that waits for another one's output folder looks again.
constexpr useconds_t kLockPollMicroseconds = 100'000;

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The message of a result code; `detail` names the file and the cause when
// they are known ("/out/x_FLV/x.flv: is a folder").
std::string ErrorMessage(ResultCode code, const LocalizedTexts& texts,
                         const std::string& detail = "") {
  std::string message;
  const std::string number = std::to_string(ErrorNumber(code));
  if (code == ResultCode::Aborted) return texts.Get("msgAborted");
  if (code == ResultCode::SourceUnreadable) {
    message = texts.Get("msgError") + " " + number + ": " + texts.Get("msgCouldNotOpen");
  } else {
    const char* key = "msgErrorConverting";
    if (code == ResultCode::NotEnoughSpace) key = "msgNotEnoughSpace";
    if (code == ResultCode::CouldNotWrite) key = "msgCouldNotWrite";
    message = texts.Get("msgError") + " " + number + ". " + texts.Get(key);
  }
  return detail.empty() ? message : message + " (" + detail + ")";
}

// The encoder's own words about `file` in the end of its output: the line that
// names the file, such as "/tmp/1_001.wav: No space left on device".
std::string EncoderComplaint(const std::string& output, const std::string& file) {
  const size_t at = output.rfind(file + ": ");
  if (at == std::string::npos) return {};
  const size_t end = output.find_first_of("\r\n", at);
  return output.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string SizeText(int32_t width, int32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

class Conversion {
 public:
  Conversion(const ConversionRequest& request, UserInterface& ui, const LocalizedTexts& texts)
      : request_(request), ui_(ui), texts_(texts) {}

  ConversionOutcome Run() {
    if (request_.route == SourceRoute::None) return outcome_;
    RunningGuard guard(ui_);
    if (!guard.Entered()) return outcome_;
    StopEncoders(ui_);
    ui_.ProcessEvents();
    ui_.ClearStop();
    if (request_.route == SourceRoute::CodecMissing) return ReportMissingCodec();
    if (auto refused = RefuseUnreadableSource(request_.sourcePath, ui_, texts_)) return *refused;
    if (!Prepare()) return outcome_;
    try {
      if (code_ == ResultCode::Success) Convert();
    } catch (...) {
      // The failure is reported as unexpected by ConvertFile; the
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
    ui_.ShowMessage(message, MessageIcon::kInformation);
    ui_.ShowHelpTopic(2);
    outcome_.ending = Ending::Failed;
    outcome_.message = message;
    return outcome_;
  }

  // The output folder, names and size. False when the conversion ends
  // silently; a failure sets the code and goes on to the report.
  bool Prepare() {
    const std::string sourceName = FileNamePart(request_.sourcePath);
    const std::string subFolder = ClaimSubFolder(request_.format, sourceName, request_.outputFolder,
                                                 TimeStamp(std::time(nullptr)));
    std::string problem;
    auto work = PrepareWorkFolder(request_.outputFolder, subFolder, &problem);
    if (!work) return Fail(ResultCode::CouldNotWrite, problem);
    paths_.workFolder = *work;
    if (!LockWorkFolder()) return true;
    paths_.workFolderShort = ExistingAbsolutePath(*work);
    if (paths_.workFolderShort.empty() || paths_.workFolderShort.back() != '/') {
      paths_.workFolderShort += '/';
    }
    paths_.outputFile = OutputFileName(paths_.workFolderShort, sourceName, request_.format);
    if (!CheckOutputNames()) return true;
    replacing_ = Exists(paths_.outputFile);
    if (!ConfirmOverwrite(paths_.outputFile, ui_, texts_)) {
      outcome_.paths = paths_;  // the caller may say which output was kept
      return false;
    }
    const int32_t width = TextToInt(request_.widthText);
    const int32_t height = TextToInt(request_.heightText);
    // A negative size can only come from a typed value; it ends like a 0.
    if (width <= 0 || height <= 0) return false;
    paths_.width = NormaliseWidth(width);
    paths_.height = NormaliseHeight(height);
    paths_.widthText = std::to_string(paths_.width);
    paths_.heightText = std::to_string(paths_.height);
    if (paths_.width < kSmallestWidth || paths_.height < kSmallestHeight) {
      return Fail(EncoderFileCode(), "a picture of " + SizeText(paths_.width, paths_.height) +
                                         " pixels is too small: the movie needs at least " +
                                         SizeText(kSmallestWidth, kSmallestHeight));
    }
    if (SwfToBuild() && HasLink() && request_.linkUrl.size() > kLongestLink) {
      return Fail(ResultCode::CouldNotWrite, "the link of " +
                                                 std::to_string(request_.linkUrl.size()) +
                                                 " bytes is too long: an SWF movie holds at most " +
                                                 std::to_string(kLongestLink));
    }
    const std::string temp = SpecialFolder("temp");
    // Runs that were killed leave their files; nothing else ever removes them.
    RemoveStaleTemporaryFiles(temp);
    SetTemporaryNames(paths_, temp, request_.windowId);
    return true;
  }

  bool Fail(ResultCode code, const std::string& detail) {
    code_ = code;
    detail_ = detail;
    return true;
  }

  // The code of an encoder run that did not leave the file it was to write.
  ResultCode EncoderFileCode() const {
    if (request_.format != OutputFormat::Swf) return ResultCode::FlvNotEncoded;
    return SwfToBuild() ? ResultCode::SwfSourceNotEncoded : ResultCode::SwfNotEncoded;
  }

  // Waits while another conversion writes into the same folder, so that two
  // never report the same output. False when the wait was stopped.
  bool LockWorkFolder() {
    bool told = false;
    while (!folderLock_.TryLock(paths_.workFolder)) {
      if (!told) ui_.SetStatus(paths_.workFolder + ": waiting for another conversion");
      told = true;
      ui_.ProcessEvents();
      if (ui_.StopRequested()) {
        code_ = ResultCode::Aborted;
        return false;
      }
      ::usleep(kLockPollMicroseconds);
    }
    if (told) ui_.SetStatus("");
    // What a killed run of an earlier conversion left in the folder.
    RemoveLeftoverFilesBeside(paths_.workFolder);
    return true;
  }

  // Every name the conversion will write must be able to hold a file, and
  // none may be the source.
  bool CheckOutputNames() {
    const std::string base = WithoutExtension(paths_.outputFile);
    std::vector<std::string> names{paths_.outputFile};
    if (request_.format != OutputFormat::Flv) names.push_back(base + ".html");
    if (request_.format == OutputFormat::FlvPlayer) {
      names.push_back(base + ".png");
      names.push_back(paths_.workFolderShort + "player.swf");
      for (int skin = 1; skin <= 14; ++skin) {
        names.push_back(paths_.workFolderShort + "skin" + std::to_string(skin) + ".swf");
      }
    }
    for (const std::string& name : names) {
      if (std::string problem = OutputNameProblem(name); !problem.empty()) {
        return !Fail(ResultCode::CouldNotWrite, name + ": " + problem);
      }
      if (SameFile(request_.sourcePath, name)) {
        return !Fail(ResultCode::CouldNotWrite,
                     request_.sourcePath + ": the source is one of the outputs");
      }
    }
    return true;
  }

  void Convert() {
    EncodeOptions options;
    options.quality = request_.quality;
    options.keyframeText = request_.keyframeText;
    if (request_.resize &&
        (paths_.width != request_.sourceWidth || paths_.height != request_.sourceHeight)) {
      options.size = paths_.widthText + "x" + paths_.heightText;
    }
    const std::string source = ExistingAbsolutePath(request_.sourcePath);

    if (request_.audioEnabled) {
      ui_.SetGaugeHint(texts_.Get("infoExtractingAudio"));
      ui_.SetGauge(50);
      ui_.ShowGauge(true);
      ui_.ProcessEvents();
      // A WAV left by an earlier run must never pass for this run's sound.
      ::unlink(paths_.tempWav.c_str());
      RunnerContext context(ui_);
      const EncoderResult sound =
          RunEncoder(SoundCommand(source, paths_.tempWav), EncoderMode::Quiet, context);
      ui_.ProcessEvents();
      // A sound the encoder cannot decode gives a silent movie; one that it
      // could not write (a full temporary folder) is a failure.
      const std::string complaint = EncoderComplaint(sound.outputTail, paths_.tempWav);
      if (!ui_.StopRequested() && !Exists(paths_.tempWav) && !complaint.empty()) {
        Fail(ResultCode::NotEnoughSpace, complaint);
        return;
      }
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
      if (code_ != ResultCode::Success) return;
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
    const EncoderResult encoding =
        RunEncoder(EncodeCommand(options), EncoderMode::Progress, context);
    ui_.ProcessEvents();  // a Ctrl+C that also stopped the encoder is seen as a stop
    if (ui_.StopRequested()) {
      code_ = ResultCode::Aborted;
      return;
    }

    if (!FileHasContent(options.target)) {
      outcome_.encoderKilled = encoding.ending == EncoderEnding::Finished && !encoding.exitCode;
      Fail(EncoderFileCode(), EncoderComplaint(encoding.outputTail, options.target));
      return;
    }
    if (request_.format == OutputFormat::Swf && !encoderWritesSwf) {
      BuildSwf();
    } else {
      // The old output, if any, is replaced only now that the new one is whole.
      std::string failure = MoveFileIntoPlace(options.target, paths_.outputFile, replacing_);
      if (!failure.empty()) Fail(ResultCode::CouldNotWrite, failure);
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
        code_ = ResultCode::FrameUnreadable;
      }
    }
    // An abort or a write failure keeps its code; a file that is missing or
    // empty gives 4 whatever came before.
    if (!Exists(paths_.tempAvi) ||
        (code_ == ResultCode::Success && !FileHasContent(paths_.tempAvi))) {
      code_ = ResultCode::FramesNotRewritten;
    }
  }

  void WriteFrames(MediaReader& reader, AviWriter& writer) {
    const int32_t frames = request_.frameCount;
    for (int32_t i = 0; i < frames; ++i) {
      if (ui_.StopRequested()) {
        code_ = ResultCode::Aborted;
        return;
      }
      std::optional<RgbImage> frame = reader.ReadFrame(i);
      if (!frame) {
        code_ = ResultCode::FrameUnreadable;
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
  // whatever the outcome. The movie is written under a short temporary name
  // beside the output and takes the output's name only when it is whole.
  void BuildSwf() {
    SwfOutputOptions options;
    options.flvFile = paths_.tempFlv;
    options.width = paths_.width;
    options.height = paths_.height;
    options.audioEnabled = request_.audioEnabled;
    options.linkUrl = request_.linkUrl;
    options.loop = request_.loop;
    options.stopRequested = [this] { return ui_.StopRequested(); };
    try {
      int fd = -1;
      options.outputFile = CreateFileBeside(paths_.outputFile, fd);
      ::close(fd);
    } catch (const PlatformError& error) {
      Fail(ResultCode::CouldNotWrite, error.what());
      ::unlink(paths_.tempFlv.c_str());
      return;
    }
    const SwfOutputResult result = BuildSwfFromFlv(options, MovieProgress(ui_, texts_));
    ::unlink(paths_.tempFlv.c_str());
    if (result.aborted) {
      code_ = ResultCode::Aborted;
    } else if (!result.ok) {
      Fail(ResultCode::CouldNotWrite, result.error);
    } else if (std::string failure =
                   RenameIntoPlace(options.outputFile, paths_.outputFile, replacing_);
               !failure.empty()) {
      Fail(ResultCode::CouldNotWrite, failure);
    }
    ::unlink(options.outputFile.c_str());  // still there only after a failure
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
    if (code_ == ResultCode::Success && produced) {
      outcome_.ending = Ending::Converted;
      outcome_.message = texts_.Get("msgFileCreated");
      size_t marker = outcome_.message.find("%1");
      if (marker != std::string::npos) {
        outcome_.message.replace(marker, 2, FileNamePart(paths_.outputFile));
      }
      DeployedPlayer player;
      if (request_.format == OutputFormat::FlvPlayer) {
        player = DeployPlayer(request_, paths_);
        // The looks of the output that was replaced go; the new page names its own.
        if (replacing_) RemoveOtherSkins(paths_.workFolderShort, player.skinName);
      }
      // Like the player, a copy that fails is not reported.
      if (request_.format != OutputFormat::Flv && request_.ruffle == RuffleMode::Copy) {
        CopyRuffle(ShippedRuffleFolder(), paths_.workFolder);
      }
      ui_.ShowMessage(outcome_.message, MessageIcon::kInformation);
      ui_.OpenFolder(paths_.workFolder);
      const std::string movie = paths_.workFolder + FileNamePart(paths_.outputFile);
      if (request_.format == OutputFormat::Swf) {
        WriteSwfTestPage(movie, paths_.widthText, paths_.heightText, 0, ui_, request_.ruffle);
      } else if (request_.format == OutputFormat::FlvPlayer) {
        WritePlayerTestPage(movie, paths_.widthText, paths_.heightText, 20, player.skinName,
                            player.pictureName, ui_, request_.ruffle);
      }
      return;
    }
    outcome_.ending = Ending::Failed;
    // An output that is there after a failure is the old one, kept whole: the
    // failure is reported all the same.
    if (code_ == ResultCode::Success) outcome_.code = ResultCode::NotEnoughSpace;
    outcome_.message = ErrorMessage(outcome_.code, texts_, detail_);
    ui_.ShowMessage(outcome_.message, MessageIcon::kError);
  }

  const ConversionRequest& request_;
  UserInterface& ui_;
  const LocalizedTexts& texts_;
  ConversionPaths paths_;
  FolderLock folderLock_;
  bool replacing_ = false;  // the output existed and is to be replaced
  ResultCode code_ = ResultCode::Success;
  std::string detail_;  // the file and cause of a failure, when known
  ConversionOutcome outcome_;
};

}  // namespace

std::optional<ConversionOutcome> RefuseUnreadableSource(const std::string& sourcePath,
                                                        UserInterface& ui,
                                                        const LocalizedTexts& texts) {
  const std::string problem = SourceFileProblem(sourcePath);
  if (problem.empty()) return std::nullopt;
  ConversionOutcome outcome;
  outcome.ending = Ending::Failed;
  outcome.code = ResultCode::SourceUnreadable;
  outcome.message = ErrorMessage(outcome.code, texts, sourcePath + ": " + problem);
  ui.ShowMessage(outcome.message, MessageIcon::kError);
  return outcome;
}

ConversionOutcome ConvertFile(const ConversionRequest& request, UserInterface& ui,
                              const LocalizedTexts& texts) {
  try {
    return Conversion(request, ui, texts).Run();
  } catch (const std::exception& failure) {
    ConversionOutcome outcome;
    outcome.ending = Ending::Failed;
    outcome.code = ResultCode::Unexpected;
    outcome.message = ReportUnexpectedError(ui, texts, failure.what());
    return outcome;
  }
}

}  // namespace clipray
