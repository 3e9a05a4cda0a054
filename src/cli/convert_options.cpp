#include "cli/convert_options.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <utility>
#include <vector>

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

// An option whose value is one of a few words, each standing for a value of `target`; any
// other word is refused naming the choices.
template <typename T>
CLI::Option* AddChoice(CLI::App& app, const std::string& name, T& target,
                       std::vector<std::pair<std::string, T>> choices,
                       const std::string& description) {
  std::string words;
  for (const auto& [word, value] : choices) words += (words.empty() ? "" : "|") + word;
  return app
      .add_option_function<std::string>(
          name,
          [name, &target, choices, words](const std::string& given) {
            for (const auto& [word, value] : choices) {
              if (word == given) {
                target = value;
                return;
              }
            }
            throw CLI::ValidationError(name + " is " + words + ", not " + given);
          },
          description)
      ->type_name(words);
}

}  // namespace

void AddConvertOptions(CLI::App& app, ConvertOptions& options) {
  AddChoice<OutputFormat>(app, "--format", options.format,
                          {{"flv-player", OutputFormat::kFlvPlayer},
                           {"flv", OutputFormat::kFlv},
                           {"swf", OutputFormat::kSwf}},
                          "flv-player (FLV with a player and a test page), flv or swf; default "
                          "flv-player");
  app.add_option("--output-folder", options.outputFolder,
                 "where the results go, made when missing; default: the saved output folder, "
                 "else the current folder")
      ->check(CLI::Validator(
          [](std::string& folder) { return folder.empty() ? "needs a folder" : ""; }, ""))
      ->type_name("DIR");
  app.add_option_function<std::string>(
         "--size",
         [&options](const std::string& size) {
           if (!ParseSize(size, options)) {
             throw CLI::ValidationError("--size is WxH (0 to 9999 each), not " + size);
           }
         },
         "resize to WxH, Wx or xH (the other side follows the aspect ratio); default: the "
         "source size")
      ->type_name("WxH");
  app.add_option("--quality", options.quality,
                 "the picture's quality, 1 to 100, higher is better (larger files); default: "
                 "the saved quality, else 90")
      ->check(CLI::Range(1, 100).description(""))
      ->type_name("N");
  app.add_option("--keyframe", options.keyframeText,
                 "a key frame (a whole picture, where playing can start) every N frames; 0 makes "
                 "every frame a key frame; default 20")
      ->check(CLI::Range(0, 9999).description(""))
      ->type_name("N");
  CLI::Option* noAudio = app.add_flag("--no-audio", options.noAudio, "leave the sound out");
  AddChoice<std::optional<int>>(app, "--audio-quality", options.audioQuality,
                                {{"best", 0}, {"good", 1}, {"poor", 2}},
                                "best, good or poor; default: the inspection's choice")
      ->excludes(noAudio);
  CLI::Option* mono = app.add_flag_callback(
                             "--mono", [&options] { options.stereo = false; }, "one sound channel")
                          ->excludes(noAudio);
  app.add_flag_callback(
         "--stereo", [&options] { options.stereo = true; }, "two sound channels")
      ->excludes(noAudio)
      ->excludes(mono);
  app.add_option("--link", options.link, "the web address that a click on the SWF movie opens")
      ->type_name("URL");
  app.add_option("--skin", options.skin, "the player's look, 0 to 14 (0: plain player)")
      ->check(CLI::Range(0, 14).description(""))
      ->type_name("N");
  CLI::Option* overwrite = app.add_flag_callback(
      "--overwrite", [&options] { options.overwrite = OverwriteAnswer::kYes; },
      "replace earlier results");
  app.add_flag_callback(
         "--no-overwrite", [&options] { options.overwrite = OverwriteAnswer::kNo; },
         "skip a file whose complete result exists (without either, the question is asked)")
      ->excludes(overwrite);
  app.add_option("--jobs", options.jobs, "convert N files at once; default 1")
      ->check(CLI::Range(1, 64).description(""))
      ->type_name("N");
  app.add_option("--lock-timeout", options.lockTimeout,
                 "fail a file (status 75) when another conversion holds its result folder "
                 "for longer than SECONDS; default 0: wait for ever")
      ->check(CLI::Range(0, 86400 * 7).description(""))
      ->type_name("SECONDS");
  app.add_flag("--json", options.json,
               "one JSON object per file on standard output, and a summary object after a batch "
               "of more than one file");
  app.add_flag("-q,--quiet", options.quiet, "show only errors on standard error");
  CLI::Option* keepFolders = app.add_flag(
      "--keep-folders", options.keepFolders,
      "mirror each source's folder under the output folder, so that sources of the same name "
      "in different folders keep their own results");
  app.add_option("--source-root", options.sourceRoot,
                 "the folder that --keep-folders mirrors from; default: the deepest folder the "
                 "sources share")
      ->needs(keepFolders)
      ->type_name("DIR");
  app.add_option("--files-from", options.filesFrom,
                 "read the files to convert from FILE, one a line (- for standard input); "
                 "relative paths are relative to FILE's folder")
      ->type_name("FILE");
  app.add_flag("--null", options.nullSeparated,
               "the --files-from list is separated by NUL bytes, as find -print0 writes");
  app.add_option("--index", options.index,
                 "convert only entry N (from 0) of the files, as a job array's task; with "
                 "--files-from, default: $JOB_COMPLETION_INDEX, else $SLURM_ARRAY_TASK_ID")
      ->check(CLI::NonNegativeNumber.description(""))
      ->type_name("N");
  AddChoice<RuffleMode>(
      app, "--ruffle", options.ruffle,
      {{"public", RuffleMode::kPublic}, {"copy", RuffleMode::kCopy}, {"none", RuffleMode::kNone}},
      "how the test pages load the Ruffle Flash runtime: from its public "
      "address (public, the default), from a copy beside the page (copy), or "
      "not at all (none)");
  app.add_option("files", options.files, "the video files to convert")->type_name("FILE");
  GroupOptions(
      app, {{"Output", {"--format", "--output-folder", "--overwrite", "--no-overwrite", "--link"}},
            {"Picture", {"--size", "--quality", "--keyframe"}},
            {"Sound", {"--no-audio", "--audio-quality", "--mono", "--stereo"}},
            {"Batch",
             {"--files-from", "--null", "--index", "--keep-folders", "--source-root", "--jobs",
              "--lock-timeout", "--json", "--quiet"}},
            {"Pages", {"--skin", "--ruffle"}}});
}

std::optional<std::string> CheckConvertOptions(const ConvertOptions& options) {
  if (options.files.empty() && !options.filesFrom) return "no file to convert";
  if (options.nullSeparated && !options.filesFrom) return "--null needs --files-from";
  return std::nullopt;
}

std::vector<std::string> ParseFileList(std::istream& in, bool nullSeparated,
                                       const std::string& listFolder) {
  std::vector<std::string> files;
  for (std::string entry; std::getline(in, entry, nullSeparated ? '\0' : '\n');) {
    if (!nullSeparated && !entry.empty() && entry.back() == '\r') entry.pop_back();
    if (entry.empty()) continue;
    if (entry.front() != '/' && !listFolder.empty()) entry = listFolder + "/" + entry;
    files.push_back(entry);
  }
  return files;
}

std::variant<std::vector<std::string>, std::string> BatchFiles(const ConvertOptions& options) {
  std::vector<std::string> files = options.files;
  if (options.filesFrom) {
    const std::string& list = *options.filesFrom;
    std::vector<std::string> listed;
    if (list == "-") {
      listed = ParseFileList(std::cin, options.nullSeparated, "");
    } else {
      std::ifstream in(list, std::ios::binary);
      if (!in) return "--files-from " + list + ": cannot be read";
      const std::string folder = std::filesystem::path(list).parent_path().string();
      listed = ParseFileList(in, options.nullSeparated, folder);
      if (in.bad()) return "--files-from " + list + ": cannot be read";
    }
    files.insert(files.end(), listed.begin(), listed.end());
  }
  if (files.empty()) return "no file to convert (the list is empty)";
  if (options.index) {
    if (*options.index >= static_cast<int64_t>(files.size())) {
      return "--index " + std::to_string(*options.index) + " is past the end: there are " +
             std::to_string(files.size()) + " files (0 to " + std::to_string(files.size() - 1) +
             ")";
    }
  }
  return files;
}

std::optional<std::string> TakeJobEngineIndex(
    ConvertOptions& options, const std::function<const char*(const char*)>& environment) {
  if (options.index || !options.filesFrom) return std::nullopt;
  for (const char* name : {"JOB_COMPLETION_INDEX", "SLURM_ARRAY_TASK_ID"}) {
    const char* value = environment(name);
    if (!value || !*value) continue;
    const std::optional<int64_t> index = WholeNumber(value);
    if (!index || *index < 0) {
      return std::string(name) + "=" + value + ": not an entry number for --index";
    }
    options.index = index;
    return std::nullopt;
  }
  return std::nullopt;
}

std::variant<ConvertOptions, std::string> ParseConvertOptions(const Arguments& args) {
  ConvertOptions options;
  auto app = MakeApp("clipray-convert", "");
  AddConvertOptions(*app, options);
  try {
    if (auto problem = ParseQuietly(*app, args, options.files)) return *problem;
  } catch (const CLI::ParseError& error) {
    return ProblemOf(error);
  }
  if (auto problem = CheckConvertOptions(options)) return *problem;
  return options;
}

}  // namespace clipray
