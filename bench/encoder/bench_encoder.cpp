// Times mmpeg's encode of the worked example (320 x 240, Q 6, key frames every
// 20, 44.1 kHz 128 kbit/s stereo MP3) of a 60 s 640 x 480 MPEG-4 AVI against
// the ffmpeg program doing the same single encode with its modern options,
// the two taking turns in the same run. Reports the median wall time of each,
// their ratio and each one's peak memory.
// Usage: bench_encoder [runs]   (default 5)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"

using bench::Measure;
using bench::Median;
using Run = bench::Measured;

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string mmpeg = std::string(CLIPRAY_PROGRAM_DIR) + "/mmpeg";
  if (!std::filesystem::exists(mmpeg)) {
    std::fprintf(stderr, "bench_encoder: %s is not built\n", mmpeg.c_str());
    return 1;
  }
  char pattern[] = "/tmp/bench-encoder-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  const std::string source = folder + "/source.avi", wav = folder + "/sound.wav";
  const bool made = bench::MakeSource(source, 4, {"pcm_s16le"});
  const Run extracted = Measure({mmpeg, "-i", source, "-vn", wav});
  if (!made || !extracted.ok) {
    std::fprintf(stderr, "bench_encoder: could not make the sample\n");
    std::filesystem::remove_all(folder);
    return 1;
  }

  const std::vector<std::string> ours{
      mmpeg, "-qscale", "6",     "-i",  source, "-g",  "20", "-s", "320x240",           "-i",
      wav,   "-ar",     "44100", "-ab", "128",  "-ac", "2",  "-y", folder + "/ours.flv"};
  const std::vector<std::string> theirs{
      "ffmpeg", "-y",    "-nostdin", "-i",   source, "-i",   wav,
      "-map",   "0:v",   "-map",     "1:a",  "-q:v", "6",    "-g",
      "20",     "-s",    "320x240",  "-c:v", "flv",  "-c:a", "libmp3lame",
      "-ar",    "44100", "-b:a",     "128k", "-ac",  "2",    folder + "/theirs.flv"};
  std::vector<double> ourTimes, theirTimes, ourCpu, theirCpu;
  long ourPeak = 0, theirPeak = 0;
  for (int i = 0; i < runs; ++i) {
    const Run a = Measure(ours);
    const Run b = Measure(theirs);
    if (!a.ok || !b.ok) {
      std::fprintf(stderr, "bench_encoder: an encode failed (mmpeg %d, ffmpeg %d)\n", a.ok, b.ok);
      std::filesystem::remove_all(folder);
      return 1;
    }
    ourTimes.push_back(a.seconds);
    theirTimes.push_back(b.seconds);
    ourCpu.push_back(a.cpuSeconds);
    theirCpu.push_back(b.cpuSeconds);
    ourPeak = std::max(ourPeak, a.peakKilobytes);
    theirPeak = std::max(theirPeak, b.peakKilobytes);
  }
  const double ourMedian = Median(ourTimes), theirMedian = Median(theirTimes);
  std::printf(
      "60 s 640x480 MPEG-4 AVI -> FLV 320x240 q6 g20 + MP3 44.1 kHz 128 kbit/s stereo, "
      "median of %d runs\n",
      runs);
  const double ourCpuMedian = Median(ourCpu), theirCpuMedian = Median(theirCpu);
  std::printf("mmpeg   %7.3f s (cpu %7.3f s)   peak %6ld KiB   output %8ju bytes\n", ourMedian,
              ourCpuMedian, ourPeak,
              static_cast<uintmax_t>(std::filesystem::file_size(folder + "/ours.flv")));
  std::printf("ffmpeg  %7.3f s (cpu %7.3f s)   peak %6ld KiB   output %8ju bytes\n", theirMedian,
              theirCpuMedian, theirPeak,
              static_cast<uintmax_t>(std::filesystem::file_size(folder + "/theirs.flv")));
  std::printf("ratio mmpeg/ffmpeg: time %.3f (goal at most 1.05), cpu %.3f, peak memory %.3f\n",
              ourMedian / theirMedian, ourCpuMedian / theirCpuMedian,
              static_cast<double>(ourPeak) / theirPeak);
  std::filesystem::remove_all(folder);
  return 0;
}
