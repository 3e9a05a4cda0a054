// Times `clipray-convert --format flv` of a 60 s 640 x 480 clip with stereo
// sound against the ffmpeg program doing the same encode (FLV1 at the same
// quantiser and key frame interval, MP3 at 44.1 kHz 128 kbit/s) in one run.
// The converter extracts the sound in a pass of its own first.
// Usage: bench_convert [runs]   (default 3; the median of each side counts)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_support.h"

using bench::MedianSeconds;
using bench::Run;

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string programs = CLIPRAY_PROGRAM_DIR;
  if (!std::filesystem::exists(programs + "/mmpeg")) {
    std::fprintf(stderr, "bench_convert: %s/mmpeg is not built\n", programs.c_str());
    return 1;
  }
  char folderName[] = "/tmp/bench-convert-XXXXXX";
  if (!::mkdtemp(folderName)) return 1;
  const std::string folder = folderName;
  const std::string clip = folder + "/sample.avi";
  if (!Run({"ffmpeg", "-y",    "-loglevel", "error",
            "-f",     "lavfi", "-i",        "testsrc=size=640x480:rate=25:duration=60",
            "-f",     "lavfi", "-i",        "sine=duration=60:sample_rate=44100",
            "-ac",    "2",     "-c:v",      "mpeg4",
            "-q:v",   "3",     "-c:a",      "libmp3lame",
            "-b:a",   "192k",  clip})) {
    std::fprintf(stderr, "bench_convert: cannot make the sample\n");
    return 1;
  }

  bool ok = true;
  const double ours = MedianSeconds(runs, [&] {
    ok =
        Run({programs + "/clipray-convert", "--format", "flv", "--quality", "90", "--audio-quality",
             "best", "--stereo", "--overwrite", "--output-folder", folder, clip}) &&
        ok;
  });
  const double reference = MedianSeconds(runs, [&] {
    ok = Run({"ffmpeg", "-y",    "-loglevel", "error", "-i",  clip,   "-c:v",
              "flv1",   "-q:v",  "6",         "-g",    "20",  "-c:a", "libmp3lame",
              "-ar",    "44100", "-b:a",      "128k",  "-ac", "2",    folder + "/reference.flv"}) &&
         ok;
  });
  std::filesystem::remove_all(folder);
  std::printf("60 s 640x480 MPEG-4 AVI with stereo MP3, median of %d runs\n", runs);
  std::printf("clipray-convert --format flv  %8.2f s\n", ours);
  std::printf("ffmpeg, the same single encode %8.2f s\n", reference);
  std::printf("ratio %.2f (goal: at most 1.3)%s\n", ours / reference,
              ok ? "" : "  [some runs failed]");
  return ok ? 0 : 1;
}
