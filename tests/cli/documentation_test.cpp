// What the programs tell of themselves: every --help fits a terminal of 80
// columns, the bash completion offers every long option of each help and the
// values the help names, the manual pages name every option and render cleanly
// at 80 columns, and the README's terminal examples run as written, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

std::string Completion() {
  return testing::SourceDir() + "/packaging/clipray-convert.bash-completion";
}
std::string Manual(const std::string& program) {
  return testing::SourceDir() + "/packaging/man/" + program + ".1";
}

Strings Lines(const std::string& text) {
  Strings lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Columns a line takes: its characters, not the bytes of their UTF-8.
size_t Columns(const std::string& line) {
  return static_cast<size_t>(std::count_if(line.begin(), line.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The options of a help's option lines ("  -q, --quiet", "  --format A|B|C  what
// it does"), each with the value it takes ("A|B|C"), if any.
struct HelpOption {
  std::string name, value;
};
std::vector<HelpOption> OptionsOf(const std::string& help) {
  std::vector<HelpOption> options;
  for (const std::string& line : Lines(help)) {
    if (!line.starts_with("  -")) continue;
    std::istringstream words(line.substr(2, line.find("  ", 2) - 2));
    for (std::string word; words >> word;) {
      if (word.ends_with(",")) word.pop_back();
      if (word.starts_with("-")) {
        options.push_back({word, ""});
      } else if (!options.empty()) {
        options.back().value = word;
      }
    }
  }
  return options;
}

// The words that bash's completion offers for `words`, the last being the one completed.
std::set<std::string> Completed(const Strings& words) {
  std::string script =
      "source /usr/share/bash-completion/bash_completion && source \"$1\"; "
      "COMP_WORDS=(";
  std::string line;
  for (const std::string& word : words) {
    script += "'" + word + "' ";
    line += (line.empty() ? "" : " ") + word;
  }
  script += "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; COMP_LINE='" + line +
            "'; COMP_POINT=${#COMP_LINE}; _clipray_convert; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const testing::ProcessResult run =
      testing::RunProgram({"bash", "-c", script, "bash", Completion()});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::set<std::string> offered;
  for (const std::string& word : Lines(run.output)) {
    if (!word.empty()) offered.insert(word);
  }
  return offered;
}

// True when `text` holds `option` as a word of its own (not as part of a longer option).
bool Names(const std::string& text, const std::string& option) {
  const auto partOfName = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
  };
  for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
    const size_t end = at + option.size();
    if ((at == 0 || !partOfName(text[at - 1])) && (end == text.size() || !partOfName(text[end]))) {
      return true;
    }
  }
  return false;
}

struct Command {
  Strings words;  // after clipray-convert
  std::set<std::string> alsoOffered;
};
const Command kCommands[] = {
    {{}, {"--inspect", "--preview"}},
    {{"swf-from-flv"}, {}},
    {{"--inspect"}, {}},
    {{"--preview"}, {}},
};

std::string HelpOf(const Strings& argv) {
  const testing::ProcessResult run = testing::RunProgram(argv);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return run.output;
}

std::string ConvertHelp(const Strings& words) {
  Strings argv{testing::ProgramDir() + "/clipray-convert"};
  argv.insert(argv.end(), words.begin(), words.end());
  argv.push_back("--help");
  return HelpOf(argv);
}

// Every program's help, by its command line.
std::vector<std::pair<std::string, std::string>> EveryHelp() {
  std::vector<std::pair<std::string, std::string>> helps;
  for (const Command& command : kCommands) {
    std::string name = "clipray-convert";
    for (const std::string& word : command.words) name += " " + word;
    helps.emplace_back(name, ConvertHelp(command.words));
  }
  helps.emplace_back("mmpeg", HelpOf({testing::ProgramDir() + "/mmpeg", "--help"}));
  const std::string window = testing::ProgramDir() + "/clipray";
  if (testing::Exists(window)) {
    helps.emplace_back("clipray", HelpOf({"env", "-u", "DISPLAY", window, "--help"}));
  }
  return helps;
}

TEST(DocumentationTest, EveryHelpFitsEightyColumnsInGroups) {
  for (const auto& [program, help] : EveryHelp()) {
    SCOPED_TRACE(program);
    EXPECT_GT(OptionsOf(help).size(), 1u) << help;
    for (const std::string& line : Lines(help)) {
      EXPECT_LE(Columns(line), 80u) << line;
    }
    EXPECT_EQ(help.find("Excludes"), std::string::npos) << help;
  }
  const std::string convert = ConvertHelp({});
  size_t at = 0;
  for (const char* heading :
       {"\nOutput:\n", "\nPicture:\n", "\nSound:\n", "\nBatch:\n", "\nPages:\n", "\nGeneral:\n"}) {
    const size_t found = convert.find(heading);
    EXPECT_NE(found, std::string::npos) << heading << convert;
    EXPECT_GT(found, at) << heading << " out of order";
    at = found;
  }
  // No option is left outside the groups.
  EXPECT_EQ(convert.find("\nOptions:\n"), std::string::npos) << convert;
  EXPECT_NE(convert.find("higher is better"), std::string::npos) << convert;
  EXPECT_NE(convert.find("0 makes every frame a key frame"), std::string::npos) << convert;
}

TEST(DocumentationTest, TheCompletionOffersWhatTheHelpNames) {
  if (!fs::exists("/usr/share/bash-completion/bash_completion")) {
    GTEST_SKIP() << "bash-completion is missing";
  }
  for (const Command& command : kCommands) {
    SCOPED_TRACE(::testing::PrintToString(command.words));
    const std::vector<HelpOption> options = OptionsOf(ConvertHelp(command.words));
    std::set<std::string> named = command.alsoOffered;
    for (const HelpOption& option : options) {
      if (option.name.starts_with("--")) named.insert(option.name);
    }
    Strings words{"clipray-convert"};
    words.insert(words.end(), command.words.begin(), command.words.end());
    words.push_back("--");
    EXPECT_EQ(Completed(words), named);
    // An option whose values the help lists ("public|copy|none") completes to them.
    for (const HelpOption& option : options) {
      if (option.value.find('|') == std::string::npos) continue;
      std::set<std::string> values;
      std::istringstream in(option.value);
      for (std::string value; std::getline(in, value, '|');) values.insert(value);
      words.back() = option.name;
      words.push_back("");
      EXPECT_EQ(Completed(words), values) << option.name;
      words.pop_back();
    }
  }
}

TEST(DocumentationTest, TheManualPagesNameEveryOptionAndRenderCleanly) {
  std::map<std::string, std::string> pages;
  for (const auto& [program, help] : EveryHelp()) {
    const std::string page = program.substr(0, program.find(' '));
    if (!pages.contains(page)) {
      pages[page] = testing::ReadFile(Manual(page));
      ASSERT_FALSE(pages[page].empty()) << Manual(page);
    }
    // In the page's source, "\-" is a hyphen.
    std::string source = pages[page];
    for (size_t at = source.find("\\-"); at != std::string::npos; at = source.find("\\-", at)) {
      source.erase(at, 1);
    }
    for (const HelpOption& option : OptionsOf(help)) {
      EXPECT_TRUE(Names(source, option.name))
          << program << ": " << option.name << " is not in " << Manual(page);
    }
  }
  for (const auto& [page, source] : pages) {
    SCOPED_TRACE(page);
    for (const char* section :
         {"\n.SH NAME\n", "\n.SH SYNOPSIS\n", "\n.SH DESCRIPTION\n", "\n.SH OPTIONS\n",
          "\n.SH \"EXIT STATUS\"\n", "\n.SH FILES\n", "\n.SH EXAMPLES\n", "\n.SH \"SEE ALSO\"\n"}) {
      EXPECT_NE(source.find(section), std::string::npos) << section;
    }
    const testing::ProcessResult warnings =
        testing::RunProgram({"groff", "-man", "-ww", "-z", "-Tutf8", Manual(page)});
    EXPECT_EQ(warnings.output, "");
    const testing::ProcessResult shown =
        testing::RunProgram({"env", "MANWIDTH=80", "man", "-l", Manual(page)});
    EXPECT_EQ(shown.exitCode, 0) << shown.output;
    for (const std::string& line : Lines(shown.output)) EXPECT_LE(Columns(line), 80u) << line;
  }
}

// The README's example lines for the terminal, in order.
Strings ReadmeExamples() {
  const std::string readme = testing::ReadFile(testing::SourceDir() + "/README.md");
  Strings examples;
  bool inBlock = false;
  for (const std::string& line : Lines(readme.substr(readme.find("## From a terminal")))) {
    if (line.starts_with("    ")) {
      inBlock = true;
      examples.push_back(line.substr(4));
    } else if (inBlock) {
      break;
    }
  }
  return examples;
}

TEST(DocumentationTest, TheReadmeExamplesRunAsWrittenInOrder) {
  if (!testing::Exists(testing::ProgramDir() + "/mmpeg")) GTEST_SKIP() << "mmpeg is not built";
  testing::TempDir home, work, tools;
  // The browser that --preview opens: one that notes the address.
  testing::WriteFile(tools / "xdg-open", "#!/bin/sh\necho \"$1\" > '" + tools / "opened" + "'\n");
  fs::permissions(tools / "xdg-open", fs::perms::owner_all);
  const Strings examples = ReadmeExamples();
  ASSERT_GE(examples.size(), 5u);
  for (const std::string& example : examples) {
    SCOPED_TRACE(example);
    const bool serves = example.find("--preview") != std::string::npos;
    // The preview serves until Ctrl+C: it gets one after a few seconds.
    const std::string run =
        (serves ? "timeout --preserve-status -s INT 5 " : "") + std::string("bash -c \"$0\"");
    const testing::ProcessResult result = testing::RunProgram(
        {"env", "HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path() + "/config",
         "PATH=" + testing::ProgramDir() + ":" + tools.path() + ":/usr/bin:/bin", "LC_ALL=C.UTF-8",
         "sh", "-c", "cd \"$1\" && " + run, example, work.path()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    if (serves) {
      EXPECT_NE(result.output.find("http://127.0.0.1:"), std::string::npos) << result.output;
      EXPECT_EQ(testing::ReadFile(tools / "opened").rfind("http://127.0.0.1:", 0), 0u);
    }
  }
  // What the examples promise: the folders, the page, the skipped result in JSON.
  for (const char* made : {"Flash/clip_avi_FLV_player/clip.html", "Flash/clip_avi_SWF/clip.swf",
                           "Flash/clip_avi_FLV/clip.flv"}) {
    EXPECT_TRUE(fs::is_regular_file(home / made)) << made;
  }
  EXPECT_TRUE(fs::is_regular_file(work / "movie.swf"));
  const std::string results = testing::ReadFile(work / "results.jsonl");
  EXPECT_NE(results.find("\"ending\":\"skipped\""), std::string::npos) << results;
}

}  // namespace
}  // namespace clipray
