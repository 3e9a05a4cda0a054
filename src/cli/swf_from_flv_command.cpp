// clipray-convert swf-from-flv IN.flv OUT.swf [--link URL] [--no-sound] [--size WxH]: only the
// SWF output step, on an FLV that already exists (which it leaves in place).
#include <charconv>
#include <iostream>
#include <optional>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/terminal_ui.h"
#include "convert/swf_output.h"
#include "i18n/localized_texts.h"
#include "request/conversion_request.h"
#include "settings/interface_language.h"

namespace clipray {
namespace {

// "320x240" as a size of at least 1 x 1 pixel and at most what an SWF frame holds.
std::optional<std::pair<int32_t, int32_t>> ParseSize(const std::string& text) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  int32_t width = 0, height = 0;
  const char* end = text.data() + text.size();
  auto [widthEnd, widthError] = std::from_chars(text.data(), text.data() + x, width);
  auto [heightEnd, heightError] = std::from_chars(text.data() + x + 1, end, height);
  if (widthError != std::errc() || heightError != std::errc() || widthEnd != text.data() + x ||
      heightEnd != end || x == 0 || x + 1 == text.size()) {
    return std::nullopt;
  }
  constexpr int32_t kLargest = 1 << 20;
  if (width < 1 || height < 1 || width > kLargest || height > kLargest) return std::nullopt;
  return std::pair(width, height);
}

}  // namespace

int SwfFromFlvCommand(const Arguments& args) {
  SwfOutputOptions options;
  std::vector<std::string> files;
  bool noSound = false;
  auto app = MakeApp("clipray-convert swf-from-flv",
                     "Builds an SWF movie from an FLV with its sound and, with --link, an "
                     "invisible button that opens the link. The FLV stays as it is.");
  app->add_option("--link", options.linkUrl, "the web address that a click on the movie opens")
      ->type_name("URL");
  app->add_flag("--no-sound", noSound, "leave the FLV's sound out");
  app->add_option_function<std::string>(
         "--size",
         [&options](const std::string& text) {
           auto size = ParseSize(text);
           if (!size) throw CLI::ValidationError("--size needs WxH, such as 320x240: " + text);
           options.width = NormaliseWidth(size->first);
           options.height = NormaliseHeight(size->second);
           // A side of 1 rounds to 0, which would quietly mean the FLV's own size.
           if (options.width < 1 || options.height < 1) {
             throw CLI::ValidationError("--size cannot make a movie of " + text +
                                        " pixels: widths and heights start at 2");
           }
         },
         "the movie's size (widths by 4, heights by 2); default: the FLV's picture size")
      ->type_name("WxH");
  app->add_option("files", files, "IN.flv OUT.swf")
      ->type_name("FILE")
      ->option_text("IN.flv OUT.swf");
  if (auto status = Parse(*app, args, files, "unknown option for swf-from-flv: ")) return *status;
  if (files.size() != 2) return UsageError("swf-from-flv needs IN.flv and OUT.swf");
  options.audioEnabled = !noSound;
  options.flvFile = files[0];
  options.outputFile = files[1];

  TerminalUserInterface::Options uiOptions;
  uiOptions.printPaths = false;
  TerminalUserInterface ui(uiOptions);
  TerminalUserInterface::InstallStopHandlers();
  const LocalizedTexts texts = StartInterfaceLanguage().texts;
  ui.SetStopHint(StopHint(texts));
  options.stopRequested = [&ui] {
    ui.ProcessEvents();
    return ui.StopRequested();
  };
  ui.ShowGauge(true);
  const SwfOutputResult result = BuildSwfFromFlv(options, MovieProgress(ui, texts));
  ui.ShowGauge(false);
  if (result.aborted) {
    std::cerr << texts.Get("msgAborted") << std::endl;
    return kInterruptedStatus;
  }
  if (!result.ok) {
    std::cerr << "clipray-convert: " << result.error << "\n";
    return 1;
  }
  // The movie holds what could be read; where the rest was lost is said.
  if (!result.warning.empty()) std::cerr << "clipray-convert: warning: " << result.warning << "\n";
  return 0;
}

}  // namespace clipray
