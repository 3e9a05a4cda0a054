// The compressors of the SWF body: every engine and thread count gives a zlib stream that zlib
// inflates to exactly the input, whatever its length and however it is handed over.
#include "swf/format/deflate_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "swf/format/swf_error.h"

namespace clipray {
namespace {

// Random bytes, which do not compress, with runs of text that do every 100 KB.
std::string Bytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    bytes[i] =
        (i / 100000) % 2 == 1 && i % 100000 < 20000 ? "frame "[i % 6] : static_cast<char>(random());
  }
  return bytes;
}

struct Engine {
  const char* name;
  DeflateSettings settings;
};

std::vector<Engine> Engines() {
  std::vector<Engine> engines{{"zlib", {DeflateEngine::kZlib, 0}}};
  if (HasDeflateEngine(DeflateEngine::kIsal)) {
    engines.push_back({"ISA-L on the caller's thread", {DeflateEngine::kIsal, 0}});
    engines.push_back({"ISA-L on one thread", {DeflateEngine::kIsal, 1}});
    engines.push_back({"ISA-L on two threads", {DeflateEngine::kIsal, 2}});
  }
  return engines;
}

std::string Compress(const std::string& input, size_t chunk, const DeflateSettings& settings,
                     std::vector<uint64_t>* reports = nullptr) {
  MemoryStream compressed;
  std::unique_ptr<DeflateStream> stream = MakeDeflateStream(
      compressed,
      [reports](uint64_t consumed) {
        if (reports) reports->push_back(consumed);
      },
      settings);
  const auto* data = reinterpret_cast<const uint8_t*>(input.data());
  for (size_t done = 0; done < input.size(); done += chunk) {
    stream->Write(data + done, std::min(chunk, input.size() - done));
  }
  stream->Finish();
  return compressed.ToString();
}

TEST(DeflateStream, InflatesToTheInputAtEveryLength) {
  constexpr size_t kKiB = 1024, kMiB = 1024 * 1024;
  // Around the 32 KiB dictionary, the 64 KiB output buffer and the 1 MiB pieces.
  const size_t sizes[] = {0,
                          1,
                          32 * kKiB - 1,
                          32 * kKiB + 1,
                          64 * kKiB - 1,
                          64 * kKiB,
                          64 * kKiB + 1,
                          kMiB - 1,
                          kMiB,
                          kMiB + 1,
                          2 * kMiB + 32 * kKiB - 1,
                          2 * kMiB + 32 * kKiB + 1,
                          5 * kMiB + 12345};
  for (const Engine& engine : Engines()) {
    for (size_t size : sizes) {
      SCOPED_TRACE(std::string(engine.name) + ", " + std::to_string(size) + " bytes");
      const std::string input = Bytes(size, static_cast<uint32_t>(size));
      // All at once, and in uneven small writes that straddle every boundary.
      for (size_t chunk : {std::max<size_t>(size, 1), size_t{4099}}) {
        const std::string compressed = Compress(input, chunk, engine.settings);
        ASSERT_GE(compressed.size(), 2u);
        EXPECT_EQ(
            (static_cast<uint8_t>(compressed[0]) * 256 + static_cast<uint8_t>(compressed[1])) % 31,
            0);
        EXPECT_TRUE(testing::InflateZlib(compressed) == input);
      }
    }
  }
}

TEST(DeflateStream, ReportsEvery64KiBOfOutput) {
  const std::string input = Bytes(3 * 1024 * 1024 + 777, 5);
  for (const Engine& engine : Engines()) {
    SCOPED_TRACE(engine.name);
    std::vector<uint64_t> reports;
    const std::string compressed = Compress(input, 50000, engine.settings, &reports);
    EXPECT_EQ(reports.size(), compressed.size() / 65536);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    ASSERT_FALSE(reports.empty());
    EXPECT_GT(reports.front(), 0u);
    EXPECT_LE(reports.back(), input.size());
  }
}

// A destination that fails after `limit` bytes, as a full disk does.
class FailingStream final : public OutputStream {
 public:
  explicit FailingStream(size_t limit) : limit_(limit) {}
  void Write(const uint8_t* /*data*/, size_t size) override {
    if (size_ + size > limit_) throw SwfError("cannot write: No space left on device");
    size_ += size;
  }
  uint64_t Position() const override { return size_; }
  void Seek(uint64_t /*position*/) override {}
  uint64_t Size() const override { return size_; }

 private:
  size_t limit_;
  size_t size_ = 0;
};

TEST(DeflateStream, DestinationErrorsReachTheCaller) {
  const std::string input = Bytes(6 * 1024 * 1024, 9);
  for (const Engine& engine : Engines()) {
    SCOPED_TRACE(engine.name);
    FailingStream full(1500000);
    std::unique_ptr<DeflateStream> stream = MakeDeflateStream(full, nullptr, engine.settings);
    // The stream is dropped unfinished on the error; its threads end with it.
    EXPECT_THROW(
        {
          stream->Write(reinterpret_cast<const uint8_t*>(input.data()), input.size());
          stream->Finish();
        },
        SwfError);
  }
}

}  // namespace
}  // namespace clipray
