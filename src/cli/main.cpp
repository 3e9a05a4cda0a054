// clipray-convert: the converter's conversions from a terminal.
#include <iostream>

#include "cli/commands.h"

namespace clipray {

int UsageError(const std::string& problem) {
  if (!problem.empty()) std::cerr << "clipray-convert: " << problem << "\n";
  std::cerr <<
      R"(usage:
  clipray-convert [options] FILE...          convert each FILE
  clipray-convert --inspect FILE...          print the properties of each FILE
  clipray-convert --preview FOLDER [--no-open]  play FOLDER's test page in the browser
  clipray-convert swf-from-flv IN.flv OUT.swf [--link URL] [--no-sound] [--size WxH]
options:
  --format flv-player|flv|swf   output format (default flv-player)
  --output-folder DIR           default: the saved output folder, else the current folder
  --size WxH                    resize; default: the source size
  --quality 1..100              default: the saved quality, else 90
  --keyframe N                  default 20
  --no-audio | --audio-quality best|good|poor | --mono | --stereo
  --link URL                    link of the SWF output
  --skin N                      player look 0..14 (0: plain player)
  --overwrite | --no-overwrite  answer to the overwrite question
  --jobs N                      convert N files at once (default 1)
  --json                        one JSON object per file on standard output
  --ruffle public|copy|none     how the test pages load the Ruffle Flash runtime:
                                from its public address (default), from a copy
                                beside the page, or not at all
)";
  return 2;
}

}  // namespace clipray

int main(int argc, char** argv) {
  clipray::Arguments args(argv + 1, argv + argc);
  if (args.empty()) return clipray::UsageError("");
  if (args[0] == "swf-from-flv") return clipray::SwfFromFlvCommand({args.begin() + 1, args.end()});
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
