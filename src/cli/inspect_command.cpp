// clipray-convert --inspect FILE... [--json]: the properties memo of each file.
#include <unistd.h>

#include <iostream>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/terminal_ui.h"
#include "i18n/localized_texts.h"
#include "inspect/preview.h"
#include "inspect/source_properties.h"
#include "settings/interface_language.h"

namespace clipray {
namespace {

const char* EndingName(InspectionEnding ending) {
  switch (ending) {
    case InspectionEnding::kNoFileSelected:
      return "no file";
    case InspectionEnding::kSuccess:
      return "success";
    case InspectionEnding::kCouldNotOpen:
      return "could not open";
    case InspectionEnding::kCouldNotPreview:
      return "could not preview";
    case InspectionEnding::kUnknownFormat:
      return "unknown format";
    case InspectionEnding::kOvertaken:
      return "overtaken";
  }
  return "";
}

std::string InspectionJson(const std::string& file, const InspectionResult& result) {
  const SourceState& source = result.source;
  JsonValue json;
  json["file"] = file;
  json["memo"] = result.propertyLines;
  json["ending"] = EndingName(result.ending);
  json["error"] = ErrorNumber(result.errorCode);
  json["route"] = static_cast<int>(source.sourceRoute);
  json["container"] = source.containerName;
  json["codec"] = source.codecName;
  json["width"] = source.videoWidth;
  json["height"] = source.videoHeight;
  json["frames"] = source.frameCount;
  json["frameRate"] = source.frameRate;
  json["wholeFrameRate"] = source.wholeFrameRate;
  json["missingCodec"] = source.missingCodec;
  json["sound"] = result.sound.soundFound;
  json["sampleRate"] = result.sound.sampleRate;
  json["channels"] = result.sound.channelsText;
  return JsonLine(json);
}

}  // namespace

int InspectCommand(const Arguments& args) {
  bool json = false;
  std::vector<std::string> files;
  auto app = MakeApp("clipray-convert --inspect",
                     "Prints what the converter reads of each file: container, codec, size, "
                     "frames and sound. Also: clipray-convert inspect FILE...");
  app->add_flag("--json", json, "one JSON object per file on standard output");
  app->add_option("files", files, "the video files to inspect")->type_name("FILE");
  if (auto status = Parse(*app, args, files, "unknown option for --inspect: ")) return *status;
  if (files.empty()) return UsageError("--inspect needs at least one file");

  TerminalUserInterface::Options options;
  options.showProgress = false;
  options.printPaths = false;
  TerminalUserInterface ui(options);
  TerminalUserInterface::InstallStopHandlers();
  const LocalizedTexts texts = StartInterfaceLanguage().texts;
  InspectionSettings settings(ui, texts);
  // Our own preview file, so that a converter window running beside us keeps its own.
  settings.firstFramePath = DefaultFirstFramePath("inspect-" + std::to_string(::getpid()) + ".png");

  int status = 0;
  for (size_t i = 0; i < files.size() && !TerminalUserInterface::Interrupted(); ++i) {
    const InspectionResult result = InspectSource(files[i], settings);
    // A file cut short by Ctrl+C has no properties to tell.
    if (TerminalUserInterface::Interrupted()) break;
    if (result.ending != InspectionEnding::kSuccess) status = 1;
    if (json) {
      std::cout << InspectionJson(files[i], result) << "\n";
    } else {
      if (i > 0) std::cout << "\n";
      for (const std::string& line : result.propertyLines) std::cout << line << "\n";
    }
    std::cout.flush();
  }
  if (!settings.firstFramePath.empty()) ::unlink(settings.firstFramePath.c_str());
  if (TerminalUserInterface::Interrupted()) {
    std::cerr << texts.Get("msgAborted") << std::endl;
    return TerminalUserInterface::StopStatus();
  }
  return status;
}

}  // namespace clipray
