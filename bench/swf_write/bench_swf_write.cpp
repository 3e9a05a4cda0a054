// Writes a 200 MB movie body through WriteMovieStream into memory, compressed
// and plain, and measures in the same run zlib's deflate alone (default
// level) on the same bytes and a memcpy of them.
// Usage: bench_swf_write [runs]   (default 3; the median of each side counts)
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "swf/format/swf_container.h"

using bench::MedianSeconds;

namespace {

constexpr size_t kBodyBytes = size_t{200} << 20;

// A body whose only tags are already written: what the container does with it
// is what is measured.
class PreparedMovie : public clipray::SwfContainer {
 public:
  PreparedMovie() : SwfContainer(0, 0, 320, 240, 25, true) {}
  int FrameIndex(int) const override { return 0; }
  void BuildBody() override {}
};

// Bytes like a compressed video's: mostly noise, with runs that deflate finds.
void FillBody(clipray::MemoryStream& body) {
  std::vector<uint8_t> block(64 * 1024);
  uint32_t state = 12345;
  for (size_t written = 0; written < kBodyBytes; written += block.size()) {
    for (size_t i = 0; i < block.size(); ++i) {
      state = state * 1664525u + 1013904223u;
      block[i] =
          (i / 4096) % 4 == 0 ? static_cast<uint8_t>(i / 64) : static_cast<uint8_t>(state >> 24);
    }
    body.Write(block.data(), block.size());
  }
}

// zlib's deflate at the default level, in 64 KiB output pieces appended to `out`.
bool Deflate(const uint8_t* data, size_t size, clipray::MemoryStream& out) {
  z_stream stream{};
  if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
  std::vector<uint8_t> buffer(64 * 1024);
  stream.next_in = const_cast<uint8_t*>(data);
  stream.avail_in = static_cast<uInt>(size);
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    result = deflate(&stream, Z_FINISH);
    if (result == Z_STREAM_ERROR) break;
    out.Write(buffer.data(), buffer.size() - stream.avail_out);
  }
  deflateEnd(&stream);
  return result == Z_STREAM_END;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  PreparedMovie movie;
  FillBody(movie.BodyStream());
  const uint8_t* body = movie.BodyStream().Data();

  bool ok = true;
  clipray::MemoryStream file, reference;
  file.Reserve(kBodyBytes + 1024);
  reference.Reserve(kBodyBytes + 1024);
  movie.SetCompressed(true);
  const double compressed = MedianSeconds(runs, [&] {
    file.Clear();
    movie.WriteMovieStream(file);
  });
  const size_t compressedSize = file.Size();
  const double deflateAlone = MedianSeconds(runs, [&] {
    reference.Clear();
    ok = Deflate(body, kBodyBytes, reference) && ok;
  });
  // Plain writes and copies take turns, so that both meet the same machine.
  movie.SetCompressed(false);
  std::unique_ptr<uint8_t[]> copy(new uint8_t[kBodyBytes]);
  std::vector<double> plainTimes, memcpyTimes;
  for (int run = 0; run < runs + 1; ++run) {  // the first pair only touches the memory
    plainTimes.push_back(MedianSeconds(1, [&] {
      file.Clear();
      movie.WriteMovieStream(file);
    }));
    memcpyTimes.push_back(MedianSeconds(1, [&] { std::memcpy(copy.get(), body, kBodyBytes); }));
  }
  plainTimes.erase(plainTimes.begin());
  memcpyTimes.erase(memcpyTimes.begin());
  std::sort(plainTimes.begin(), plainTimes.end());
  std::sort(memcpyTimes.begin(), memcpyTimes.end());
  const double plain = plainTimes[plainTimes.size() / 2];
  const double memcpyAlone = memcpyTimes[memcpyTimes.size() / 2];
  ok = ok && file.Size() > kBodyBytes && std::memcmp(copy.get(), body, kBodyBytes) == 0;

  const double mb = static_cast<double>(kBodyBytes) / 1e6;
  std::printf("200 MiB body (compressed to %.0f MB), median of %d runs\n", compressedSize / 1e6,
              runs);
  std::printf("WriteMovieStream compressed %8.1f MB/s\n", mb / compressed);
  std::printf("zlib deflate alone          %8.1f MB/s\n", mb / deflateAlone);
  std::printf("WriteMovieStream plain      %8.1f MB/s\n", mb / plain);
  std::printf("memcpy                      %8.1f MB/s\n", mb / memcpyAlone);
  std::printf("compressed / deflate %.2f (goal: at least 0.95)\n", deflateAlone / compressed);
  std::printf("plain / memcpy       %.2f (goal: at least 0.5)%s\n", memcpyAlone / plain,
              ok ? "" : "  [a run failed]");
  return ok ? 0 : 1;
}
