#include "convert/conversion_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "convert/file_checks.h"
#include "convert/move_file.h"
#include "convert/output_folder.h"
#include "convert/result_names.h"
#include "convert/swf_output.h"
#include "encoder_client/encoder_command.h"
#include "encoder_client/process_runner.h"
#include "looks/look_sizes.h"
#include "media/avi_writer.h"
#include "media/image.h"
#include "media/media_reader.h"
#include "platform/files.h"
#include "platform/special_folders.h"
#include "publish/player_deployment.h"
#include "publish/ruffle.h"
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

// An encoder run on a thread of its own, beside the conversion's other work.
// It shows nothing; it stops when it is waited for with a stop, or left.
class StepBeside {
 public:
  explicit StepBeside(const CommandLine& command)
      : thread_([this, command] {
          try {
            result_ = RunEncoder(command, EncoderMode::kQuiet, context_);
          } catch (...) {
            failure_ = std::current_exception();
          }
        }) {}
  ~StepBeside() {
    if (thread_.joinable()) Wait(true);
  }
  StepBeside(const StepBeside&) = delete;
  StepBeside& operator=(const StepBeside&) = delete;

  EncoderResult Wait(bool stop) {
    if (stop) ui_.RequestStop();
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    return result_;
  }

 private:
  SilentUserInterface ui_;
  RunnerContext context_{ui_};
  EncoderResult result_;
  std::exception_ptr failure_;
  std::thread thread_;  // last: it starts once the rest is made
};

class Conversion {
 public:
  Conversion(const ConversionRequest& request, UserInterface& ui, const LocalizedTexts& texts)
      : request_(request), ui_(ui), texts_(texts) {}

  ConversionOutcome Run() {
    if (request_.route == SourceRoute::kNone) return outcome_;
    RunningGuard guard(ui_);
    if (!guard.Entered()) return outcome_;
    StopEncoders(ui_);
    ui_.ProcessEvents();
    ui_.ClearStop();
    if (request_.route == SourceRoute::kCodecMissing) return ReportMissingCodec();
    if (auto refused = RefuseUnreadableSource(request_.sourcePath, ui_, texts_)) return *refused;
    if (!Prepare()) {
      RemoveMadeFolder();
      return outcome_;
    }
    try {
      if (code_ == ResultCode::kSuccess) Convert();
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
    outcome_.ending = Ending::kFailed;
    outcome_.message = message;
    return outcome_;
  }

  // The output folder, names and size. False when the conversion ends
  // silently; a failure sets the code and goes on to the report.
  bool Prepare() {
    const std::string sourceName = FileNamePart(request_.sourcePath);
    bool claimed = false;
    const std::string subFolder = ClaimSubFolder(request_.format, sourceName, request_.outputFolder,
                                                 TimeStamp(std::time(nullptr)), &claimed);
    std::string folder = request_.outputFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    // A result folder that is a link would have the results and the clean-up
    // of looks and leftovers happen wherever it leads.
    struct stat info;
    if (::lstat((folder + subFolder).c_str(), &info) == 0) {
      if (S_ISLNK(info.st_mode)) {
        return Fail(
            ResultCode::kCouldNotWrite,
            folder + subFolder + ": is a symbolic link; results are not written through links");
      }
      madeFolder_ = claimed;
    } else {
      madeFolder_ = true;
    }
    std::string problem;
    auto work = PrepareWorkFolder(request_.outputFolder, subFolder, &problem);
    if (!work) return Fail(ResultCode::kCouldNotWrite, problem);
    paths_.workFolder = *work;
    paths_.workFolderShort = ExistingAbsolutePath(*work);
    if (paths_.workFolderShort.empty() || paths_.workFolderShort.back() != '/') {
      paths_.workFolderShort += '/';
    }
    paths_.outputFile = OutputFileName(paths_.workFolderShort, sourceName, request_.format);
    if (!CheckOutputNames()) return true;
    // The question waits for the user: it comes before the folder is held, so
    // that another conversion into the folder does not wait on the answer.
    const bool confirmed = Exists(paths_.outputFile);
    if (confirmed && !ConfirmOverwrite(paths_.outputFile, ui_, texts_)) {
      outcome_.paths = paths_;  // the caller may say which output was kept
      return false;
    }
    if (!LockWorkFolder() || !CheckOutputNames()) return true;
    replacing_ = Exists(paths_.outputFile);
    // Made by another conversion while this one waited: asked now.
    if (replacing_ && !confirmed && !ConfirmOverwrite(paths_.outputFile, ui_, texts_)) {
      outcome_.paths = paths_;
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
      return Fail(ResultCode::kCouldNotWrite,
                  "the link of " + std::to_string(request_.linkUrl.size()) +
                      " bytes is too long: an SWF movie holds at most " +
                      std::to_string(kLongestLink));
    }
    const std::string temp = SpecialFolder("temp");
    // Runs that were killed leave their files; nothing else ever removes them.
    RemoveStaleTemporaryFiles(temp);
    // Names in a shared temporary folder can be taken by other users first:
    // every temporary file lives in a folder of this user alone.
    try {
      privateTemp_ = MakeConversionFolder(temp, request_.windowId);
    } catch (const PlatformError& error) {
      return Fail(ResultCode::kNotEnoughSpace, error.what());
    }
    SetTemporaryNames(paths_, privateTemp_, request_.windowId);
    return true;
  }

  bool Fail(ResultCode code, const std::string& detail) {
    code_ = code;
    detail_ = detail;
    return true;
  }

  // The code of an encoder run that did not leave the file it was to write.
  ResultCode EncoderFileCode() const {
    if (request_.format != OutputFormat::kSwf) return ResultCode::kFlvNotEncoded;
    return SwfToBuild() ? ResultCode::kSwfSourceNotEncoded : ResultCode::kSwfNotEncoded;
  }

  // Waits while another conversion writes into the same folder, so that two
  // never report the same output. False when the wait was stopped, or ran past
  // the request's limit (a failure a retry may mend).
  bool LockWorkFolder() {
    bool told = false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(request_.lockWaitSeconds);
    while (!folderLock_.TryLock(paths_.workFolder)) {
      const long holder = FolderLock::Holder(paths_.workFolder);
      const std::string holderText =
          holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string();
      if (!told) {
        ui_.ShowWaiting(paths_.workFolder + ": waiting for another conversion into this folder" +
                        holderText + " to end");
      }
      told = true;
      ui_.ProcessEvents();
      if (ui_.StopRequested()) {
        code_ = ResultCode::kAborted;
        return false;
      }
      if (request_.lockWaitSeconds > 0 && std::chrono::steady_clock::now() >= deadline) {
        if (told) ui_.ShowWaiting("");
        // No holder may mean a file system that never grants the lock (NFS).
        Fail(ResultCode::kCouldNotWrite,
             paths_.workFolder + ": its lock was not granted within " +
                 std::to_string(request_.lockWaitSeconds) + " s" +
                 (holder > 0 ? ", another conversion" + holderText + " holds it"
                             : ", and no process here holds it") +
                 ": " + std::strerror(folderLock_.LastError()));
        return false;
      }
      ::usleep(kLockPollMicroseconds);
    }
    if (told) ui_.ShowWaiting("");
    // What a killed run of an earlier conversion left in the folder.
    RemoveLeftoverFilesBeside(paths_.workFolder);
    return true;
  }

  // Every name the conversion will write must be able to hold a file, and
  // none may be the source.
  bool CheckOutputNames() {
    const std::string base = WithoutExtension(paths_.outputFile);
    std::vector<std::string> names{paths_.outputFile};
    if (request_.format != OutputFormat::kFlv) names.push_back(base + ".html");
    if (request_.format == OutputFormat::kFlvPlayer) {
      names.push_back(base + ".png");
      names.push_back(paths_.workFolderShort + "player.swf");
      for (const LookSize& skin : kSkinSizes) {
        names.push_back(paths_.workFolderShort + std::string(skin.fileName));
      }
    }
    for (const std::string& name : names) {
      if (std::string problem = OutputNameProblem(name); !problem.empty()) {
        return !Fail(ResultCode::kCouldNotWrite, name + ": " + problem);
      }
      if (SameFile(request_.sourcePath, name)) {
        return !Fail(ResultCode::kCouldNotWrite,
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

    const bool rewrite = request_.route == SourceRoute::kFrameTranscode;
    std::optional<StepBeside> soundBeside;
    if (request_.audioEnabled) {
      ui_.SetGaugeHint(texts_.Get("infoExtractingAudio"));
      ui_.SetGauge(50);
      ui_.ShowGauge(true);
      ui_.ProcessEvents();
      // A WAV left by an earlier run must never pass for this run's sound.
      ::unlink(paths_.tempWav.c_str());
      const CommandLine command = SoundCommand(source, paths_.tempWav);
      if (rewrite) {
        // The sound and the frames are read from the source side by side.
        soundBeside.emplace(command);
      } else {
        RunnerContext context(ui_);
        const EncoderResult sound = RunEncoder(command, EncoderMode::kQuiet, context);
        ui_.ProcessEvents();
        if (!SoundWritten(sound)) return;
      }
    }
    options.input = source;
    if (rewrite) {
      options.size.clear();  // the frames are resized while they are rewritten
      options.input = paths_.tempAvi;
      RewriteFrames();
      // The sound's failure is told first, as when the steps ran one after the other.
      if (soundBeside && !SoundWritten(soundBeside->Wait(ui_.StopRequested()))) return;
      if (code_ != ResultCode::kSuccess) return;
    }
    if (request_.audioEnabled && Exists(paths_.tempWav)) {
      options.wav = paths_.tempWav;
      options.audioQuality = request_.audioQuality;
      options.stereo = request_.stereo;
    }

    ui_.ShowGauge(true);
    ui_.SetGaugeHint(texts_.Get("infoFLVencoding"));
    ui_.SetGauge(0);
    ui_.SetStatus(texts_.Get("msgESCtoAbort"));
    ui_.ProcessEvents();

    const bool encoderWritesSwf = request_.format == OutputFormat::kSwf && !SwfToBuild();
    options.target = encoderWritesSwf ? paths_.tempSwf : paths_.tempFlv;
    // A stale file of an earlier failed run would pass the file check below.
    ::unlink(options.target.c_str());
    RunnerContext context(ui_);
    context.frameCount = request_.frameCount;
    context.swfFormat = request_.format == OutputFormat::kSwf;
    const EncoderResult encoding =
        RunEncoder(EncodeCommand(options), EncoderMode::kProgress, context);
    ui_.ProcessEvents();  // a Ctrl+C that also stopped the encoder is seen as a stop
    if (ui_.StopRequested()) {
      code_ = ResultCode::kAborted;
      return;
    }

    if (std::string problem = MovieFileProblem(options.target, encoderWritesSwf);
        !problem.empty()) {
      outcome_.encoderKilled = encoding.ending == EncoderEnding::kFinished && !encoding.exitCode;
      const std::string complaint = EncoderComplaint(encoding.outputTail, options.target);
      Fail(EncoderFileCode(), complaint.empty() ? problem : complaint);
      return;
    }
    if (request_.format == OutputFormat::kSwf && !encoderWritesSwf) {
      BuildSwf();
    } else {
      // The old output, if any, is replaced only now that the new one is whole.
      std::string failure = MoveFileIntoPlace(options.target, paths_.outputFile, replacing_);
      if (!failure.empty()) Fail(ResultCode::kCouldNotWrite, failure);
    }
    ui_.ProcessEvents();
  }

  // A sound the encoder cannot decode gives a silent movie; one that it could
  // not write (a full temporary folder) is a failure.
  bool SoundWritten(const EncoderResult& sound) {
    const std::string complaint = EncoderComplaint(sound.outputTail, paths_.tempWav);
    if (!ui_.StopRequested() && !Exists(paths_.tempWav) && !complaint.empty()) {
      return !Fail(ResultCode::kNotEnoughSpace, complaint);
    }
    return true;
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
      } catch (const PlatformError& error) {
        // The source's frames cannot be rewritten (a size no AVI holds, say).
        Fail(ResultCode::kFrameUnreadable, request_.sourcePath + ": " + error.what());
      }
    } else {
      detail_ = reader.Error();  // names the source and the cause
    }
    // An abort or a write failure keeps its code; a file that is missing or
    // empty gives 4 whatever came before.
    if (!Exists(paths_.tempAvi) ||
        (code_ == ResultCode::kSuccess && !FileHasContent(paths_.tempAvi))) {
      code_ = ResultCode::kFramesNotRewritten;
    }
  }

  void WriteFrames(MediaReader& reader, AviWriter& writer) {
    const int32_t frames = request_.frameCount;
    for (int32_t i = 0; i < frames; ++i) {
      if (ui_.StopRequested()) {
        code_ = ResultCode::kAborted;
        return;
      }
      std::optional<RgbImage> frame = reader.ReadFrame(i);
      if (!frame) {
        Fail(ResultCode::kFrameUnreadable, request_.sourcePath + ": frame " +
                                               std::to_string(i + 1) + " of " +
                                               std::to_string(frames) + " cannot be decoded");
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
      options.outputFile = CreateFileBeside(paths_.outputFile).path;
    } catch (const PlatformError& error) {
      Fail(ResultCode::kCouldNotWrite, error.what());
      ::unlink(paths_.tempFlv.c_str());
      return;
    }
    const SwfOutputResult result = BuildSwfFromFlv(options, MovieProgress(ui_, texts_));
    ::unlink(paths_.tempFlv.c_str());
    if (result.aborted) {
      code_ = ResultCode::kAborted;
    } else if (!result.ok) {
      // The user knows the output by its name, not by the hidden one it is built under.
      Fail(ResultCode::kCouldNotWrite,
           ReplaceAll(result.error, options.outputFile, paths_.outputFile));
    } else if (::chmod(options.outputFile.c_str(), ResultFileMode(paths_.outputFile)) != 0) {
      Fail(ResultCode::kCouldNotWrite, options.outputFile + ": " + std::strerror(errno));
    } else if (std::string failure =
                   RenameIntoPlace(options.outputFile, paths_.outputFile, replacing_);
               !failure.empty()) {
      Fail(ResultCode::kCouldNotWrite, failure);
    }
    ::unlink(options.outputFile.c_str());  // still there only after a failure
  }

  // An SWF is built by our own writer when it does not loop or has a link.
  bool SwfToBuild() const { return !request_.loop || HasLink(); }
  bool HasLink() const { return !request_.linkUrl.empty() && request_.linkUrl != "http://"; }

  void CleanUp() {
    if (privateTemp_.empty()) return;
    // Nothing of this run stays in the temporary folder, whatever the outcome.
    RemoveFolderTree(privateTemp_);
    privateTemp_.clear();
    ui_.ShowGauge(false);
    ui_.SetStatus("");
  }

  // Puts the player, its look and picture, Ruffle and the test page beside the
  // movie; the page's path, or empty for a bare FLV. Raises PlatformError naming
  // the file that could not be written.
  std::string Publish() {
    DeployedPlayer player;
    std::string failure;
    if (request_.format == OutputFormat::kFlvPlayer) {
      player = DeployPlayer(request_, paths_, &failure);
      if (!failure.empty()) throw PlatformError(failure);
      // The looks of the output that was replaced go; the new page names its own.
      if (replacing_) RemoveOtherSkins(paths_.workFolderShort, player.skinName);
    }
    if (request_.format != OutputFormat::kFlv && request_.ruffle == RuffleMode::kCopy) {
      CopyRuffle(ShippedRuffleFolder(), paths_.workFolder, &failure);
      if (!failure.empty()) throw PlatformError(failure);
    }
    const std::string movie = paths_.workFolder + FileNamePart(paths_.outputFile);
    std::string page;
    if (request_.format == OutputFormat::kSwf) {
      page = BuildSwfPage(movie, paths_.widthText, paths_.heightText, 0, request_.ruffle);
    } else if (request_.format == OutputFormat::kFlvPlayer) {
      page = BuildPlayerPage(movie, paths_.widthText, paths_.heightText, 20, player.skinName,
                             player.pictureName, request_.ruffle);
    } else {
      return {};
    }
    WriteFileAtomically(PagePath(movie), page);
    return PagePath(movie);
  }

  // Removes the movie and the page of a new result, or the whole result
  // folder when this run made it (and so wrote everything in it).
  void TakeBack(const std::string& page) {
    if (madeFolder_ && folderLock_.Held()) {
      RemoveFolderTree(paths_.workFolder);
      return;
    }
    ::unlink(paths_.outputFile.c_str());
    if (!page.empty()) ::unlink(page.c_str());
  }

  // A result folder this run made and left empty goes; only while its lock is
  // held, since another conversion may be about to write into it.
  void RemoveMadeFolder() {
    if (madeFolder_ && folderLock_.Held()) ::rmdir(paths_.workFolder.c_str());
  }

  void Report() {
    outcome_.paths = paths_;
    const bool produced = !paths_.outputFile.empty() && Exists(paths_.outputFile);
    std::string page;
    if (code_ == ResultCode::kSuccess && produced) {
      // Every file of the result is written before success is said.
      try {
        page = Publish();
      } catch (const PlatformError& error) {
        Fail(ResultCode::kCouldNotWrite, error.what());
      }
      // A stop that came while the result was completed takes a new result
      // back: nothing is claimed. One that replaced an older output stands,
      // since the older one is gone already.
      ui_.ProcessEvents();
      if (code_ == ResultCode::kSuccess && ui_.StopRequested() && !replacing_) {
        code_ = ResultCode::kAborted;
        TakeBack(page);
      }
    }
    if (code_ != ResultCode::kSuccess || !produced) RemoveMadeFolder();
    // Nothing waits for the user while the folder is held.
    folderLock_.Release();
    outcome_.code = code_;
    if (code_ == ResultCode::kSuccess && produced) {
      outcome_.ending = Ending::kConverted;
      outcome_.message = texts_.Get("msgFileCreated");
      size_t marker = outcome_.message.find("%1");
      if (marker != std::string::npos) {
        outcome_.message.replace(marker, 2, FileNamePart(paths_.outputFile));
      }
      ui_.ShowMessage(outcome_.message, MessageIcon::kInformation);
      ui_.OpenFolder(paths_.workFolder);
      if (!page.empty()) {
        ui_.ProcessEvents();
        ui_.OpenDocument(page);
      }
      return;
    }
    outcome_.ending = Ending::kFailed;
    // An output that is there after a failure is the old one, kept whole: the
    // failure is reported all the same.
    if (code_ == ResultCode::kSuccess) outcome_.code = ResultCode::kNotEnoughSpace;
    outcome_.message = ErrorMessage(outcome_.code, texts_, detail_);
    ui_.ShowMessage(outcome_.message, MessageIcon::kError);
  }

  const ConversionRequest& request_;
  UserInterface& ui_;
  const LocalizedTexts& texts_;
  ConversionPaths paths_;
  FolderLock folderLock_;
  std::string privateTemp_;  // this run's own temporary folder, ending in "/"
  bool madeFolder_ = false;  // the result folder did not exist before this run
  bool replacing_ = false;   // the output existed and is to be replaced
  ResultCode code_ = ResultCode::kSuccess;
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
  outcome.ending = Ending::kFailed;
  outcome.code = ResultCode::kSourceUnreadable;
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
    outcome.ending = Ending::kFailed;
    outcome.code = ResultCode::kUnexpected;
    outcome.message = ReportUnexpectedError(ui, texts, failure.what());
    return outcome;
  }
}

}  // namespace clipray
