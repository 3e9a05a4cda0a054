// The SWF output step on big movies, each side measured in the same run (medians of runs):
// 1. `clipray-convert swf-from-flv` on an FLV of at least 100 MiB (H.263 1280 x 720 at
//    quantiser 2 and MP3, made here by the ffmpeg program) against zlib's deflate at level 6
//    alone on the same bytes (our movie's body): time (goal at most 0.15), size (goal at most
//    1.005) and peak memory (goal at most 64 MiB);
// 2. how the choices were made, on that body: each ISA-L level's size and time against zlib
//    level 6, and the compressor on 0, 1 and 2 threads of its own;
// 3. peak memory on an FLV of at least 1 GiB (that FLV's tags over and over; goal 64 MiB);
// 4. `clipray-convert --format swf --link URL` of a 300 s 640 x 480 clip against the ffmpeg
//    program writing an SWF from it in one command, with the same codecs and settings.
// Usage: bench_swf_from_flv [runs]   (default 3)
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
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
#include "swf/format/deflate_stream.h"
#include "swf/format/output_stream.h"

#ifdef CLIPRAY_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

using bench::Run;

namespace {

constexpr uint64_t kMinimumFlv = 100ull << 20;
constexpr uint64_t kMinimumLongFlv = 1ull << 30;
constexpr double kMiB = 1 << 20;

struct Usage {
  double seconds = 0;     // wall
  double cpuSeconds = 0;  // user and system
  uint64_t peakBytes = 0;
};

// Runs a program quietly; its times and peak resident memory, or nothing when it failed.
// Forked, not spawned: a child made with vfork (as posix_spawn does) counts its parent's peak
// memory as its own, while a forked one starts from the parent's memory at the moment, which
// the benchmark keeps small whenever it runs a program (big buffers freed, and the freed
// memory given back).
std::optional<Usage> RunMeasuring(const std::vector<std::string>& argv) {
  ::malloc_trim(0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
  return Usage{wall, seconds(usage.ru_utime) + seconds(usage.ru_stime),
               static_cast<uint64_t>(usage.ru_maxrss) * 1024};
}

// Wall and processor time of work done in this process.
template <typename Work>
Usage MeasureHere(Work work) {
  auto cpu = [] {
    timespec time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return time.tv_sec + time.tv_nsec / 1e9;
  };
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = cpu();
  work();
  return Usage{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
               cpu() - cpuStart, 0};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Series {
  std::vector<double> seconds, cpuSeconds;
  uint64_t peakBytes = 0;
  void Add(const Usage& usage) {
    seconds.push_back(usage.seconds);
    cpuSeconds.push_back(usage.cpuSeconds);
    peakBytes = std::max(peakBytes, usage.peakBytes);
  }
  double Wall() const { return Median(seconds); }
  double Cpu() const { return Median(cpuSeconds); }
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes after the first 8 of a compressed SWF, inflated.
std::string Inflated(const std::string& file) {
  if (file.size() < 8) return {};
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

// zlib's deflate at level 6 through a 64 KiB output buffer, as an SWF writer uses it.
size_t ZlibDeflate(const std::string& body) {
  z_stream stream{};
  deflateInit(&stream, 6);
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

#ifdef CLIPRAY_HAVE_ISAL
// The compressor of our movies over `body`, into memory: its compressed size.
size_t OurDeflate(const std::string& body, int threads) {
  clipray::MemoryStream compressed;
  compressed.Reserve(body.size() + body.size() / 16);
  auto stream =
      clipray::MakeDeflateStream(compressed, nullptr, {clipray::DeflateEngine::kIsal, threads});
  // In pieces of a video frame's size, as the movie builder hands them over.
  constexpr size_t kFrame = 60000;
  for (size_t done = 0; done < body.size(); done += kFrame) {
    stream->Write(reinterpret_cast<const uint8_t*>(body.data()) + done,
                  std::min(kFrame, body.size() - done));
  }
  stream->Finish();
  return compressed.Size();
}

// ISA-L's zlib stream of `body` at `level`, in one call: its size.
size_t IsalDeflate(const std::string& body, uint32_t level) {
  std::vector<uint8_t> levelBuffer(ISAL_DEF_LVL3_DEFAULT);
  // Level 0 makes more than it takes from video.
  std::vector<uint8_t> output(body.size() + body.size() / 2 + 65536);
  isal_zstream stream;
  isal_deflate_init(&stream);
  stream.level = level;
  stream.level_buf = levelBuffer.data();
  stream.level_buf_size = static_cast<uint32_t>(levelBuffer.size());
  stream.gzip_flag = IGZIP_ZLIB;
  stream.end_of_stream = 1;
  stream.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uint32_t>(body.size());
  stream.next_out = output.data();
  stream.avail_out = static_cast<uint32_t>(output.size());
  if (isal_deflate(&stream) != COMP_OK || stream.internal_state.state != ZSTATE_END) return 0;
  return stream.total_out;
}
#endif

// An FLV of `repeats` times the tags of `flv`, one after the other in time (the script tag
// only once): the same movie, `repeats` times as long.
bool WriteRepeatedFlv(const std::string& flv, int repeats, const std::string& path) {
  if (flv.size() < 13 || flv.compare(0, 3, "FLV") != 0) return false;
  auto get = [&](size_t at, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | static_cast<uint8_t>(flv[at + i]);
    return value;
  };
  const size_t first = get(5, 4) + 4;
  uint32_t last = 0;
  for (size_t at = first; at + 11 <= flv.size(); at += 11 + get(at + 1, 3) + 4) {
    last = std::max(last, get(at + 4, 3) | static_cast<uint32_t>(get(at + 7, 1)) << 24);
  }
  std::ofstream out(path, std::ios::binary);
  out.write(flv.data(), static_cast<std::streamsize>(first));
  std::string tag;
  for (int repeat = 0; repeat < repeats; ++repeat) {
    const uint32_t shift = repeat * (last + 40);
    for (size_t at = first; at + 11 <= flv.size();) {
      const size_t size = 11 + get(at + 1, 3) + 4;
      if (at + size > flv.size()) break;
      if (repeat == 0 || flv[at] != 18) {
        tag.assign(flv, at, size);
        const uint32_t time =
            (get(at + 4, 3) | static_cast<uint32_t>(get(at + 7, 1)) << 24) + shift;
        tag[4] = static_cast<char>(time >> 16);
        tag[5] = static_cast<char>(time >> 8);
        tag[6] = static_cast<char>(time);
        tag[7] = static_cast<char>(time >> 24);
        out.write(tag.data(), static_cast<std::streamsize>(tag.size()));
      }
      at += size;
    }
  }
  return static_cast<bool>(out.flush());
}

void PrintRatio(const char* what, double ours, double reference, const char* goal) {
  std::printf("  %-34s %.3f%s\n", what, reference > 0 ? ours / reference : 0, goal);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string programs = CLIPRAY_PROGRAM_DIR;
  const std::string program = programs + "/clipray-convert";
  char folderName[] = "/tmp/bench-swf-from-flv-XXXXXX";
  if (!::mkdtemp(folderName)) return 1;
  const std::string folder = folderName;
  auto fail = [&](const char* why) {
    std::fprintf(stderr, "bench_swf_from_flv: %s\n", why);
    std::filesystem::remove_all(folder);
    return 1;
  };
  const std::string flv = folder + "/in.flv";
  const std::string ours = folder + "/ours.swf";
  // About 1.4 MB a second of 1280 x 720 H.263 at quantiser 2.
  if (!Run({"ffmpeg", "-y",         "-loglevel", "error",
            "-f",     "lavfi",      "-i",        "testsrc2=size=1280x720:rate=25:duration=80",
            "-f",     "lavfi",      "-i",        "sine=duration=80:sample_rate=44100",
            "-ac",    "2",          "-c:v",      "flv1",
            "-q:v",   "2",          "-g",        "250",
            "-c:a",   "libmp3lame", "-ar",       "44100",
            "-b:a",   "128k",       flv}) ||
      std::filesystem::file_size(flv) < kMinimumFlv) {
    return fail("cannot make an FLV of 100 MiB");
  }
  const uint64_t flvSize = std::filesystem::file_size(flv);

  // 1. swf-from-flv against zlib level 6 alone, run for run. The body is in memory only while
  // zlib compresses it.
  if (!RunMeasuring({program, "swf-from-flv", flv, ours})) return fail("swf-from-flv failed");
  size_t bodySize = 0;
  Series oursSeries, zlibSeries;
  size_t zlibSize = 0;
  for (int run = 0; run < runs; ++run) {
    std::optional<Usage> usage = RunMeasuring({program, "swf-from-flv", flv, ours});
    if (!usage) return fail("swf-from-flv failed");
    oursSeries.Add(*usage);
    const std::string body = Inflated(ReadAll(ours));
    if (body.empty()) return fail("our movie does not inflate");
    bodySize = body.size();
    zlibSeries.Add(MeasureHere([&] { zlibSize = ZlibDeflate(body); }));
  }
  const uint64_t oursSize = std::filesystem::file_size(ours) - 8;
  std::printf("FLV %.1f MiB (H.263 1280x720 q2 + MP3 128k), body %.1f MiB; median of %d runs\n",
              flvSize / kMiB, bodySize / kMiB, runs);
  std::printf("  clipray-convert swf-from-flv       %6.2f s wall %6.2f s cpu  %.1f MiB peak\n",
              oursSeries.Wall(), oursSeries.Cpu(), oursSeries.peakBytes / kMiB);
  std::printf("  zlib level 6 alone on the body     %6.2f s wall %6.2f s cpu\n", zlibSeries.Wall(),
              zlibSeries.Cpu());
  PrintRatio("time ratio (wall)", oursSeries.Wall(), zlibSeries.Wall(), "  (goal at most 0.15)");
  PrintRatio("time ratio (cpu)", oursSeries.Cpu(), zlibSeries.Cpu(), "");
  PrintRatio("size ratio", static_cast<double>(oursSize), static_cast<double>(zlibSize),
             "  (goal at most 1.005)");
  std::printf("  peak memory %.1f MiB (goal at most 64 MiB)\n", oursSeries.peakBytes / kMiB);

  // 2. The choices behind it, on the same body.
#ifdef CLIPRAY_HAVE_ISAL
  {
    const std::string body = Inflated(ReadAll(ours));
    std::printf("ISA-L levels on the body, one call each, against zlib level 6 (%.1f MiB):\n",
                zlibSize / kMiB);
    for (uint32_t level = 0; level <= 3; ++level) {
      size_t size = 0;
      const Usage usage = MeasureHere([&] { size = IsalDeflate(body, level); });
      std::printf("  level %u: size %.4f, cpu %.3f of zlib's\n", level,
                  static_cast<double>(size) / static_cast<double>(zlibSize),
                  usage.cpuSeconds / zlibSeries.Cpu());
    }
    std::printf("our compressor on the body (1 MiB pieces), median of %d runs:\n", runs);
    for (int threads = 0; threads <= 2; ++threads) {
      Series series;
      size_t size = 0;
      for (int run = 0; run < runs; ++run) {
        series.Add(MeasureHere([&] { size = OurDeflate(body, threads); }));
      }
      std::printf("  %d threads of its own: %6.3f s wall %6.3f s cpu, size %.4f of zlib's\n",
                  threads, series.Wall(), series.Cpu(),
                  static_cast<double>(size) / static_cast<double>(zlibSize));
    }
  }
#endif

  // 3. Memory on a long movie.
  const std::string longFlv = folder + "/long.flv";
  const int repeats = static_cast<int>((kMinimumLongFlv + flvSize - 1) / flvSize);
  if (!WriteRepeatedFlv(ReadAll(flv), repeats, longFlv) ||
      std::filesystem::file_size(longFlv) < kMinimumLongFlv) {
    return fail("cannot make an FLV of 1 GiB");
  }
  std::optional<Usage> longUsage = RunMeasuring({program, "swf-from-flv", longFlv, ours});
  if (!longUsage) return fail("swf-from-flv of the long FLV failed");
  std::printf(
      "FLV %.1f MiB (the same %d times over): %.2f s wall, %.2f s cpu, %.1f MiB peak "
      "(goal at most 64 MiB), SWF %.1f MiB\n",
      std::filesystem::file_size(longFlv) / kMiB, repeats, longUsage->seconds,
      longUsage->cpuSeconds, longUsage->peakBytes / kMiB, std::filesystem::file_size(ours) / kMiB);
  std::filesystem::remove(longFlv);
  std::filesystem::remove(ours);

  // 4. The whole conversion against ffmpeg's.
  const std::string clip = folder + "/clip.avi";
  if (!Run({"ffmpeg", "-y",    "-loglevel", "error",
            "-f",     "lavfi", "-i",        "testsrc=size=640x480:rate=25:duration=300",
            "-f",     "lavfi", "-i",        "sine=duration=300:sample_rate=44100",
            "-ac",    "2",     "-c:v",      "mpeg4",
            "-q:v",   "3",     "-c:a",      "libmp3lame",
            "-b:a",   "192k",  clip})) {
    return fail("cannot make the 300 s clip");
  }
  Series convertSeries, ffmpegSeries, stepSeries;
  const std::string clipFlv = folder + "/clip.flv";
  // The ffmpeg program with the converter's codecs and settings: FLV1 at quantiser 6, a key
  // frame every 20, MP3 at 44.1 kHz 128 kbit/s stereo.
  auto Encode = [&clip](std::vector<std::string> output) {
    std::vector<std::string> args{
        "ffmpeg", "-y", "-loglevel", "error",      "-i",  clip,    "-c:v", "flv1", "-q:v", "6",
        "-g",     "20", "-c:a",      "libmp3lame", "-ar", "44100", "-b:a", "128k", "-ac",  "2"};
    args.insert(args.end(), output.begin(), output.end());
    return args;
  };
  for (int run = 0; run < runs; ++run) {
    std::optional<Usage> usage = RunMeasuring(
        {program, "--format", "swf", "--link", "http://example.com/", "--quality", "90",
         "--audio-quality", "best", "--stereo", "--overwrite", "--output-folder", folder, clip});
    if (!usage) return fail("clipray-convert --format swf --link failed");
    convertSeries.Add(*usage);
    usage = RunMeasuring(Encode({"-f", "swf", folder + "/reference.swf"}));
    if (!usage) return fail("ffmpeg's SWF failed");
    ffmpegSeries.Add(*usage);
  }
  // The share of the SWF step: the step alone, on the FLV that the same encode makes.
  if (!Run(Encode({clipFlv}))) {
    return fail("cannot make the clip's FLV");
  }
  for (int run = 0; run < runs; ++run) {
    std::optional<Usage> usage =
        RunMeasuring({program, "swf-from-flv", "--link", "http://example.com/", clipFlv, ours});
    if (!usage) return fail("swf-from-flv of the clip's FLV failed");
    stepSeries.Add(*usage);
  }
  const uint64_t clipFlvSize = std::filesystem::file_size(clipFlv);
  std::filesystem::remove_all(folder);
  std::printf("300 s 640x480 MPEG-4 AVI with stereo MP3 to a linked SWF, median of %d runs:\n",
              runs);
  std::printf("  clipray-convert --format swf --link %6.2f s wall %6.2f s cpu\n",
              convertSeries.Wall(), convertSeries.Cpu());
  std::printf("  ffmpeg ... -f swf, one command      %6.2f s wall %6.2f s cpu\n",
              ffmpegSeries.Wall(), ffmpegSeries.Cpu());
  PrintRatio("ratio (wall)", convertSeries.Wall(), ffmpegSeries.Wall(), "  (goal at most 1.0)");
  PrintRatio("ratio (cpu)", convertSeries.Cpu(), ffmpegSeries.Cpu(), "");
  std::printf(
      "  of which the SWF step (swf-from-flv --link on the same FLV, %.1f MiB): %.2f s "
      "wall %.2f s cpu\n",
      clipFlvSize / kMiB, stepSeries.Wall(), stepSeries.Cpu());
  return 0;
}
