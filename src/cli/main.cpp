// clipray-convert: the converter's conversions from a terminal.
#include <clocale>
#include <csignal>

#include "cli/commands.h"

int main(int argc, char** argv) {
  // A peer that goes away (a browser dropping a preview download) is an error
  // on that write only, never the end of the program.
  std::signal(SIGPIPE, SIG_IGN);
  // Dates in folder names follow the user's locale as in the window; numbers
  // on the encoder's command lines keep the decimal point.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  clipray::Arguments args(argv + 1, argv + argc);
  if (args.empty()) return clipray::UsageError("no file to convert");
  // The other commands: a first word, or (as before) --inspect or --preview
  // anywhere before "--".
  const std::string& first = args[0];
  if (first == "swf-from-flv") return clipray::SwfFromFlvCommand({args.begin() + 1, args.end()});
  if (first == "inspect") return clipray::InspectCommand({args.begin() + 1, args.end()});
  if (first == "preview") return clipray::PreviewCommand({args.begin() + 1, args.end()});
  for (auto arg = args.begin(); arg != args.end() && *arg != "--"; ++arg) {
    if (*arg == "--preview") {
      args.erase(arg);
      return clipray::PreviewCommand(args);
    }
    if (*arg != "--inspect") continue;
    args.erase(arg);
    return clipray::InspectCommand(args);
  }
  return clipray::ConvertCommand(args);
}
