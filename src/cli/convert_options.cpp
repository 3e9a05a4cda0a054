#include "cli/convert_options.h"

#include <charconv>
#include <cmath>

namespace clipray {
namespace {

// A whole decimal number and nothing else.
std::optional<int64_t> WholeNumber(std::string_view text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
  return value;
}

std::optional<int32_t> InRange(std::string_view text, int64_t low, int64_t high) {
  std::optional<int64_t> value = WholeNumber(text);
  if (!value || *value < low || *value > high) return {};
  return static_cast<int32_t>(*value);
}

// "WxH", "Wx" or "xH"; each side 0..9999 as the window's four-digit fields.
bool ParseSize(const std::string& text, ConvertOptions& options) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  const std::string_view view(text);
  const std::string_view w = view.substr(0, x), h = view.substr(x + 1);
  if (w.empty() && h.empty()) return false;
  std::optional<int32_t> width = w.empty() ? 0 : InRange(w, 0, 9999);
  std::optional<int32_t> height = h.empty() ? 0 : InRange(h, 0, 9999);
  if (!width || !height) return false;
  options.width = width;
  options.height = height;
  return true;
}

}  // namespace

std::variant<ConvertOptions, std::string> ParseConvertOptions(const Arguments& args) {
  ConvertOptions options;
  bool optionsEnded = false;  // after "--" every argument is a file
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Options that stand alone.
    if (arg == "--no-audio") {
      options.noAudio = true;
    } else if (arg == "--mono" || arg == "--stereo") {
      options.stereo = arg == "--stereo";
    } else if (arg == "--overwrite" || arg == "--no-overwrite") {
      options.overwrite = arg == "--overwrite" ? OverwriteAnswer::Yes : OverwriteAnswer::No;
    } else if (arg == "--json") {
      options.json = true;
    } else {
      // Options with a value.
      if (i + 1 >= args.size()) return arg + " needs a value";
      const std::string& value = args[++i];
      if (arg == "--format") {
        if (value == "flv-player") {
          options.format = OutputFormat::FlvPlayer;
        } else if (value == "flv") {
          options.format = OutputFormat::Flv;
        } else if (value == "swf") {
          options.format = OutputFormat::Swf;
        } else {
          return "--format is flv-player, flv or swf, not " + value;
        }
      } else if (arg == "--output-folder") {
        if (value.empty()) return "--output-folder needs a folder";
        options.outputFolder = value;
      } else if (arg == "--size") {
        if (!ParseSize(value, options)) return "--size is WxH (0 to 9999 each), not " + value;
      } else if (arg == "--quality") {
        options.quality = InRange(value, 1, 100);
        if (!options.quality) return "--quality is a number from 1 to 100, not " + value;
      } else if (arg == "--keyframe") {
        if (!InRange(value, 0, 9999)) return "--keyframe is a number from 0 to 9999, not " + value;
        options.keyframeText = value;
      } else if (arg == "--audio-quality") {
        if (value == "best") {
          options.audioQuality = 0;
        } else if (value == "good") {
          options.audioQuality = 1;
        } else if (value == "poor") {
          options.audioQuality = 2;
        } else {
          return "--audio-quality is best, good or poor, not " + value;
        }
      } else if (arg == "--link") {
        options.link = value;
      } else if (arg == "--skin") {
        std::optional<int32_t> skin = InRange(value, 0, 14);
        if (!skin) return "--skin is a number from 0 to 14, not " + value;
        options.skin = *skin;
      } else if (arg == "--jobs") {
        std::optional<int32_t> jobs = InRange(value, 1, 64);
        if (!jobs) return "--jobs is a number from 1 to 64, not " + value;
        options.jobs = *jobs;
      } else if (arg == "--ruffle") {
        std::optional<RuffleMode> ruffle = ParseRuffleMode(value);
        if (!ruffle) return "--ruffle is public, copy or none, not " + value;
        options.ruffle = *ruffle;
      } else {
        return "unknown option: " + arg;
      }
    }
  }
  if (options.noAudio && (options.audioQuality || options.stereo)) {
    return "--no-audio cannot go with --audio-quality, --mono or --stereo";
  }
  if (options.files.empty()) return "no file to convert";
  return options;
}

void ApplySizeRules(const ConvertOptions& options, int32_t sourceWidth, int32_t sourceHeight,
                    int32_t& width, int32_t& height) {
  width = options.width.value_or(0);
  height = options.height.value_or(0);
  // The product in 32 bits first, then divided in floating point, as the
  // window's fields do.
  if (width > 0 && height == 0 && sourceWidth > 0) {
    height = static_cast<int32_t>(
        std::nearbyint(static_cast<double>(width * sourceHeight) / sourceWidth));
  } else if (height > 0 && width == 0 && sourceHeight > 0) {
    width = static_cast<int32_t>(
        std::nearbyint(static_cast<double>(height * sourceWidth) / sourceHeight));
  }
  if (width <= 0) width = sourceWidth;
  if (height <= 0) height = sourceHeight;
}

std::string KeyframeText(const std::string& typed, int32_t frameCount) {
  int64_t k = WholeNumber(typed).value_or(20);
  if (k == 0) k = 1;
  if (frameCount > 0 && k > frameCount) k = frameCount;
  return std::to_string(k);
}

}  // namespace clipray
