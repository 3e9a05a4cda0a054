// mmpeg: the console encoder that the converter runs for every description,
// first frame, sound track and encode.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

extern "C" {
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
