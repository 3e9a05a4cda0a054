/*
 * Turns the encoder's argument list into a Job, or into an error text. ParseCommandLine walks the
 * arguments once. Bare words become the output, switches are set, and each valued option takes the
 * next argument and checks it. -f, -vcodec and -vn are gathered in Raw and resolved by ResolveKind
 * only after the loop, because the format may come from the output's extension. The first error
 * ends parsing, and the result then carries no job.
 */
#include "encoder/command_line.h"

#include <algorithm>
#include <charconv>

extern "C" {
#include <libavutil/parseutils.h>
}

namespace mmpeg {
namespace {

template <typename Number>
std::optional<Number> ParseNumber(const std::string& text) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars must consume the whole text and takes no leading space or plus sign, so "", "12x",
  // " 5" and "+5" all give nothing.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 // A-Z only: the same in every locale.
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return text;
}

std::string Extension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder. Example: "/a.b/clip" gives "", and
  // "/x/Clip.FLV" gives "flv".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot + 1));
}

// Holds the options whose meaning depends on the output kind, which is known only once the output
// name is.
struct Raw {
  std::string format, videoCodec;
  bool noVideo = false;
};

// Picks what is written from -f, -vcodec and the output's ending.
std::string ResolveKind(const Raw& raw, Job& job) {
  // An explicit -f wins over the file's extension.
  const std::string format = raw.format.empty() ? Extension(job.output) : raw.format;
  std::string videoCodec = raw.videoCodec;
  if (format == "flv" || format == "swf") {
    job.kind = format == "flv" ? OutputKind::kFlv : OutputKind::kSwf;
    if (videoCodec.empty()) videoCodec = "flv";
  } else if (format == "wav") {
    job.kind = OutputKind::kWav;
    if (job.noSound) return "WAV output needs sound, but -an was given";
    if (!videoCodec.empty()) return "WAV output takes no video codec";
    return "";
  } else if (format == "rawvideo" || (raw.format.empty() && format == "png")) {
    job.kind = OutputKind::kPicture;
    if (videoCodec.empty() && format == "png") videoCodec = "png";
    if (videoCodec != "png") return "raw video output is written with -vcodec png only";
    if (raw.noVideo) return "picture output needs video, but -vn was given";
    return "";
  } else if (!raw.format.empty()) {
    return "Unknown or unsupported output format '" + raw.format + "'";
  } else {
    return "Cannot tell the output format from '" + job.output +
           "': name it .flv, .swf, .wav or .png, or give -f";
  }
  // Only FLV and SWF reach this point, and both take the "flv" video codec only.
  if (videoCodec != "flv") return "Video codec '" + videoCodec + "' cannot be used here";
  if (raw.noVideo) return "FLV and SWF output need video, but -vn was given";
  return "";
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  Job job;
  Raw raw;
  // Returns a copy of `parsed` that holds the error text and no job.
  auto fail = [&parsed](std::string text) {
    parsed.error = std::move(text);
    return parsed;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument and a lone "-" are taken as file names, not options.
    if (arg.empty() || arg[0] != '-' || arg == "-") {
      if (!job.output.empty()) {
        return fail("More than one output file: '" + job.output + "' and '" + arg + "'");
      }
      job.output = arg;
      continue;
    }
    // Every option must come before the output file.
    if (!job.output.empty()) return fail("Option '" + arg + "' stands after the output file");
    if (arg == "-y") {
      job.overwrite = true;
      continue;
    }
    if (arg == "-an") {
      job.noSound = true;
      continue;
    }
    if (arg == "-vn") {
      raw.noVideo = true;
      continue;
    }
    constexpr const char* kValued[] = {"-i",      "-f", "-vcodec", "-ss", "-vframes", "-s",
                                       "-qscale", "-g", "-ar",     "-ab", "-ac"};
    if (std::find(std::begin(kValued), std::end(kValued), arg) == std::end(kValued)) {
      return fail("Unrecognized option '" + arg + "'");
    }
    // A valued option given as the last argument has no value.
    if (i + 1 >= args.size()) return fail("Missing argument for option '" + arg + "'");
    const std::string& value = args[++i];
    const std::string invalid = "Invalid value '" + value + "' for option '" + arg + "'";
    if (arg == "-i") {
      // A third -i is refused.
      if (job.inputs.size() == 2) return fail("At most two input files are taken");
      if (value.empty()) return fail("Empty input file name");
      job.inputs.push_back(value);
    } else if (arg == "-f") {
      raw.format = value;
    } else if (arg == "-vcodec") {
      raw.videoCodec = value;
    } else if (arg == "-ss") {
      int64_t microseconds = 0;
      // The final 1 makes av_parse_time read a duration, such as "90" or "1:30". Negative
      // durations are refused.
      if (av_parse_time(&microseconds, value.c_str(), 1) < 0 || microseconds < 0) {
        return fail(invalid);
      }
      job.startMicroseconds = microseconds;
    } else if (arg == "-vframes") {
      const auto frames = ParseNumber<int64_t>(value);
      if (!frames || *frames < 0) return fail(invalid);
      job.videoFrames = frames;
    } else if (arg == "-s") {
      int width = 0, height = 0;
      // The value may be "WxH" or a size name that the library knows. A side above kMaxPictureSide
      // is refused.
      if (av_parse_video_size(&width, &height, value.c_str()) < 0 || width > kMaxPictureSide ||
          height > kMaxPictureSide) {
        return fail(invalid);
      }
      job.width = width;
      job.height = height;
    } else if (arg == "-qscale") {
      const auto qscale = ParseNumber<double>(value);
      // The negated test also refuses NaN and infinity, which from_chars can parse.
      if (!qscale || !(*qscale > 0 && *qscale <= 255)) return fail(invalid);
      job.qscale = qscale;
    } else if (arg == "-g") {
      const auto interval = ParseNumber<int>(value);
      if (!interval || *interval < 0) return fail(invalid);
      job.keyFrameInterval = interval;
    } else if (arg == "-ar") {
      const auto rate = ParseNumber<int>(value);
      if (!rate || *rate <= 0) return fail(invalid);
      job.sampleRate = rate;
    } else if (arg == "-ab") {
      // The legacy unit is kbit/s ("128"); a "k" may follow, and a value of
      // 1000 or more is taken as bit/s, as later versions read it.
      const bool kilo = !value.empty() && (value.back() == 'k' || value.back() == 'K');
      const auto number = ParseNumber<int64_t>(kilo ? value.substr(0, value.size() - 1) : value);
      if (!number || *number <= 0 || *number > 100000000) return fail(invalid);
      // Example: "128" and "128k" both give 128000 bit/s, "64000" stays 64000, and "1000k" gives
      // 1000000. The upper bound is checked before the multiplication, so the product stays within
      // int64.
      job.soundBitRate = kilo || *number < 1000 ? *number * 1000 : *number;
    } else if (arg == "-ac") {
      const auto channels = ParseNumber<int>(value);
      if (!channels || *channels <= 0 || *channels > 64) return fail(invalid);
      job.channels = channels;
    }
  }
  // At least one input is required, even when there is no output.
  if (job.inputs.empty()) return fail("No input file: name one with -i");
  // With no output the inputs are only described, so format options are never checked.
  if (!job.output.empty()) {
    const std::string error = ResolveKind(raw, job);
    if (!error.empty()) return fail(error);
    // Skipping into a movie or a sound track would need the sound and the
    // video cut alike; only a picture is ever taken from later on.
    if (job.startMicroseconds > 0 && job.kind != OutputKind::kPicture) {
      return fail("-ss is taken for picture output only");
    }
  }
  parsed.job = std::move(job);
  return parsed;
}

}  // namespace mmpeg
