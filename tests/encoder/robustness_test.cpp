// Damaged sources: the samples cut short and overwritten in places. Every run
// must end by itself, with 0 and a finished file or with 1 and no file, and
// never by a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "encoder_samples.h"

namespace mmpeg {
namespace {

using clipray::testing::Exists;
using clipray::testing::ProcessResult;
using clipray::testing::ReadFile;
using clipray::testing::TempDir;
using clipray::testing::WriteFile;

struct Damage {
  std::string name;
  std::string bytes;
};

std::vector<Damage> Damaged(const std::string& bytes, uint32_t seed) {
  std::vector<Damage> damaged;
  for (const double share : {0.02, 0.1, 0.5, 0.9}) {
    damaged.push_back({"cut at " + std::to_string(share),
                       bytes.substr(0, static_cast<size_t>(bytes.size() * share))});
  }
  std::mt19937 random(seed);
  for (const int places : {1, 8, 64}) {
    std::string hurt = bytes;
    for (int i = 0; i < places; ++i) {
      const size_t at = random() % hurt.size();
      for (size_t j = at; j < std::min(hurt.size(), at + 16); ++j) {
        hurt[j] = static_cast<char>(random());
      }
    }
    damaged.push_back({std::to_string(places) + " places overwritten", hurt});
  }
  std::string zeroHead = bytes;
  std::fill(zeroHead.begin(), zeroHead.begin() + std::min<size_t>(zeroHead.size(), 512), '\0');
  damaged.push_back({"head zeroed", zeroHead});
  return damaged;
}

// Runs the encoder under a bound far above its need, so that a hang fails the
// test instead of stalling it.
ProcessResult RunBounded(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"timeout", "-s", "KILL", "120", testing::Encoder()};
  argv.insert(argv.end(), args.begin(), args.end());
  return clipray::testing::RunProgram(argv);
}

TEST(EncoderRobustness, DamagedSourcesEndCleanly) {
  TempDir folder;
  uint32_t seed = 1;
  for (const std::string name : {"mpeg4.avi", "program.mpg", "windows.wmv", "movie.mp4"}) {
    const std::string bytes = ReadFile(testing::SampleNamed(name).path);
    for (const Damage& damage : Damaged(bytes, seed++)) {
      SCOPED_TRACE(name + ", " + damage.name);
      const std::string source = folder / ("damaged-" + name);
      WriteFile(source, damage.bytes);
      const ProcessResult probe = RunBounded({"-i", source});
      EXPECT_TRUE(probe.exitCode == 0 || probe.exitCode == 1) << probe.exitCode << probe.output;
      const std::string outputs[][2] = {
          {"frame.png", "png"}, {"sound.wav", "wav"}, {"movie.flv", "flv"}};
      for (const auto& [file, kind] : outputs) {
        const std::string target = folder / file;
        std::filesystem::remove(target);
        std::vector<std::string> args{"-i", source};
        if (std::string(kind) == "png") {
          args.insert(args.end(),
                      {"-vcodec", "png", "-vframes", "1", "-f", "rawvideo", "-s", "64x48"});
        } else if (std::string(kind) == "wav") {
          args.push_back("-vn");
        } else {
          args.insert(args.end(), {"-qscale", "6", "-g", "20", "-s", "64x48"});
        }
        args.push_back(target);
        const ProcessResult result = RunBounded(args);
        SCOPED_TRACE(kind);
        if (result.exitCode == 0) {
          const std::string written = ReadFile(target);
          ASSERT_GE(written.size(), 4u);
          EXPECT_NE(written.substr(0, 4), std::string(4, '\0'));
        } else {
          EXPECT_EQ(result.exitCode, 1) << result.output;
          EXPECT_FALSE(Exists(target));
          EXPECT_FALSE(result.output.empty());
        }
      }
    }
  }
}

}  // namespace
}  // namespace mmpeg
