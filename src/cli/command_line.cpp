#include "cli/command_line.h"

#include <algorithm>
#include <iostream>

namespace clipray {

int UsageError(const std::string& problem) {
  if (!problem.empty()) std::cerr << "clipray-convert: " << problem << "\n";
  std::cerr << "Try 'clipray-convert --help' for more information.\n";
  return 2;
}

std::string VersionText() { return std::string("clipray-convert ") + CLIPRAY_VERSION; }

std::unique_ptr<CLI::App> MakeApp(const std::string& command, const std::string& description) {
  auto app = std::make_unique<CLI::App>(description, command);
  app->set_version_flag("--version", VersionText(), "Print the program's name and version");
  app->set_help_flag("-h,--help", "Print this help and exit");
  app->allow_extras();
  // As with most programs, an option given twice takes its last value: scripts
  // add their own after a default.
  app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app->get_formatter()->column_width(34);
  return app;
}

std::string ProblemOf(const CLI::ParseError& error) {
  const std::string what = error.what();
  // "--size: 1 required WxH missing" reads better as the old wording.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && what.ends_with(" missing")) {
    return what.substr(0, what.find(':')) + " needs a value";
  }
  return what;
}

std::optional<std::string> ParseQuietly(CLI::App& app, const Arguments& args,
                                        std::vector<std::string>& files,
                                        const std::string& unknownOption) {
  // Everything after "--" is a file, whatever it looks like. CLI11 takes the
  // arguments last first.
  const auto dashes = std::find(args.begin(), args.end(), "--");
  std::vector<std::string> reversed(std::make_reverse_iterator(dashes), args.rend());
  app.parse(reversed);
  for (const std::string& extra : app.remaining()) {
    if (extra.size() > 1 && extra.front() == '-') return unknownOption + extra;
    return "unexpected argument: " + extra;
  }
  if (dashes != args.end()) files.insert(files.end(), dashes + 1, args.end());
  return std::nullopt;
}

std::optional<int> Parse(CLI::App& app, const Arguments& args, std::vector<std::string>& files,
                         const std::string& unknownOption) {
  try {
    if (auto problem = ParseQuietly(app, args, files, unknownOption)) return UsageError(*problem);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::CallForVersion& version) {
    std::cout << version.what() << "\n";
    return 0;
  } catch (const CLI::ParseError& error) {
    return UsageError(ProblemOf(error));
  }
  return std::nullopt;
}

}  // namespace clipray
