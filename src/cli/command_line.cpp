#include "cli/command_line.h"

#include <algorithm>
#include <iostream>
#include <sstream>

namespace clipray {
namespace {

// Help lines end by this column, as in a terminal of 80.
constexpr size_t kHelpWidth = 80;
// Where the options' descriptions start; a longer name puts its description
// on the next line.
constexpr size_t kDescriptionColumn = 26;

// `text` in lines of at most kHelpWidth columns, the first starting at column
// `first` (what is already on the line), the others indented to `indent`.
std::string Wrap(const std::string& text, size_t first, size_t indent) {
  std::string out;
  size_t column = first;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    const bool lineStart = column == first && out.empty();
    if (!lineStart && column + 1 + word.size() > kHelpWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (!lineStart) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  return out;
}

// The help as a terminal shows it: within 80 columns, the options in their
// groups with their descriptions wrapped in a column of their own, the value
// they take after them (CLI11's notes on which options exclude which left out:
// the descriptions say it), and the group of --help and --version last.
class HelpFormatter : public CLI::Formatter {
 public:
  explicit HelpFormatter(std::vector<std::string> groupOrder)
      : groupOrder_(std::move(groupOrder)) {}

  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, positional);
    for (size_t comma = name.find(','); comma != std::string::npos;
         comma = name.find(',', comma + 2)) {
      name.insert(comma + 1, " ");
    }
    return name;
  }

  std::string make_option_opts(const CLI::Option* option) const override {
    if (option->get_type_size() == 0 || option->get_type_name().empty()) return "";
    return " " + option->get_type_name();
  }

  std::string make_option(const CLI::Option* option, bool positional) const override {
    std::string line = "  " + make_option_name(option, positional) + make_option_opts(option);
    const std::string description = make_option_desc(option);
    if (description.empty()) return line + "\n";
    if (line.size() + 2 > kDescriptionColumn) {
      line += "\n";
      line += std::string(kDescriptionColumn, ' ');
    } else {
      line.resize(kDescriptionColumn, ' ');
    }
    return line + Wrap(description, kDescriptionColumn, kDescriptionColumn) + "\n";
  }

  std::string make_description(const CLI::App* app) const override {
    const std::string description = app->get_description();
    return description.empty() ? "" : Wrap(description, 0, 0) + "\n\n";
  }

  // FILE... for a list; an option's own text ("IN.flv OUT.swf") as it stands.
  std::string make_option_usage(const CLI::Option* option) const override {
    if (!option->get_option_text().empty()) return option->get_option_text();
    return option->get_type_name() + (option->get_expected_max() > 1 ? "..." : "");
  }

  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const override {
    std::vector<std::string> groups = app->get_groups();
    std::stable_sort(groups.begin(), groups.end(),
                     [this](const auto& a, const auto& b) { return Rank(a) < Rank(b); });
    std::string out = make_description(app) + make_usage(app, name);
    for (const std::string& group : groups) {
      const std::vector<const CLI::Option*> options =
          app->get_options([&group](const CLI::Option* option) {
            return option->get_group() == group && option->nonpositional();
          });
      if (!options.empty()) out += make_group(group, false, options);
    }
    const std::string footer = make_footer(app);
    return footer.empty() ? out : out + "\n" + footer;
  }

 private:
  // The groups named in order first, then the others as they came, then --help's.
  size_t Rank(const std::string& group) const {
    if (group == kGeneralGroup) return groupOrder_.size() + 1;
    const auto named = std::find(groupOrder_.begin(), groupOrder_.end(), group);
    return static_cast<size_t>(named - groupOrder_.begin());
  }

  std::vector<std::string> groupOrder_;
};

}  // namespace

int UsageError(const std::string& problem) {
  if (!problem.empty()) std::cerr << "clipray-convert: " << problem << "\n";
  std::cerr << "Try 'clipray-convert --help' for more information.\n";
  return 2;
}

std::string VersionText() { return std::string("clipray-convert ") + CLIPRAY_VERSION; }

std::unique_ptr<CLI::App> MakeApp(const std::string& command, const std::string& description) {
  auto app = std::make_unique<CLI::App>(description, command);
  app->set_version_flag("--version", VersionText(), "print the program's name and version")
      ->group(kGeneralGroup);
  app->set_help_flag("-h,--help", "print this help and exit")->group(kGeneralGroup);
  app->allow_extras();
  // As with most programs, an option given twice takes its last value: scripts
  // add their own after a default.
  app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app->formatter(std::make_shared<HelpFormatter>(std::vector<std::string>{}));
  return app;
}

void GroupOptions(CLI::App& app, const std::vector<HelpGroup>& groups) {
  std::vector<std::string> order;
  for (const auto& [group, names] : groups) {
    order.push_back(group);
    for (const std::string& name : names) app.get_option(name)->group(group);
  }
  app.formatter(std::make_shared<HelpFormatter>(order));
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
