// clipray-convert [options] FILE...: each file inspected and converted as the
// window would, several at once with --jobs.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/convert_options.h"
#include "cli/json_writer.h"
#include "cli/terminal_ui.h"
#include "convert/batch_plan.h"
#include "convert/conversion_driver.h"
#include "convert/file_checks.h"
#include "convert/output_folder.h"
#include "convert/result_names.h"
#include "encoder_client/encoder_command.h"
#include "encoder_client/process_runner.h"
#include "i18n/result_code.h"
#include "inspect/preview.h"
#include "inspect/source_properties.h"
#include "platform/files.h"
#include "platform/special_folders.h"
#include "request_rules/request_rules.h"
#include "settings/interface_language.h"
#include "settings/settings.h"
#include "settings/trust_file.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOtherCommands = R"(Other commands (each with its own --help):
  clipray-convert --inspect [--json] FILE...
                          print what the converter reads of each FILE
  clipray-convert --preview [--no-open] FOLDER
                          play FOLDER's test pages in the browser (Ruffle)
  clipray-convert swf-from-flv [--link URL] [--no-sound] [--size WxH]
                          IN.flv OUT.swf: build an SWF movie from an FLV

Each result goes into a folder of its own in the output folder, such as
"clip_avi_FLV_player/"; two files whose results would coincide are refused
(--keep-folders keeps them apart). A result missing any of its files is made
again. Ctrl+C (or Escape) stops the whole batch.
Exit status: 0 all converted (or skipped), 1 a file failed, 75 only failures
that a retry may mend (output not writable, disk full, encoder killed), 2 a
usage error, 130 Ctrl+C or Escape, 143 SIGTERM, 129 SIGHUP. Settings (language,
output folder, quality) are shared with the window:
~/.config/Tervasto/CLIPRAY.conf. More: man clipray-convert.)";

std::string CurrentFolder() {
  std::error_code error;
  std::string folder = fs::current_path(error).string();
  return error ? std::string(".") : folder;
}

// The saved output folder and quality fill what the options leave open. The
// window's fallback for a folder never saved (or gone), the user's videos
// folder, is no place for a batch's results: the current folder is taken instead.
// The saved folder is not registered with the Flash Player here: the folder
// actually used is.
void ApplySavedSettings(ConvertOptions& options) {
  if (options.outputFolder && options.quality) return;
  SettingsPlaces places = DefaultSettingsPlaces();
  places.trust = {};
  const RestoredSettings saved = LoadSettings(places);
  if (!options.quality) options.quality = saved.quality;
  if (!options.outputFolder) {
    options.outputFolder = saved.outputFolderSaved ? saved.outputFolder : CurrentFolder();
  }
}

// The encoder is there and starts: `mmpeg -version` ends with 0. That it
// started shows that its libraries load: they are not loaded here to see.
bool EncoderRuns() {
  SilentUserInterface ui;
  RunnerContext context(ui);
  const EncoderResult result =
      RunEncoder({EncoderPath(), "-version"}, EncoderMode::kQuiet, context);
  return result.ending == EncoderEnding::kFinished && result.exitCode == 0;
}

// The request the window would send for this source with these options.
ConversionRequest RequestFor(const std::string& file, const ConvertOptions& options,
                             const InspectionResult& inspection, const std::string& windowId) {
  const SourceState& source = inspection.source;
  RequestOptions request;
  request.sourcePath = file;
  request.format = options.format;
  const PictureSize size =
      SizeForSource(options.width, options.height, source.videoWidth, source.videoHeight);
  request.widthText = std::to_string(size.width);
  request.heightText = std::to_string(size.height);
  request.resize = options.width.has_value();
  request.quality = options.quality.value_or(90);
  request.keyframeText = KeyframeText(options.keyframeText, source.frameCount);
  const bool soundUsable = inspection.audio && inspection.audio->usable;
  request.audioEnabled = soundUsable && !options.noAudio;
  if (request.audioEnabled) {
    request.audioQuality = options.audioQuality.value_or(inspection.audio->qualityItem);
    request.stereo = options.stereo.value_or(inspection.audio->stereo);
  }
  request.linkUrl = options.link;
  request.outputFolder = options.outputFolder.value_or(CurrentFolder());
  request.skinIndex = options.skin;
  request.skinImagePath = DataFolder() + "/Players/" +
                          (options.skin == 0 ? "player" : "skin" + std::to_string(options.skin)) +
                          ".png";
  request.firstFramePicture = source.firstFramePath;
  request.ruffle = options.ruffle;
  request.windowId = windowId;
  request.lockWaitSeconds = options.lockTimeout;
  return MakeRequest(request, source);
}

// Why the encoder could not read `file`, in its own words where it said
// something of the file ("moov atom not found"), else from what was found.
std::string DecodeFailureCause(const std::string& file, const InspectionResult& inspection) {
  const std::string name = FileNamePart(file);
  std::string cause;
  size_t start = 0;
  const std::string& output = inspection.probeOutput;
  while (start < output.size()) {
    size_t end = output.find_first_of("\r\n", start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    const size_t at = line.find(name + ": ");
    if (at != std::string::npos) cause = line.substr(at + name.size() + 2);
    start = end + 1;
  }
  if (!cause.empty()) return cause;
  const SourceState& source = inspection.source;
  if (source.videoWidth <= 0 && inspection.sound.soundFound) return "no video, only sound";
  if (source.videoWidth <= 0) return "no video stream found";
  return "no frame of " + std::to_string(source.videoWidth) + " x " +
         std::to_string(source.videoHeight) + " pixels could be decoded";
}

enum class FileEnding { kConverted, kFailed, kSkipped, kAborted, kCancelled };

const char* EndingName(FileEnding ending) {
  switch (ending) {
    case FileEnding::kConverted:
      return "converted";
    case FileEnding::kFailed:
      return "failed";
    case FileEnding::kSkipped:
      return "skipped";
    case FileEnding::kAborted:
      return "aborted";
    case FileEnding::kCancelled:
      return "cancelled";
  }
  return "";
}

struct FileResult {
  FileEnding ending = FileEnding::kCancelled;
  ResultCode code = ResultCode::kSuccess;
  bool retry = false;                 // a failure that a later run may not meet
  std::vector<std::string> messages;  // every message shown for the file, in order
  std::string folder;                 // its output sub-folder, "/" at the end
  std::string output;                 // the movie (FLV or SWF), when it is there
  double seconds = 0;
};

// True when `message` names a cause that may pass: no permission, a
// read-only or full file system, an input or output error. A name too long or
// a file where a folder should be stays as it is.
bool PassingCause(const std::string& message) {
  for (int error : {EACCES, EPERM, EROFS, ENOSPC, EDQUOT, EIO, EAGAIN, EBUSY, ETXTBSY}) {
    if (message.find(std::string(": ") + std::strerror(error)) != std::string::npos) return true;
  }
  return false;
}

// Failures that say nothing against the file: an output that could not be
// written for a cause that may pass, a full temporary folder, an encoder
// killed from outside.
bool RetryMayHelp(const ConversionOutcome& outcome) {
  return outcome.code == ResultCode::kNotEnoughSpace || outcome.encoderKilled ||
         (outcome.code == ResultCode::kCouldNotWrite && PassingCause(outcome.message));
}

// What a whole run shares: the options, the files and their planned results.
struct Batch {
  Batch(const ConvertOptions& batchOptions, const LocalizedTexts& batchTexts,
        std::vector<std::string> batchFiles, std::vector<PlannedResult> batchPlan)
      : options(batchOptions),
        texts(batchTexts),
        files(std::move(batchFiles)),
        plan(std::move(batchPlan)),
        skinFile(options.skin == 0 ? "" : "skin" + std::to_string(options.skin) + ".swf") {}

  const ConvertOptions& options;
  const LocalizedTexts& texts;
  std::vector<std::string> files;
  std::vector<PlannedResult> plan;
  std::string skinFile;  // the look a player result holds, "" for none

  // Folders this run made (the output folder's missing parents, the mirrored
  // source folders), taken back when a stop leaves them empty.
  std::mutex foldersMutex;
  std::vector<std::string> madeFolders;

  std::once_flag encoderChecked;
  std::shared_future<bool> encoderRuns;
};

// Makes `folder` with its missing parents, noting each folder made. False with
// `problem` (the folder and the cause) when it cannot be made.
bool MakeFolders(const std::string& folder, Batch& batch, std::string& problem) {
  std::vector<std::string> made;
  std::error_code error;
  for (fs::path missing = folder; !missing.empty() && !fs::exists(missing, error);
       missing = missing.parent_path()) {
    made.push_back(missing.string());
    if (missing == missing.parent_path()) break;
  }
  fs::create_directories(folder, error);
  if (!error && !fs::is_directory(folder, error))
    error = std::make_error_code(std::errc::not_a_directory);
  std::lock_guard lock(batch.foldersMutex);
  batch.madeFolders.insert(batch.madeFolders.end(), made.begin(), made.end());
  if (error) {
    problem = folder + ": " + error.message();
    return false;
  }
  return true;
}

// Makes the output folder and tests that results can be written there: a
// file made and taken back. False with `problem` naming the folder and the cause.
bool MakeOutputFolder(const std::string& folder, Batch& batch, std::string& problem) {
  if (!MakeFolders(folder, batch, problem)) return false;
  try {
    ::unlink(CreateFileBeside(folder + "/").path.c_str());
  } catch (const PlatformError& failure) {
    problem = failure.what();
    return false;
  }
  return true;
}

// What the converter reads of a file before converting it, or the unexpected
// failure that stopped the reading.
struct Inspected {
  Inspected(TerminalUserInterface& ui, const LocalizedTexts& texts) : settings(ui, texts) {}

  InspectionSettings settings;
  std::string windowId;  // the temporary and preview names of this job alone
  std::optional<InspectionResult> result;
  std::string failure;
};

// `pictureLater`: the first-frame picture of a file the encoder reads is made
// beside the conversion's sound extraction.
void InspectOne(const std::string& file, Inspected& inspected, int job, bool pictureLater) {
  inspected.windowId = std::to_string(::getpid()) + "-" + std::to_string(job);
  inspected.settings.firstFramePath =
      DefaultFirstFramePath("convert-" + inspected.windowId + ".png");
  inspected.settings.firstFrameLater = pictureLater;
  try {
    inspected.result = InspectSource(file, inspected.settings);
  } catch (const std::exception& failure) {
    inspected.failure = failure.what();
  }
}

void RemovePreview(const Inspected& inspected) {
  const std::string& picture = inspected.settings.firstFramePath;
  if (!picture.empty()) ::unlink(picture.c_str());
}

// Converts one inspected file whose result is to be made.
FileResult ConvertOne(const std::string& file, const PlannedResult& planned, Batch& batch,
                      TerminalUserInterface& ui, const Inspected& inspected, int job) {
  const ConvertOptions& options = batch.options;
  const LocalizedTexts& texts = batch.texts;

  ConversionOutcome outcome;
  try {
    if (!inspected.result) throw std::runtime_error(inspected.failure);
    const InspectionResult& inspection = *inspected.result;
    if (TerminalUserInterface::Interrupted() || ui.StopRequested()) {
      // A file cut short has no properties to tell: only the stop is said.
      outcome.ending = ConversionOutcome::Ending::kFailed;
      outcome.code = ResultCode::kAborted;
      ui.ShowMessage(texts.Get("msgAborted"), MessageIcon::kError);
    } else if (inspection.ending != InspectionEnding::kSuccess) {
      outcome.ending = ConversionOutcome::Ending::kFailed;
      // Inspection's codes are those of the conversion's messages.
      outcome.code = inspection.errorCode != ResultCode::kSuccess ? inspection.errorCode
                                                                  : ResultCode::kUnknownFormat;
      // The error, with the file and why it cannot be converted.
      const std::string error =
          inspection.propertyLines.empty() ? std::string() : inspection.propertyLines.back() + " ";
      ui.ShowMessage(error + "(" + file + ": " + DecodeFailureCause(file, inspection) + ")",
                     MessageIcon::kError);
    } else {
      ConversionRequest request = RequestFor(file, options, inspection, inspected.windowId);
      request.outputFolder = planned.outputFolder;
      SourceCheck picture;
      if (inspection.firstFramePending) {
        // Only the player's page shows the picture.
        picture = [&] {
          return MakeFirstFramePicture(file, inspection, inspected.settings,
                                       options.format == OutputFormat::kFlvPlayer);
        };
      }
      outcome = ConvertFile(request, ui, texts, picture);
    }
  } catch (const std::exception& failure) {
    // What the window's last-resort handler does, for this file alone.
    ReportUnexpectedError(ui, texts, failure.what());
    outcome = ConversionOutcome{};
    outcome.ending = ConversionOutcome::Ending::kFailed;
    outcome.code = ResultCode::kUnexpected;
  }
  RemovePreview(inspected);
  if (outcome.withdrawn) {
    // No picture came out: the file is inspected again in full, and goes as
    // that inspection says (another route, or its fault told).
    Inspected again(ui, texts);
    InspectOne(file, again, job, false);
    return ConvertOne(file, planned, batch, ui, again, job);
  }

  FileResult result;
  result.code = outcome.code;
  result.retry = outcome.ending == ConversionOutcome::Ending::kFailed && RetryMayHelp(outcome);
  // The folder and movie where the driver said, else where they were planned
  // to go (a failure after the movie was made, such as a page that could not
  // be written).
  std::error_code error;
  result.folder = outcome.paths.workFolder;
  // Never a link: a folder refused as one is not this file's.
  if (result.folder.empty() && outcome.code != ResultCode::kSuccess && !planned.folder.empty() &&
      fs::is_directory(
          fs::symlink_status(planned.folder.substr(0, planned.folder.size() - 1), error))) {
    result.folder = planned.folder;
  }
  const std::string movie = !outcome.paths.outputFile.empty()
                                ? result.folder + FileNamePart(outcome.paths.outputFile)
                                : planned.movie;
  if (!movie.empty() && fs::is_regular_file(movie, error)) result.output = movie;

  if (outcome.ending == ConversionOutcome::Ending::kConverted) {
    result.ending = FileEnding::kConverted;
  } else if (outcome.code == ResultCode::kAborted || TerminalUserInterface::Interrupted()) {
    result.ending = FileEnding::kAborted;
  } else if (outcome.ending == ConversionOutcome::Ending::kCancelled && ui.DeclinedOverwrite()) {
    result.ending = FileEnding::kSkipped;
  } else {
    result.ending = outcome.ending == ConversionOutcome::Ending::kCancelled ? FileEnding::kCancelled
                                                                            : FileEnding::kFailed;
  }
  return result;
}

// One file of the batch, from its planned result: refused, skipped from the
// names alone when its result is complete and is to be kept, or converted.
FileResult ProcessOne(size_t index, Batch& batch, int job) {
  const ConvertOptions& options = batch.options;
  const LocalizedTexts& texts = batch.texts;
  const std::string& file = batch.files[index];
  const PlannedResult& planned = batch.plan[index];
  TerminalUserInterface::Options uiOptions;
  uiOptions.overwrite = options.overwrite;
  uiOptions.showProgress = options.jobs == 1;
  uiOptions.progressLines = true;
  uiOptions.quiet = options.quiet;
  uiOptions.printPaths = !options.json;
  if (batch.files.size() > 1) uiOptions.prefix = file + ": ";
  TerminalUserInterface ui(uiOptions);
  ui.SetStopHint(StopHint(texts));

  FileResult result;
  auto fail = [&](ResultCode code, bool retry) {
    result.ending = FileEnding::kFailed;
    result.code = code;
    result.retry = retry;
    result.messages = ui.Messages();
    return result;
  };
  // A file that cannot be read is named with its cause before any encoder runs.
  if (auto refused = RefuseUnreadableSource(file, ui, texts)) return fail(refused->code, false);
  if (!planned.clashesWith.empty()) {
    ui.ShowMessage(ErrorLabel(ResultCode::kCouldNotWrite, texts) + ". " + file + " and " +
                       planned.clashesWith + " would have the same result " + planned.folder +
                       " (--keep-folders keeps the sources' folders apart)",
                   MessageIcon::kError);
    return fail(ResultCode::kCouldNotWrite, false);
  }
  std::error_code error;
  if (!planned.movie.empty() && fs::exists(planned.movie, error)) {
    if (ResultComplete(planned.movie, options.format, batch.skinFile)) {
      // A complete result is kept or replaced as the options or the user say,
      // before anything runs.
      if (!ConfirmOverwrite(planned.movie, ui, texts)) {
        result.ending = FileEnding::kSkipped;
        result.folder = planned.folder;
        result.output = planned.movie;
        result.messages = ui.Messages();
        return result;
      }
    } else {
      ui.ShowMessage(planned.folder + ": the result is incomplete and is made again",
                     MessageIcon::kInformation);
    }
    ui.SetOverwrite(OverwriteAnswer::kYes);
  }
  // The encoder is checked once a batch, while the first file is inspected:
  // two programs start side by side. What they find is told in the order in
  // which they would have run one after the other: the check first.
  std::call_once(batch.encoderChecked,
                 [&] { batch.encoderRuns = std::async(std::launch::async, EncoderRuns).share(); });
  Inspected inspected(ui, texts);
  InspectOne(file, inspected, job, true);
  if (!batch.encoderRuns.get()) {
    ui.ShowMessage(texts.Get("msgFatalError"), MessageIcon::kError);
    RemovePreview(inspected);
    return fail(ResultCode::kUnexpected, false);
  }
  std::string problem;
  if (!MakeFolders(planned.outputFolder, batch, problem)) {
    ui.ShowMessage(ErrorMessage(ResultCode::kCouldNotWrite, texts, problem), MessageIcon::kError);
    RemovePreview(inspected);
    return fail(ResultCode::kCouldNotWrite, PassingCause(problem));
  }
  result = ConvertOne(file, planned, batch, ui, inspected, job);
  result.messages = ui.Messages();
  return result;
}

// The names in the result's folder, sorted: the files that exist after the run.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  if (folder.empty()) return names;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// `path` relative to the output folder, so that a moved output folder's JSON
// still holds; empty for an empty path.
std::string RelativeToOutput(const std::string& path, const std::string& outputFolder) {
  if (path.empty()) return {};
  std::string relative = fs::path(path).lexically_relative(outputFolder).string();
  if (path.back() == '/' && !relative.empty() && relative.back() != '/') relative += '/';
  return relative;
}

std::string ResultJson(const std::string& file, const FileResult& result,
                       const std::string& outputFolder) {
  std::string message;
  for (const std::string& line : result.messages) message += (message.empty() ? "" : "\n") + line;
  JsonValue json;
  json["file"] = file;
  json["ending"] = EndingName(result.ending);
  json["code"] = ErrorNumber(result.code);
  json["retry"] = result.retry;
  json["message"] = message;
  json["output"] = result.output;
  json["output_relative"] = RelativeToOutput(result.output, outputFolder);
  json["folder"] = result.folder;
  json["folder_relative"] = RelativeToOutput(result.folder, outputFolder);
  json["files"] = FilesIn(result.folder);
  return JsonLine(json);
}

// "1.5 s" for the per-file lines.
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// How a whole run went, for the summary and the exit status.
struct Tally {
  size_t converted = 0, skipped = 0, failed = 0, aborted = 0;
  bool failedForGood = false;  // a failure that a retry would meet again
  std::vector<std::string> failedFiles;

  void Add(const std::string& file, const FileResult& result) {
    switch (result.ending) {
      case FileEnding::kConverted:
        ++converted;
        return;
      case FileEnding::kSkipped:
        ++skipped;
        return;
      case FileEnding::kAborted:
        ++aborted;
        return;
      case FileEnding::kFailed:
      case FileEnding::kCancelled:
        ++failed;
        failedFiles.push_back(file);
        failedForGood |= !result.retry;
        return;
    }
  }
  // 0 all converted or skipped, 1 a file is bad, 75 only failures a retry may mend.
  int Status() const {
    if (failedForGood) return 1;
    return failed > 0 ? kTemporaryFailureStatus : 0;
  }
};

// "20 files: 17 converted, 2 skipped, 1 failed (bad.avi)".
std::string SummaryLine(const Tally& tally, size_t files) {
  std::string line = std::to_string(files) + " files: " + std::to_string(tally.converted) +
                     " converted, " + std::to_string(tally.skipped) + " skipped, " +
                     std::to_string(tally.failed) + " failed";
  if (!tally.failedFiles.empty()) {
    std::string names;
    for (const std::string& file : tally.failedFiles) names += (names.empty() ? "" : ", ") + file;
    line += " (" + names + ")";
  }
  if (tally.aborted > 0) line += ", " + std::to_string(tally.aborted) + " aborted";
  const size_t done = tally.converted + tally.skipped + tally.failed + tally.aborted;
  if (done < files) line += ", " + std::to_string(files - done) + " not started";
  return line;
}

std::string SummaryJson(const Tally& tally, size_t files, int status, double seconds) {
  const size_t done = tally.converted + tally.skipped + tally.failed + tally.aborted;
  JsonValue summary;
  summary["files"] = files;
  summary["converted"] = tally.converted;
  summary["skipped"] = tally.skipped;
  summary["failed"] = tally.failed;
  summary["aborted"] = tally.aborted;
  summary["not_started"] = files - done;
  summary["failed_files"] = tally.failedFiles;
  summary["status"] = status;
  summary["seconds"] = std::round(seconds * 10) / 10;
  JsonValue json;
  json["summary"] = summary;
  return JsonLine(json);
}

}  // namespace

int ConvertCommand(const Arguments& args) {
  // From the start: Ctrl+C at any moment ends with the abort message and 130.
  TerminalUserInterface::InstallStopHandlers();
  const auto started = std::chrono::steady_clock::now();
  ConvertOptions options;
  auto app = MakeApp("clipray-convert",
                     "Converts video files (AVI, ASF, MPG, WMV, MOV, MP4, 3GP, DIVX, ...) into "
                     "Flash media for web pages, as the CLIPRAY window does.");
  AddConvertOptions(*app, options);
  app->footer(kOtherCommands);
  if (auto status = Parse(*app, args, options.files)) return *status;
  if (auto problem = CheckConvertOptions(options)) return UsageError(*problem);
  if (auto problem = TakeJobEngineIndex(options, std::getenv)) return UsageError(*problem);
  auto files = BatchFiles(options);
  if (auto* problem = std::get_if<std::string>(&files)) return UsageError(*problem);
  ApplySavedSettings(options);
  const LocalizedTexts texts = StartInterfaceLanguage().texts;

  options.outputFolder = AbsolutePath(*options.outputFolder);
  const std::string& outputFolder = *options.outputFolder;
  BatchPlanOptions planOptions;
  planOptions.format = options.format;
  planOptions.outputFolder = outputFolder;
  planOptions.keepFolders = options.keepFolders;
  planOptions.sourceRoot = options.sourceRoot.value_or("");
  auto plan = PlanBatch(std::get<std::vector<std::string>>(files), planOptions);
  if (auto* problem = std::get_if<std::string>(&plan)) return UsageError(*problem);
  Batch batch{options, texts, std::move(std::get<std::vector<std::string>>(files)),
              std::move(std::get<std::vector<PlannedResult>>(plan))};
  if (options.index) {
    batch.files = {batch.files[*options.index]};
    batch.plan = {batch.plan[*options.index]};
  }
  const size_t count = batch.files.size();

  std::mutex printMutex;
  Tally tally;
  auto report = [&](size_t index, FileResult result) {
    const std::string& file = batch.files[index];
    if (result.ending == FileEnding::kSkipped) {
      // Said at the terminal, and the file's message in JSON too.
      result.messages.push_back("skipped: " + (result.output.empty() ? file : result.output) +
                                " exists (--overwrite replaces it)");
      if (!options.quiet) {
        std::cerr << (count > 1 ? file + ": " : std::string()) << result.messages.back()
                  << std::endl;
      }
    }
    tally.Add(file, result);
    if (options.jobs > 1 && !options.quiet) {
      std::cerr << "[" << index + 1 << "/" << count << "] " << file << ": "
                << EndingName(result.ending) << " in " << Seconds(result.seconds) << std::endl;
    }
    if (options.json) std::cout << ResultJson(file, result, outputFolder) << std::endl;
  };
  auto finish = [&](int status) {
    if (count > 1 && !options.quiet) std::cerr << SummaryLine(tally, count) << std::endl;
    if (options.json && count > 1) {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      std::cout << SummaryJson(tally, count, status, seconds) << std::endl;
    }
    return status;
  };

  // What would fail every file is found before the first one: each file is
  // reported failed.
  std::string folderProblem;
  auto failEveryFile = [&](ResultCode code, const std::string& message, bool retry) {
    std::cerr << message << std::endl;
    for (size_t i = 0; i < count; ++i) {
      FileResult result;
      result.ending = FileEnding::kFailed;
      result.code = code;
      result.retry = retry;
      result.messages = {message};
      report(i, result);
    }
    return finish(tally.Status());
  };
  if (!MakeOutputFolder(outputFolder, batch, folderProblem)) {
    return failEveryFile(ResultCode::kCouldNotWrite,
                         ErrorMessage(ResultCode::kCouldNotWrite, texts, folderProblem),
                         PassingCause(folderProblem));
  }
  // Every conversion keeps its temporary files in a folder of its own there.
  try {
    RemoveFolderTree(MakeConversionFolder(SpecialFolder("temp"), std::to_string(::getpid())));
  } catch (const PlatformError& failure) {
    for (auto folder = batch.madeFolders.rbegin(); folder != batch.madeFolders.rend(); ++folder) {
      ::rmdir(folder->c_str());
    }
    return failEveryFile(ResultCode::kNotEnoughSpace,
                         ErrorMessage(ResultCode::kNotEnoughSpace, texts, failure.what()),
                         PassingCause(failure.what()));
  }
  try {
    AddTrustedFolder(outputFolder + "/");
  } catch (const std::exception& failure) {
    // The results are made all the same; only their pages may not play from the disk.
    std::cerr << "clipray-convert: " << failure.what() << std::endl;
  }

  std::atomic<size_t> next{0}, ended{0};
  std::atomic<bool> abortSaid{false};
  auto work = [&](int job) {
    for (size_t i = next++; i < count; i = next++) {
      if (TerminalUserInterface::Interrupted()) break;
      if (options.jobs > 1 && !options.quiet) {
        std::lock_guard lock(printMutex);
        std::cerr << "[" << i + 1 << "/" << count << "] " << batch.files[i] << ": started"
                  << std::endl;
      }
      const auto fileStarted = std::chrono::steady_clock::now();
      FileResult result = ProcessOne(i, batch, job);
      result.seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - fileStarted).count();
      if (result.ending == FileEnding::kAborted) {
        abortSaid = true;
        // Nothing of the stopped file stays: its folder goes when empty.
        if (!result.folder.empty()) ::rmdir(result.folder.c_str());
      }
      std::lock_guard lock(printMutex);
      report(i, result);
      ++ended;
    }
  };
  const int jobs = std::min<int>(options.jobs, static_cast<int>(count));
  std::vector<std::thread> workers;
  for (int job = 2; job <= jobs; ++job) workers.emplace_back(work, job);
  work(1);
  for (std::thread& worker : workers) worker.join();
  // The folders this run made and left empty go, innermost first: the
  // mirrored source folders and the output folder when nothing came of them.
  std::vector<std::string> empty = batch.madeFolders;
  std::sort(empty.begin(), empty.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& folder : empty) ::rmdir(folder.c_str());
  // A Ctrl+C after every file had its ending changes none of them.
  if (TerminalUserInterface::Interrupted() && (abortSaid || ended < count)) {
    if (!abortSaid) std::cerr << texts.Get("msgAborted") << std::endl;
    return finish(TerminalUserInterface::StopStatus());
  }
  return finish(tally.Status());
}

}  // namespace clipray
