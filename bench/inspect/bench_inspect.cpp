// Times `clipray-convert --inspect` on a 60 s 640 x 480 MP4 against what a
// user would otherwise run for the same answers: `ffprobe F` and
// `ffmpeg -ss 1 -i F -frames:v 1 x.png`, measured in the same run.
// Usage: bench_inspect [runs]   (default 5; the median of each side counts)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"

using bench::MedianSeconds;
using bench::Run;

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string programs = CLIPRAY_PROGRAM_DIR;
  if (!std::filesystem::exists(programs + "/mmpeg")) {
    std::fprintf(stderr, "bench_inspect: %s/mmpeg is not built\n", programs.c_str());
    return 1;
  }
  char folderName[] = "/tmp/bench-inspect-XXXXXX";
  if (!::mkdtemp(folderName)) return 1;
  const std::string folder = folderName;
  const std::string clip = folder + "/sample.mp4";
  if (!Run({"ffmpeg", "-y",      "-loglevel", "error",
            "-f",     "lavfi",   "-i",        "testsrc=size=640x480:rate=25:duration=60",
            "-f",     "lavfi",   "-i",        "sine=duration=60:sample_rate=44100",
            "-c:v",   "libx264", "-preset",   "veryfast",
            "-c:a",   "aac",     "-ac",       "2",
            clip})) {
    std::fprintf(stderr, "bench_inspect: cannot make the sample\n");
    return 1;
  }

  bool ok = true;
  const double ours = MedianSeconds(runs, [&] {
    ok = Run({programs + "/clipray-convert", "--inspect", clip}) && ok;
  });
  const double reference = MedianSeconds(runs, [&] {
    ok = Run({"ffprobe", "-loglevel", "error", "-show_format", "-show_streams", clip}) && ok;
    ok = Run({"ffmpeg", "-y", "-loglevel", "error", "-ss", "1", "-i", clip, "-frames:v", "1",
              folder + "/x.png"}) &&
         ok;
  });
  std::filesystem::remove_all(folder);
  std::printf("60 s 640x480 H.264 MP4, median of %d runs\n", runs);
  std::printf("clipray-convert --inspect      %8.1f ms\n", ours * 1000);
  std::printf("ffprobe + ffmpeg -ss 1 (1 png) %8.1f ms\n", reference * 1000);
  std::printf("ratio %.2f (goal: at most 1.5)%s\n", ours / reference,
              ok ? "" : "  [some runs failed]");
  return ok ? 0 : 1;
}
