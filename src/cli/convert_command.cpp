// clipray-convert [options] FILE...: each file inspected and converted as the
// window would, several at once with --jobs.
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/convert_options.h"
#include "cli/json_writer.h"
#include "cli/terminal_ui.h"
#include "convert/conversion_driver.h"
#include "encoder_client/encoder_command.h"
#include "encoder_client/process_runner.h"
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
"clip_avi_FLV_player/". Ctrl+C (or Escape) stops the whole batch.
Exit status: 0 all done (or skipped), 1 a failure, 2 a usage error, 130 stopped
by Ctrl+C. Settings (language, output folder, quality) are shared with the
window: ~/.config/Tervasto/CLIPRAY.conf. More: man clipray-convert.)";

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

// Makes `folder` with its missing parents. Returns the folders made, innermost
// first (so that a stopped batch can take back the empty ones), or nothing
// when the folder cannot be made or written in (`problem` then names the folder and the
// cause).
std::optional<std::vector<std::string>> MakeOutputFolder(const std::string& folder,
                                                         std::string& problem) {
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
  if (error) {
    problem = folder + ": " + error.message();
    return std::nullopt;
  }
  // A file made and taken back shows that results can be written there.
  try {
    int fd = -1;
    const std::string probe = CreateFileBeside(folder + "/", fd);
    ::close(fd);
    ::unlink(probe.c_str());
  } catch (const PlatformError& failure) {
    problem = failure.what();
    return std::nullopt;
  }
  return made;
}

// The user interface of a run that shows nothing and that only a signal stops.
class QuietUserInterface : public UserInterface {
 public:
  void ShowGauge(bool) override {}
  void SetGaugeHint(const std::string&) override {}
  void SetGauge(int) override {}
  void SetStatus(const std::string&) override {}
  void ShowMessage(const std::string&, MessageIcon) override {}
  bool AskYesNo(const std::string&) override { return false; }
  void ProcessEvents() override {}
  void OpenFolder(const std::string&) override {}
  void OpenDocument(const std::string&) override {}
  void ShowHelpTopic(int) override {}
};

// The encoder is there and starts: `mmpeg -version` ends with 0.
bool EncoderRuns() {
  if (!EncoderPresent()) return false;
  QuietUserInterface ui;
  RunnerContext context(ui);
  const EncoderResult result = RunEncoder({EncoderPath(), "-version"}, EncoderMode::Quiet, context);
  return result.ending == EncoderEnding::Finished && result.exitCode == 0;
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
  return MakeRequest(request, source);
}

enum class FileEnding { Converted, Failed, Skipped, Aborted, Cancelled };

const char* EndingName(FileEnding ending) {
  switch (ending) {
    case FileEnding::Converted:
      return "converted";
    case FileEnding::Failed:
      return "failed";
    case FileEnding::Skipped:
      return "skipped";
    case FileEnding::Aborted:
      return "aborted";
    case FileEnding::Cancelled:
      return "cancelled";
  }
  return "";
}

struct FileResult {
  FileEnding ending = FileEnding::Cancelled;
  ResultCode code = ResultCode::Success;
  std::vector<std::string> messages;  // every message shown for the file, in order
  std::string folder;                 // its output sub-folder, "/" at the end
  std::string output;                 // the movie (FLV or SWF), when it was made
};

FileResult ConvertOne(const std::string& file, const ConvertOptions& options, int job,
                      const LocalizedTexts& texts) {
  TerminalUserInterface::Options uiOptions;
  uiOptions.overwrite = options.overwrite;
  uiOptions.showProgress = options.jobs == 1;
  uiOptions.printPaths = !options.json;
  if (options.files.size() > 1) uiOptions.prefix = file + ": ";
  TerminalUserInterface ui(uiOptions);
  ui.SetStopHint(StopHint(texts));

  // Temporary and preview names of this job alone.
  const std::string windowId = std::to_string(::getpid()) + "-" + std::to_string(job);
  InspectionSettings settings(ui, texts);
  settings.firstFramePath = DefaultFirstFramePath("convert-" + windowId + ".png");

  FileResult result;
  ConversionOutcome outcome;
  // A file that cannot be read is named with its cause before any encoder runs.
  if (auto refused = RefuseUnreadableSource(file, ui, texts)) {
    result.ending = FileEnding::Failed;
    result.code = refused->code;
    result.messages = ui.Messages();
    return result;
  }
  try {
    const InspectionResult inspection = InspectSource(file, settings);
    if (TerminalUserInterface::Interrupted() || ui.StopRequested()) {
      // A file cut short has no properties to tell: only the stop is said.
      outcome.ending = ConversionOutcome::Ending::Failed;
      outcome.code = ResultCode::Aborted;
      ui.ShowMessage(texts.Get("msgAborted"), MessageIcon::kError);
    } else if (inspection.ending != InspectionEnding::Success) {
      outcome.ending = ConversionOutcome::Ending::Failed;
      // Inspection's codes are those of the conversion's messages.
      outcome.code = inspection.errorCode != 0 ? static_cast<ResultCode>(inspection.errorCode)
                                               : ResultCode::UnknownFormat;
      ui.ShowMessage(inspection.propertyLines.empty() ? file : inspection.propertyLines.back(),
                     MessageIcon::kError);
    } else {
      outcome = ConvertFile(RequestFor(file, options, inspection, windowId), ui, texts);
    }
  } catch (const std::exception& failure) {
    // What the window's last-resort handler does, for this file alone.
    ReportUnexpectedError(ui, texts, failure.what());
    outcome = ConversionOutcome{};
    outcome.ending = ConversionOutcome::Ending::Failed;
    outcome.code = ResultCode::Unexpected;
  }
  if (!settings.firstFramePath.empty()) ::unlink(settings.firstFramePath.c_str());

  result.code = outcome.code;
  result.messages = ui.Messages();
  // The folder and movie where the driver said, else where they go (a failure
  // after the movie was made, such as a page that could not be written).
  const std::string sourceName = FileNamePart(file);
  result.folder = outcome.paths.workFolder;
  if (result.folder.empty() && outcome.code != ResultCode::Success && !sourceName.empty()) {
    const std::string folder =
        (fs::path(*options.outputFolder) /
         SubFolderName(options.format, sourceName, TimeStamp(std::time(nullptr))))
            .string() +
        "/";
    std::error_code error;
    if (fs::is_directory(folder, error)) result.folder = folder;
  }
  std::string output = outcome.paths.outputFile;
  if (output.empty() && !result.folder.empty()) {
    output = OutputFileName(result.folder, sourceName, options.format);
  }
  std::error_code error;
  if (!output.empty() && fs::is_regular_file(output, error)) result.output = output;

  if (outcome.ending == ConversionOutcome::Ending::Converted) {
    result.ending = FileEnding::Converted;
  } else if (outcome.code == ResultCode::Aborted || TerminalUserInterface::Interrupted()) {
    result.ending = FileEnding::Aborted;
  } else if (outcome.ending == ConversionOutcome::Ending::Cancelled && ui.DeclinedOverwrite()) {
    result.ending = FileEnding::Skipped;
  } else {
    result.ending = outcome.ending == ConversionOutcome::Ending::Cancelled ? FileEnding::Cancelled
                                                                           : FileEnding::Failed;
  }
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

std::string ResultJson(const std::string& file, const FileResult& result) {
  std::string message;
  for (const std::string& line : result.messages) message += (message.empty() ? "" : "\n") + line;
  JsonValue json;
  json["file"] = file;
  json["ending"] = EndingName(result.ending);
  json["code"] = ErrorNumber(result.code);
  json["message"] = message;
  json["output"] = result.output;
  json["folder"] = result.folder;
  json["files"] = FilesIn(result.folder);
  return JsonLine(json);
}

}  // namespace

int ConvertCommand(const Arguments& args) {
  // From the start: Ctrl+C at any moment ends with the abort message and 130.
  TerminalUserInterface::InstallStopHandlers();
  ConvertOptions options;
  auto app = MakeApp("clipray-convert",
                     "Converts video files (AVI, ASF, MPG, WMV, MOV, MP4, 3GP, DIVX, ...) into "
                     "Flash media for web pages, as the CLIPRAY window does.");
  AddConvertOptions(*app, options);
  app->footer(kOtherCommands);
  if (auto status = Parse(*app, args, options.files)) return *status;
  if (auto problem = CheckConvertOptions(options)) return UsageError(*problem);
  ApplySavedSettings(options);
  const LocalizedTexts texts = StartInterfaceLanguage().texts;

  // What would fail every file is found before the first one.
  std::error_code error;
  options.outputFolder = fs::absolute(*options.outputFolder, error).lexically_normal().string();
  while (options.outputFolder->size() > 1 && options.outputFolder->back() == '/') {
    options.outputFolder->pop_back();
  }
  std::string folderProblem;
  const auto madeFolders = MakeOutputFolder(*options.outputFolder, folderProblem);
  if (!madeFolders) {
    std::cerr << texts.Get("msgError") << " 6. " << texts.Get("msgCouldNotWrite") << " ("
              << folderProblem << ")" << std::endl;
    return 1;
  }
  if (!EncoderRuns()) {
    std::cerr << texts.Get("msgFatalError") << std::endl;
    return 1;
  }
  try {
    AddTrustedFolder(*options.outputFolder + "/");
  } catch (const std::exception& failure) {
    // The results are made all the same; only their pages may not play from the disk.
    std::cerr << "clipray-convert: " << failure.what() << std::endl;
  }

  std::atomic<size_t> next{0};
  std::atomic<bool> anyFailed{false}, abortSaid{false};
  std::mutex printMutex;
  auto work = [&](int job) {
    for (size_t i = next++; i < options.files.size(); i = next++) {
      if (TerminalUserInterface::Interrupted()) break;
      const std::string& file = options.files[i];
      FileResult result = ConvertOne(file, options, job, texts);
      std::lock_guard lock(printMutex);
      if (result.ending == FileEnding::Skipped) {
        // Said at the terminal, and the file's message in JSON too.
        result.messages.push_back("skipped: " + (result.output.empty() ? file : result.output) +
                                  " exists (--overwrite replaces it)");
        std::cerr << (options.files.size() > 1 ? file + ": " : std::string())
                  << result.messages.back() << std::endl;
      } else if (result.ending == FileEnding::Aborted) {
        abortSaid = true;
        // Nothing of the stopped file stays: its folder goes when empty.
        if (!result.folder.empty()) ::rmdir(result.folder.c_str());
      } else if (result.ending != FileEnding::Converted) {
        anyFailed = true;
      }
      if (options.json) std::cout << ResultJson(file, result) << std::endl;
    }
  };
  const int jobs = std::min<int>(options.jobs, static_cast<int>(options.files.size()));
  std::vector<std::thread> workers;
  for (int job = 2; job <= jobs; ++job) workers.emplace_back(work, job);
  work(1);
  for (std::thread& worker : workers) worker.join();
  if (TerminalUserInterface::Interrupted()) {
    if (!abortSaid) std::cerr << texts.Get("msgAborted") << std::endl;
    for (const std::string& folder : *madeFolders) ::rmdir(folder.c_str());
    return kInterruptedStatus;
  }
  return anyFailed ? 1 : 0;
}

}  // namespace clipray
