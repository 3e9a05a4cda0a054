// mmpeg: the console encoder that the converter runs for every description,
// first frame, sound track and encode.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
}

#include "encoder/command_line.h"
#include "encoder/jobs.h"
#include "encoder/media.h"
#include "encoder/progress.h"

namespace {

constexpr const char* kUsage =
    "usage: mmpeg -i INPUT                                   describe the input\n"
    "       mmpeg [options] -i INPUT [-i SOUND] [options] OUTPUT\n"
    "OUTPUT ending in .flv or .swf: Sorenson H.263 video and MP3 sound; .wav: 16-bit PCM\n"
    "sound; -f rawvideo -vcodec png: PNG pictures.\n"
    "options: -y -an -vn -f FORMAT -vcodec CODEC -ss TIME -vframes N -s WxH -qscale Q\n"
    "         -g FRAMES -ar HZ -ab KBITS -ac CHANNELS\n";

// The longer help of -h and --help, on standard output.
constexpr const char* kHelp =
    "The encoder that the CLIPRAY converter runs for every description, first frame,\n"
    "sound track and encode, over the FFmpeg libraries.\n"
    "\n"
    "Usage: mmpeg -i INPUT\n"
    "  or:  mmpeg [OPTIONS] -i INPUT [-i SOUND] [OPTIONS] OUTPUT\n"
    "\n"
    "OUTPUT ending in .flv or .swf gets Sorenson H.263 video and MP3 sound; .wav gets\n"
    "16-bit PCM sound; with -f rawvideo -vcodec png, PNG pictures.\n"
    "\n"
    "Options:\n"
    "  -i FILE         an input; a second -i gives the sound\n"
    "  -y              overwrite OUTPUT\n"
    "  -an, -vn        no sound, no video\n"
    "  -f FORMAT       output format (flv, swf, wav, rawvideo)\n"
    "  -vcodec CODEC   video codec (flv, png)\n"
    "  -ss TIME        start at TIME seconds\n"
    "  -vframes N      at most N pictures\n"
    "  -s WxH          picture size\n"
    "  -qscale Q       video quantiser, 1 (best) to 31\n"
    "  -g FRAMES       a key frame every FRAMES pictures\n"
    "  -ar HZ          sound sample rate\n"
    "  -ab KBITS       sound bit rate\n"
    "  -ac CHANNELS    sound channels\n"
    "  -h, --help      print this help and exit\n"
    "  -version, --version\n"
    "                  print the version and the FFmpeg libraries' versions and exit\n"
    "\n"
    "Exit status: 0 done, 1 a failure, 255 stopped by a signal.\n";

void PrintVersion() {
  std::printf("mmpeg %s\n", CLIPRAY_VERSION);
  const auto print = [](const char* name, unsigned version) {
    std::printf("%s %u.%u.%u\n", name, version >> 16, (version >> 8) & 0xff, version & 0xff);
  };
  print("libavformat", avformat_version());
  print("libavcodec", avcodec_version());
  print("libavutil", avutil_version());
}

// Exit status of a run stopped by a signal.
constexpr int kStoppedStatus = 255;

}  // namespace

int main(int argc, char** argv) {
  // The libraries' own chatter would bury the one line that matters; each
  // problem is told once, in our words.
  av_log_set_level(AV_LOG_QUIET);
  mmpeg::InstallStopHandlers();
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  const std::string first = argv[1];
  if (argc == 2 && (first == "-h" || first == "--help" || first == "-help")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && (first == "-version" || first == "--version")) {
    PrintVersion();
    return 0;
  }
  const mmpeg::ParsedCommandLine parsed =
      mmpeg::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.job) {
    std::fprintf(stderr, "mmpeg: %s\n", parsed.error.c_str());
    return 1;
  }
  try {
    if (parsed.job->output.empty()) return mmpeg::DescribeInputs(*parsed.job) ? 0 : 1;
    mmpeg::RunJob(*parsed.job);
    return 0;
  } catch (const mmpeg::Stopped& stopped) {
    mmpeg::EndProgressLine();
    std::fprintf(stderr, "%s\n", stopped.what());
    return kStoppedStatus;
  } catch (const std::exception& error) {
    mmpeg::EndProgressLine();
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
