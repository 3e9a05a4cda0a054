// Times `clipray-convert swf-from-flv` on an FLV of at least 100 MB (Sorenson H.263 and MP3,
// made here by the ffmpeg program) against, in the same run, (a) ffmpeg's uncompressed SWF remux
// of the same streams and (b) zlib's deflate at the default level of a body of the same size
// (our movie's own body, inflated beforehand). Also reports our peak memory against the goal of
// 1.2 times the FLV plus 64 MiB.
// Usage: bench_swf_from_flv [runs]   (default 3; the median of each side counts)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"

using bench::MedianSeconds;
using bench::Run;

namespace {

constexpr uint64_t kMinimumFlv = 100ull << 20;

struct Usage {
  double cpuSeconds = 0;  // user and system time
  uint64_t peakBytes = 0;
};

// Runs a program quietly; its processor time and peak resident memory, or nothing when it
// failed.
std::optional<Usage> RunMeasuring(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
  return Usage{seconds(usage.ru_utime) + seconds(usage.ru_stime),
               static_cast<uint64_t>(usage.ru_maxrss) * 1024};
}

double ProcessCpuSeconds() {
  timespec time{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
  return time.tv_sec + time.tv_nsec / 1e9;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes after the first 8 of a compressed SWF, inflated.
std::string Inflated(const std::string& file) {
  z_stream stream{};
  inflateInit(&stream);
  std::string plain;
  std::vector<char> buffer(1 << 20);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + 8));
  stream.avail_in = static_cast<uInt>(file.size() - 8);
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = static_cast<uInt>(buffer.size());
    result = inflate(&stream, Z_NO_FLUSH);
    plain.append(buffer.data(), buffer.size() - stream.avail_out);
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END ? plain : std::string();
}

// deflate at the default level through a 64 KiB output buffer, as an SWF writer would use it.
size_t Deflate(const std::string& body) {
  z_stream stream{};
  deflateInit(&stream, Z_DEFAULT_COMPRESSION);
  std::vector<Bytef> buffer(65536);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  size_t written = 0;
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    result = deflate(&stream, Z_FINISH);
    written += buffer.size() - stream.avail_out;
  }
  deflateEnd(&stream);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string program = std::string(CLIPRAY_PROGRAM_DIR) + "/clipray-convert";
  char folderName[] = "/tmp/bench-swf-from-flv-XXXXXX";
  if (!::mkdtemp(folderName)) return 1;
  const std::string folder = folderName;
  const std::string flv = folder + "/in.flv";
  const std::string ours = folder + "/ours.swf";
  const std::string remux = folder + "/remux.swf";
  // About 1.4 MB a second of 1280 x 720 H.263 at quantiser 2.
  if (!Run({"ffmpeg", "-y",         "-loglevel", "error",
            "-f",     "lavfi",      "-i",        "testsrc2=size=1280x720:rate=25:duration=80",
            "-f",     "lavfi",      "-i",        "sine=duration=80:sample_rate=44100",
            "-ac",    "2",          "-c:v",      "flv1",
            "-q:v",   "2",          "-g",        "250",
            "-c:a",   "libmp3lame", "-ar",       "44100",
            "-b:a",   "128k",       flv}) ||
      std::filesystem::file_size(flv) < kMinimumFlv) {
    std::fprintf(stderr, "bench_swf_from_flv: cannot make an FLV of 100 MB\n");
    std::filesystem::remove_all(folder);
    return 1;
  }
  const uint64_t flvSize = std::filesystem::file_size(flv);

  bool ok = true;
  uint64_t peak = 0;
  std::vector<double> oursCpu, remuxCpu, deflateCpu;
  auto measure = [&](const std::vector<std::string>& argv, std::vector<double>& cpu) {
    const std::optional<Usage> usage = RunMeasuring(argv);
    ok = usage.has_value() && ok;
    if (!usage) return uint64_t{0};
    cpu.push_back(usage->cpuSeconds);
    return usage->peakBytes;
  };
  const double oursSeconds = MedianSeconds(runs, [&] {
    peak = std::max(peak, measure({program, "swf-from-flv", flv, ours}, oursCpu));
  });
  const double remuxSeconds = MedianSeconds(runs, [&] {
    // The SWF muxer needs the video's rate, which an FLV's millisecond clock does not give.
    measure({"ffmpeg", "-y", "-loglevel", "error", "-r", "25", "-i", flv, "-c", "copy", "-f", "swf",
             remux},
            remuxCpu);
  });
  const std::string body = Inflated(ReadAll(ours));
  if (body.empty() || !ok) {
    std::fprintf(stderr, "bench_swf_from_flv: a run failed or our movie does not inflate\n");
    std::filesystem::remove_all(folder);
    return 1;
  }
  size_t compressed = 0;
  const double deflateSeconds = MedianSeconds(runs, [&] {
    const double start = ProcessCpuSeconds();
    compressed = Deflate(body);
    deflateCpu.push_back(ProcessCpuSeconds() - start);
  });
  const uint64_t oursSize = std::filesystem::file_size(ours);
  const uint64_t remuxSize = std::filesystem::file_size(remux);
  std::filesystem::remove_all(folder);

  const double mib = 1 << 20;
  const double memoryGoal = 1.2 * static_cast<double>(flvSize) + 64 * mib;
  const double oursCpuSeconds = Median(oursCpu);
  const double remuxCpuSeconds = Median(remuxCpu);
  const double deflateCpuSeconds = Median(deflateCpu);
  std::printf("FLV %.1f MiB (H.263 1280x720 + MP3), median of %d runs; wall and processor time\n",
              flvSize / mib, runs);
  std::printf("clipray-convert swf-from-flv        %6.2f s %6.2f s cpu -> %.1f MiB compressed\n",
              oursSeconds, oursCpuSeconds, oursSize / mib);
  std::printf("(a) ffmpeg -c copy -f swf           %6.2f s %6.2f s cpu -> %.1f MiB plain\n",
              remuxSeconds, remuxCpuSeconds, remuxSize / mib);
  std::printf("(b) zlib deflate of the %.1f MiB body %6.2f s %6.2f s cpu -> %.1f MiB\n",
              body.size() / mib, deflateSeconds, deflateCpuSeconds, compressed / mib);
  std::printf("ratio to (a): %.2f wall, %.2f cpu\n", oursSeconds / remuxSeconds,
              oursCpuSeconds / remuxCpuSeconds);
  std::printf("ratio to (b): %.2f wall, %.2f cpu (goal: at most 1.15)\n",
              oursSeconds / deflateSeconds, oursCpuSeconds / deflateCpuSeconds);
  std::printf("peak memory %.1f MiB = %.2f x FLV; goal at most %.1f MiB (1.2 x FLV + 64 MiB)\n",
              peak / mib, static_cast<double>(peak) / static_cast<double>(flvSize),
              memoryGoal / mib);
  return ok ? 0 : 1;
}
