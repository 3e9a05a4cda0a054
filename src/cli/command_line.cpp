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

std::optional<int> Parse(CLI::App& app, const Arguments& args, const std::string& unknownOption) {
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::CallForVersion& version) {
    std::cout << version.what() << "\n";
    return 0;
  } catch (const CLI::ParseError& error) {
    return UsageError(ProblemOf(error));
  }
  for (const std::string& extra : app.remaining()) {
    if (extra.size() > 1 && extra.front() == '-') return UsageError(unknownOption + extra);
    return UsageError("unexpected argument: " + extra);
  }
  return std::nullopt;
}

}  // namespace clipray
