// clipray-convert swf-from-flv IN.flv OUT.swf [--link URL] [--no-sound] [--size WxH]: only the
// SWF output step, on an FLV that already exists (which it leaves in place).
#include <charconv>
#include <iostream>
#include <optional>

#include "app/interface_language.h"
#include "cli/commands.h"
#include "cli/terminal_ui.h"
#include "convert/conversion_request.h"
#include "convert/swf_output.h"
#include "i18n/localized_texts.h"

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
  bool optionsEnded = false;  // after "--" every argument is a file
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded) {
      files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--no-sound") {
      options.audioEnabled = false;
    } else if (arg == "--link" || arg == "--size") {
      if (i + 1 == args.size()) return UsageError(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--link") {
        options.linkUrl = value;
        continue;
      }
      auto size = ParseSize(value);
      if (!size) return UsageError("--size needs WxH, such as 320x240: " + value);
      options.width = NormaliseWidth(size->first);
      options.height = NormaliseHeight(size->second);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option for swf-from-flv: " + arg);
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) return UsageError("swf-from-flv needs IN.flv and OUT.swf");
  options.flvFile = files[0];
  options.outputFile = files[1];

  TerminalUserInterface::Options uiOptions;
  uiOptions.printPaths = false;
  TerminalUserInterface ui(uiOptions);
  const LocalizedTexts texts = StartInterfaceLanguage().texts;
  ui.ShowGauge(true);
  const SwfOutputResult result = BuildSwfFromFlv(options, MovieProgress(ui, texts));
  ui.ShowGauge(false);
  if (!result.ok) {
    std::cerr << "clipray-convert: " << result.error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace clipray
