// The options of a conversion from the terminal, as typed; what they leave
// open is filled in from the saved settings and the source's properties, by
// the rules the window follows (request_rules/request_rules.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/terminal_ui.h"
#include "request/conversion_request.h"

namespace clipray {

struct ConvertOptions {
  OutputFormat format = OutputFormat::kFlvPlayer;
  std::optional<std::string> outputFolder;
  // --size: 0 for a side left to the source and the aspect-ratio rule.
  std::optional<int32_t> width, height;
  std::optional<int32_t> quality;
  std::string keyframeText = "20";
  bool noAudio = false;
  std::optional<int> audioQuality;  // 0 best, 1 good, 2 poor
  std::optional<bool> stereo;
  std::string link = "http://";
  int skin = 0;
  OverwriteAnswer overwrite = OverwriteAnswer::kAsk;
  int jobs = 1;
  int lockTimeout = 0;  // seconds; 0 waits for ever
  bool json = false;
  bool quiet = false;
  RuffleMode ruffle = RuffleMode::kPublic;
  // Sources' folders mirrored under the output folder, relative to sourceRoot
  // (or to the deepest folder they share).
  bool keepFolders = false;
  std::optional<std::string> sourceRoot;
  // A list of sources, one a line ("-": standard input), or NUL-separated.
  std::optional<std::string> filesFrom;
  bool nullSeparated = false;
  // Only this entry (from 0) of the files and the list's entries.
  std::optional<int64_t> index;
  std::vector<std::string> files;
};

// Declares the conversion's options and files on `app`, to be read into `options`.
void AddConvertOptions(CLI::App& app, ConvertOptions& options);

// The checks that the parser leaves to us: the usage problem, if any.
std::optional<std::string> CheckConvertOptions(const ConvertOptions& options);

// The sources of a --files-from list read from `in`: one a line (empty lines
// left out, a carriage return before the line's end dropped) or, with
// `nullSeparated`, one between NUL bytes. A relative path is taken as relative
// to `listFolder` (empty: as it stands).
std::vector<std::string> ParseFileList(std::istream& in, bool nullSeparated,
                                       const std::string& listFolder);

// The files of the whole batch: those of the command line, then those of the
// list. --index picks one of them only after the whole batch is planned, so
// that the tasks of a job array name results as one run would. The usage
// problem when the list cannot be read, holds nothing, or has no entry of --index.
std::variant<std::vector<std::string>, std::string> BatchFiles(const ConvertOptions& options);

// Without --index, a --files-from batch converts the entry that the job engine
// gives each task: Kubernetes's JOB_COMPLETION_INDEX, else Slurm's
// SLURM_ARRAY_TASK_ID, read with `environment` (unset or empty: not given), so
// that an image's entry point needs no shell. The usage problem when the value
// is not an entry number.
std::optional<std::string> TakeJobEngineIndex(
    ConvertOptions& options, const std::function<const char*(const char*)>& environment);

// The options, or the usage problem to report.
std::variant<ConvertOptions, std::string> ParseConvertOptions(const Arguments& args);

}  // namespace clipray
