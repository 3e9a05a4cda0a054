// Walks a 1.1 GiB FLV (a sparse file: valid tag headers, frame data left as
// holes) with our reader and with `ffprobe -show_packets`, in the same run,
// and prints tags per second and the ratio.
// Usage: bench_flv_walk [runs]   (default 3; the median of each side counts)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "flv/flv_index.h"

using bench::MedianSeconds;
using bench::Run;

namespace {

constexpr uint64_t kTarget = uint64_t{1100} << 20;
constexpr uint32_t kVideoBytes = 96 * 1024, kAudioBytes = 4 * 1024;

void Put24(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 16);
  at[1] = static_cast<uint8_t>(value >> 8);
  at[2] = static_cast<uint8_t>(value);
}

// One tag's header and first data byte at `offset`, its PreviousTagSize after
// the data; the rest of the data stays a hole. Returns the next tag's offset.
uint64_t WriteTag(int fd, uint64_t offset, uint8_t type, uint32_t size, uint32_t milliseconds,
                  uint8_t firstByte) {
  uint8_t header[12] = {type};
  Put24(header + 1, size);
  Put24(header + 4, milliseconds & 0xFFFFFF);
  header[7] = static_cast<uint8_t>(milliseconds >> 24);
  header[11] = firstByte;
  if (::pwrite(fd, header, sizeof header, static_cast<off_t>(offset)) != sizeof header) return 0;
  const uint32_t previous = size + 11;
  const uint8_t tail[4] = {static_cast<uint8_t>(previous >> 24),
                           static_cast<uint8_t>(previous >> 16),
                           static_cast<uint8_t>(previous >> 8), static_cast<uint8_t>(previous)};
  if (::pwrite(fd, tail, 4, static_cast<off_t>(offset + 11 + size)) != 4) return 0;
  return offset + 11 + size + 4;
}

// The file and its number of tags; 0 when it cannot be written.
uint64_t MakeFlv(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 0;
  const uint8_t header[13] = {'F', 'L', 'V', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0};
  uint64_t offset = ::pwrite(fd, header, sizeof header, 0) == sizeof header ? 13 : 0;
  uint64_t tags = 0;
  for (uint32_t frame = 0; offset != 0 && offset < kTarget; ++frame) {
    const uint32_t time = frame * 40;  // 25 frames a second
    // Sorenson H.263 key frame every 20th, inter frames between.
    offset = WriteTag(fd, offset, 9, kVideoBytes, time, frame % 20 == 0 ? 0x12 : 0x22);
    if (offset != 0) offset = WriteTag(fd, offset, 8, kAudioBytes, time, 0x2E);
    tags += 2;
  }
  ::close(fd);
  return offset == 0 ? 0 : tags;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  char folderName[] = "/tmp/bench-flv-XXXXXX";
  if (!::mkdtemp(folderName)) return 1;
  const std::string folder = folderName;
  const std::string flv = folder + "/large.flv";
  const uint64_t tags = MakeFlv(flv);
  if (tags == 0) {
    std::fprintf(stderr, "bench_flv_walk: cannot write %s\n", flv.c_str());
    return 1;
  }

  size_t frames = 0;
  const double ours = MedianSeconds(runs, [&] {
    clipray::FlvIndex data(flv);
    frames = data.VideoFrames().size() + data.AudioFrameCount();
  });
  bool ok = frames == tags;
  const double reference = MedianSeconds(runs, [&] {
    ok = Run({"ffprobe", "-v", "error", "-show_packets", flv}) && ok;
  });
  const double size = static_cast<double>(std::filesystem::file_size(flv)) / (1 << 30);
  std::filesystem::remove_all(folder);
  std::printf("%.2f GiB FLV, %llu tags, median of %d runs\n", size,
              static_cast<unsigned long long>(tags), runs);
  std::printf("FlvIndex walk           %8.3f s  %12.0f tags/s\n", ours, tags / ours);
  std::printf("ffprobe -show_packets   %8.3f s  %12.0f tags/s\n", reference, tags / reference);
  std::printf("ratio %.1f times faster (goal: at least 20)%s\n", reference / ours,
              ok ? "" : "  [a run failed or the walk missed tags]");
  return ok ? 0 : 1;
}
