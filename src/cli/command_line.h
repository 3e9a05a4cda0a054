// The command lines of clipray-convert, parsed with CLI11: --help and -h print
// the usage on standard output, --version the program's name and version, both
// ending with 0; a usage error prints its problem on standard error and ends
// with 2. --option=value works beside --option value.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"

namespace clipray {

// "clipray-convert 1.5".
std::string VersionText();

// A parser for `command` ("clipray-convert", "clipray-convert swf-from-flv", ...)
// with --help, -h and --version. Unknown options are left for Parse to name.
std::unique_ptr<CLI::App> MakeApp(const std::string& command, const std::string& description);

// The help's group of --help and --version, shown last.
inline constexpr const char* kGeneralGroup = "General";

// A group of options in the help: its heading and its options' long names.
using HelpGroup = std::pair<std::string, std::vector<std::string>>;

// Puts each named option of `app` in its group; the help shows the groups in
// the order given. An option not named stays in the group it had.
void GroupOptions(CLI::App& app, const std::vector<HelpGroup>& groups);

// Parses `args` with `app`; the arguments after "--" are appended to `files`
// as they stand. Empty when the command goes on; otherwise the exit status: 0
// after help or version, 2 after a usage error, which names an unknown option
// as `unknownOption` followed by the option.
std::optional<int> Parse(CLI::App& app, const Arguments& args, std::vector<std::string>& files,
                         const std::string& unknownOption = "unknown option: ");

// `args` parsed by `app` as Parse does, but with the problem returned instead
// of printed; help and version count as problems here.
std::optional<std::string> ParseQuietly(CLI::App& app, const Arguments& args,
                                        std::vector<std::string>& files,
                                        const std::string& unknownOption = "unknown option: ");

// The problem of a parse error as the commands say it.
std::string ProblemOf(const CLI::ParseError& error);

}  // namespace clipray
