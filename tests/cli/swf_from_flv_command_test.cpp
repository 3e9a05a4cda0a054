// clipray-convert swf-from-flv, run as a program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "flv/flv_bytes.h"
#include "support/test_support.h"
#include "swf/format/bit_writer.h"
#include "swf/movie/swf_tag_reader.h"

namespace clipray {
namespace {

// Three frames of 25 frames per second whose picture size is unknown (no picture header), and
// enough MP3 sound for the first frame.
std::string SmallFlv() {
  std::string flv = testing::FlvHeader();
  for (int i = 0; i < 2; ++i)
    flv += testing::FlvTag(8, 0, testing::BytesFromHex("2EFFFB9064") + "sound");
  for (uint32_t i = 0; i < 3; ++i) flv += testing::FlvTag(9, i * 40, testing::BytesFromHex("12"));
  return flv;
}

// The RECT of a frame of width x height pixels.
std::string FrameRect(int32_t width, int32_t height) {
  MemoryStream stream;
  BitWriter writer(stream);
  writer.PutRect(0, width * 20, 0, height * 20);
  return testing::HexOfBytes(stream.ToString());
}

testing::ProcessResult Convert(const std::vector<std::string>& args) {
  std::vector<std::string> argv{testing::ProgramDir() + "/clipray-convert", "swf-from-flv"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::RunProgram(argv);
}

TEST(SwfFromFlvCommand, BuildsTheMovieAndKeepsTheFlv) {
  struct Case {
    std::vector<std::string> options;
    std::string rect;  // the frame size as written
    const char* codes;
  };
  const Case cases[] = {
      {{"--size", "320x240"}, FrameRect(320, 240), "60 18 19 61 26 1 61 26 1 61 26 1 0"},
      // The size rules of the window: widths by 4, heights by 2.
      {{"--size", "321x239", "--no-sound"}, FrameRect(320, 240), "60 61 26 1 61 26 1 61 26 1 0"},
      {{"--link", "http://example.com/", "--size", "8x8", "--no-sound"},
       FrameRect(8, 8),
       "60 34 32 26 61 26 1 61 26 1 61 26 1 0"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    testing::WriteFile(dir / "in.flv", SmallFlv());
    std::vector<std::string> args = c.options;
    args.push_back(dir / "in.flv");
    args.push_back(dir / "out.swf");
    testing::ProcessResult result = Convert(args);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
    testing::SwfFile movie = testing::ReadSwf(testing::ReadFile(dir / "out.swf"));
    EXPECT_EQ(movie.frameRect, c.rect);
    EXPECT_EQ(testing::Codes(movie.tags), c.codes);
    EXPECT_TRUE(testing::Exists(dir / "in.flv"));
  }
}

TEST(SwfFromFlvCommand, TakesTheSizeOfTheFlv) {
  testing::TempDir dir;
  testing::MakeMedia(
      {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=10", "-t", "0.5", "-c:v", "flv1"},
      dir / "in.flv");
  testing::ProcessResult result = Convert({dir / "in.flv", dir / "out.swf"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  testing::SwfFile movie = testing::ReadSwf(testing::ReadFile(dir / "out.swf"));
  EXPECT_EQ(movie.frameRect, FrameRect(176, 144));
  EXPECT_EQ(movie.frameCount, 5);
}

TEST(SwfFromFlvCommand, FailuresAndUsageErrors) {
  testing::TempDir dir;
  testing::WriteFile(dir / "in.flv", SmallFlv());
  testing::WriteFile(dir / "clip.avi", "RIFF0000AVI LIST");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {{dir / "clip.avi", dir / "out.swf"},
       1,
       "clipray-convert: " + dir / "clip.avi" + ": not an FLV file\n"},
      {{dir / "none.flv", dir / "out.swf"},
       1,
       "clipray-convert: " + dir / "none.flv" + ": cannot open: No such file or directory\n"},
      {{dir / "in.flv", dir / "out.swf"},
       1,
       "clipray-convert: " + dir / "in.flv" + ": the picture size of the video is unknown\n"},
      {{dir / "in.flv"}, 2, "clipray-convert: swf-from-flv needs IN.flv and OUT.swf\n"},
      {{dir / "in.flv", dir / "out.swf", "--size"}, 2, "clipray-convert: --size needs a value\n"},
      {{dir / "in.flv", dir / "out.swf", "--size", "0x10"},
       2,
       "clipray-convert: --size needs WxH, such as 320x240: 0x10\n"},
      {{dir / "in.flv", dir / "out.swf", "--size", "20x"},
       2,
       "clipray-convert: --size needs WxH, such as 320x240: 20x\n"},
      {{dir / "in.flv", dir / "out.swf", "--loud"},
       2,
       "clipray-convert: unknown option for swf-from-flv: --loud\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    testing::ProcessResult result = Convert(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.output.substr(0, c.message.size()), c.message);
    EXPECT_FALSE(testing::Exists(dir / "out.swf"));
  }
}

TEST(SwfFromFlvCommand, NeverWritesOverItsInputOrWhatIsNotAFile) {
  testing::TempDir dir;
  const std::string flv = dir / "in.flv";
  testing::WriteFile(flv, SmallFlv());
  ASSERT_EQ(::symlink("in.flv", (dir / "link.flv").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  struct Case {
    std::string in, out;
    std::string message;
  };
  const std::string itself = ": it is the FLV " + flv + " itself\n";
  const Case cases[] = {
      {flv, flv, "cannot write the movie to " + flv + itself},
      {flv, dir / "./in.flv", "cannot write the movie to " + (dir / "./in.flv") + itself},
      {flv, dir / "link.flv", "cannot write the movie to " + (dir / "link.flv") + itself},
      {flv, dir / "folder", "cannot write the movie to " + (dir / "folder") + ": it is a folder\n"},
      {flv, dir / "pipe",
       "cannot write the movie to " + (dir / "pipe") + ": it is not a regular file\n"},
      // A named pipe is refused without waiting for a writer.
      {dir / "pipe", dir / "out.swf", dir / "pipe" + ": not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in + " " + c.out);
    testing::ProcessResult result = Convert({"--size", "320x240", c.in, c.out});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "clipray-convert: " + c.message);
    EXPECT_TRUE(testing::ReadFile(flv) == SmallFlv());
    EXPECT_FALSE(testing::Exists(dir / "out.swf"));
  }
  // A name as long as a name can be (255 bytes) is written as well.
  const std::string longName = dir / std::string(251, 'm') + ".swf";
  testing::ProcessResult result = Convert({"--size", "320x240", flv, longName});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(testing::ReadSwf(testing::ReadFile(longName)).frameCount, 3);
}

}  // namespace
}  // namespace clipray
