// clipray-convert [options] FILE...: each file inspected and converted as the
// window would, several at once with --jobs.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/interface_language.h"
#include "app/settings.h"
#include "cli/commands.h"
#include "cli/convert_options.h"
#include "cli/json_writer.h"
#include "cli/terminal_ui.h"
#include "convert/conversion_driver.h"
#include "convert/process_runner.h"
#include "inspect/preview.h"
#include "inspect/source_properties.h"
#include "platform/special_folders.h"

namespace clipray {
namespace {

const char* EndingName(ConversionOutcome::Ending ending) {
  switch (ending) {
    case ConversionOutcome::Ending::Converted:
      return "converted";
    case ConversionOutcome::Ending::Failed:
      return "failed";
    case ConversionOutcome::Ending::Cancelled:
      return "cancelled";
  }
  return "";
}

std::string CurrentFolder() {
  std::error_code error;
  std::string folder = std::filesystem::current_path(error).string();
  return error ? std::string(".") : folder;
}

// The saved output folder and quality fill what the options leave open. The
// window's fallback for a folder never saved (or gone), the user's videos
// folder, is no place for a batch's results: the current folder is taken instead.
void ApplySavedSettings(ConvertOptions& options) {
  if (options.outputFolder && options.quality) return;
  const RestoredSettings saved = Readini();
  if (!options.quality) options.quality = saved.quality;
  if (!options.outputFolder) {
    options.outputFolder = saved.outputFolderSaved ? saved.outputFolder : CurrentFolder();
  }
}

// The request the window would send for this source with these options.
ConversionRequest MakeRequest(const std::string& file, const ConvertOptions& options,
                              const InspectionResult& inspection, const std::string& windowId) {
  const SourceState& source = inspection.source;
  ConversionRequest request;
  request.sourcePath = file;
  request.route = source.sourceRoute;
  request.codecName = source.missingCodec;
  request.sourceWidth = source.videoWidth;
  request.sourceHeight = source.videoHeight;
  request.frameCount = source.frameCount;
  request.frameRate = source.frameRate;
  request.frameRateRounded = source.wholeFrameRate;
  request.format = options.format;
  int32_t width = 0, height = 0;
  ApplySizeRules(options, source.videoWidth, source.videoHeight, width, height);
  request.widthText = std::to_string(width);
  request.heightText = std::to_string(height);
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
  request.skinImagePath = ProgramFolder() + "/Players/" +
                          (options.skin == 0 ? "player" : "skin" + std::to_string(options.skin)) +
                          ".png";
  request.firstFramePicture = source.firstFramePath;
  request.windowId = windowId;
  return request;
}

struct FileResult {
  ConversionOutcome outcome;
  std::string inspectionProblem;  // the memo's error line when inspection failed
};

FileResult ConvertOne(const std::string& file, const ConvertOptions& options, int job,
                      const LocalizedTexts& texts) {
  TerminalUserInterface::Options uiOptions;
  uiOptions.overwrite = options.overwrite;
  uiOptions.showProgress = options.jobs == 1;
  uiOptions.printPaths = !options.json;
  if (options.files.size() > 1) uiOptions.prefix = file + ": ";
  TerminalUserInterface ui(uiOptions);

  // Temporary and preview names of this job alone.
  const std::string windowId = std::to_string(::getpid()) + "-" + std::to_string(job);
  InspectionSettings settings(ui, texts);
  settings.firstFramePath = DefaultFirstFramePath("convert-" + windowId + ".png");

  FileResult result;
  try {
    const InspectionResult inspection = ReadProperties(file, settings);
    if (inspection.ending != InspectionEnding::Success) {
      result.outcome.ending = ConversionOutcome::Ending::Failed;
      result.inspectionProblem = inspection.memo.empty() ? file : inspection.memo.back();
      ui.ShowMessage(result.inspectionProblem, MessageIcon::Error);
    } else if (!ui.StopRequested()) {
      result.outcome = AVIReCode(MakeRequest(file, options, inspection, windowId), ui, texts);
    }
  } catch (const std::exception& failure) {
    // What the window's last-resort handler does, for this file alone.
    ApplicationEvents1Exception(ui, texts, failure.what());
    result.outcome = ConversionOutcome{};
    result.outcome.ending = ConversionOutcome::Ending::Failed;
    result.outcome.code = 10;
    result.outcome.message = failure.what();
  }
  if (!settings.firstFramePath.empty()) ::unlink(settings.firstFramePath.c_str());
  return result;
}

std::string ResultJson(const std::string& file, const FileResult& result) {
  const ConversionOutcome& outcome = result.outcome;
  JsonObject json;
  json.Add("file", file)
      .Add("ending", EndingName(outcome.ending))
      .Add("code", outcome.code)
      .Add("message", result.inspectionProblem.empty() ? outcome.message : result.inspectionProblem)
      .Add("output", outcome.ending == ConversionOutcome::Ending::Converted
                         ? outcome.paths.outputFile
                         : std::string())
      .Add("folder", outcome.paths.workFolder);
  return json.str();
}

}  // namespace

int ConvertCommand(const Arguments& args) {
  auto parsed = ParseConvertOptions(args);
  if (auto* problem = std::get_if<std::string>(&parsed)) return UsageError(*problem);
  ConvertOptions& options = std::get<ConvertOptions>(parsed);
  ApplySavedSettings(options);

  TerminalUserInterface::InstallStopHandlers();
  const LocalizedTexts texts = StartInterfaceLanguage().texts;
  std::atomic<size_t> next{0};
  std::atomic<bool> anyFailed{false};
  std::mutex printMutex;
  auto work = [&](int job) {
    for (size_t i = next++; i < options.files.size(); i = next++) {
      const std::string& file = options.files[i];
      FileResult result = ConvertOne(file, options, job, texts);
      if (result.outcome.ending != ConversionOutcome::Ending::Converted) anyFailed = true;
      if (options.json) {
        std::lock_guard lock(printMutex);
        std::cout << ResultJson(file, result) << std::endl;
      }
      // Ctrl+C ends the batch, not only the file under way.
      if (result.outcome.code == 3) next = options.files.size();
    }
  };
  const int jobs = std::min<int>(options.jobs, static_cast<int>(options.files.size()));
  std::vector<std::thread> workers;
  for (int job = 2; job <= jobs; ++job) workers.emplace_back(work, job);
  work(1);
  for (std::thread& worker : workers) worker.join();
  return anyFailed ? 1 : 0;
}

}  // namespace clipray
