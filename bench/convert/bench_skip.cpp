// Times 20 skips with --no-overwrite against 20 conversions of the same files
// in one run: each file by a clipray-convert of its own, as a job array runs
// them, and the 20 files as one batch. A skip is decided from the names, so
// it should cost a small part of a conversion.
// Usage: bench_skip [runs]   (default 3; the median of each side counts)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"

using bench::MedianSeconds;
using bench::Run;

namespace {

constexpr int kFiles = 20;

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string programs = CLIPRAY_PROGRAM_DIR;
  if (!std::filesystem::exists(programs + "/mmpeg")) {
    std::fprintf(stderr, "bench_skip: %s/mmpeg is not built\n", programs.c_str());
    return 1;
  }
  char folderName[] = "/tmp/bench-skip-XXXXXX";
  if (!::mkdtemp(folderName)) return 1;
  const std::string folder = folderName;
  const std::string first = folder + "/clip00.avi";
  if (!Run({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
            "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
            "sine=duration=2:sample_rate=44100", "-ac", "2", "-c:v", "mpeg4", "-c:a", "pcm_s16le",
            first})) {
    std::fprintf(stderr, "bench_skip: cannot make the sample\n");
    return 1;
  }
  std::vector<std::string> clips{first};
  for (int i = 1; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/clip%02d.avi", i);
    std::filesystem::copy_file(first, folder + name);
    clips.push_back(folder + name);
  }
  const std::string out = folder + "/out";
  auto convert = [&](const std::vector<std::string>& files, const char* answer) {
    std::vector<std::string> args{programs + "/clipray-convert", answer, "--output-folder", out};
    args.insert(args.end(), files.begin(), files.end());
    return Run(args);
  };

  bool ok = true;
  const double conversions = MedianSeconds(runs, [&] {
    for (const std::string& clip : clips) ok = convert({clip}, "--overwrite") && ok;
  });
  const double skips = MedianSeconds(runs, [&] {
    for (const std::string& clip : clips) ok = convert({clip}, "--no-overwrite") && ok;
  });
  const double batchConversions =
      MedianSeconds(runs, [&] { ok = convert(clips, "--overwrite") && ok; });
  const double batchSkips =
      MedianSeconds(runs, [&] { ok = convert(clips, "--no-overwrite") && ok; });
  std::filesystem::remove_all(folder);
  std::printf(
      "%d files of 2 s 320x240 MPEG-4 AVI with stereo sound, player output, median of %d runs\n",
      kFiles, runs);
  std::printf("a process a file:  %d conversions %7.2f s, %d skips %6.3f s, ratio %.4f\n", kFiles,
              conversions, kFiles, skips, skips / conversions);
  std::printf("one batch:         %d conversions %7.2f s, %d skips %6.3f s, ratio %.4f\n", kFiles,
              batchConversions, kFiles, batchSkips, batchSkips / batchConversions);
  std::printf("goal: ratio below 0.05%s\n", ok ? "" : "  [some runs failed]");
  return ok ? 0 : 1;
}
