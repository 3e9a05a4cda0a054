// clipray-convert with the real encoder on clips that carry a display matrix,
// as phones record them: the memo, the first-frame picture, the FLV and the
// SWF all show the picture as a player does (its bright corner where the
// player shows it), at the displayed size.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>

#include "media/image.h"
#include "support/test_support.h"
#include "support/turned_media.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

// Stored 160 x 96 with the bright block top left.
constexpr int kStoredWidth = 160, kStoredHeight = 96;

struct Case {
  int degrees;  // clockwise
  int width, height;
  const char* corner;
};

const Case kCases[] = {
    {0, 160, 96, "top left"},
    {90, 96, 160, "top right"},
    {180, 160, 96, "bottom right"},
    {270, 96, 160, "bottom left"},
};

class TurnedSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::Exists(testing::ProgramDir() + "/mmpeg")) GTEST_SKIP() << "mmpeg is not built";
    fs::create_directory(home_ / "tmp");
    testing::MakeCornerClip(media_ / "stored.mp4", kStoredWidth, kStoredHeight);
  }

  // "Phone <degrees>.mp4", its display matrix checked with ffprobe.
  std::string Source(const Case& c) {
    const std::string path = media_ / ("Phone " + std::to_string(c.degrees) + ".mp4");
    testing::MakeTurnedCopy(media_ / "stored.mp4", path, c.degrees);
    const testing::ProcessResult probe = testing::RunProgram(
        {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream_side_data=rotation", "-of", "default=noprint_wrappers=1:nokey=1", path});
    EXPECT_EQ(probe.exitCode, 0) << probe.output;
    // ffprobe counts counterclockwise; an upright clip may carry no matrix at all.
    const int rotation = std::atoi(probe.output.c_str());
    EXPECT_EQ(((rotation + c.degrees) % 360 + 360) % 360, 0) << c.degrees << ": " << probe.output;
    return path;
  }

  testing::ProcessResult Convert(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"env",
                                  "HOME=" + home_.path(),
                                  "XDG_CONFIG_HOME=" + home_.path() + "/config",
                                  "TMPDIR=" + home_.path() + "/tmp",
                                  testing::ProgramDir() + "/clipray-convert",
                                  "--output-folder",
                                  output_.path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::RunProgram(argv);
  }

  // The movie's video size as ffprobe sees it, "WxH", and its first picture's
  // bright corner as the ffmpeg program decodes it.
  std::string SizeOf(const std::string& file) {
    return testing::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                "stream=width,height", "-of", "csv=s=x:p=0", file})
        .output;
  }
  std::string CornerOf(const std::string& file) {
    return testing::BrightCorner(testing::FirstPictureByFfmpeg(file, home_ / "decoded.png"));
  }

  testing::TempDir home_, media_, output_;
};

// The size in an SWF's video stream definition, "WxH\n": what our own movie
// writer declares (ffprobe cannot read its movies without sound).
std::string DeclaredVideoSize(const std::string& file) {
  const std::string bytes = testing::ReadFile(file);
  if (bytes.size() < 8) return "short file";
  std::string body = bytes.substr(8);
  if (bytes[0] == 'C') {
    uLongf size = static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8 |
                  static_cast<uint8_t>(bytes[6]) << 16 | static_cast<uLongf>(bytes[7]) << 24;
    body.assign(size, '\0');
    if (uncompress(reinterpret_cast<Bytef*>(body.data()), &size,
                   reinterpret_cast<const Bytef*>(bytes.data() + 8), bytes.size() - 8) != Z_OK) {
      return "damaged body";
    }
    body.resize(size);
  }
  const auto byte = [&](size_t at) {
    return at < body.size() ? static_cast<uint8_t>(body[at]) : 0;
  };
  const auto word = [&](size_t at) { return byte(at) | byte(at + 1) << 8; };
  // The frame RECT, the frame rate and count, then the tags.
  size_t at = (5 + 4 * (byte(0) >> 3) + 7) / 8 + 4;
  while (at + 2 <= body.size()) {
    const int code = word(at) >> 6;
    size_t length = word(at) & 0x3F;
    at += 2;
    if (length == 0x3F) {
      length = word(at) | static_cast<size_t>(word(at + 2)) << 16;
      at += 4;
    }
    constexpr int kDefineVideoStream = 60;
    if (code == kDefineVideoStream) {
      return std::to_string(word(at + 4)) + "x" + std::to_string(word(at + 6)) + "\n";
    }
    if (code == 0) break;
    at += length;
  }
  return "no video stream";
}

std::string Size(const Case& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + "\n";
}

TEST_F(TurnedSourcesTest, MemoShowsTheDisplayedSize) {
  for (const Case& c : kCases) {
    const testing::ProcessResult result =
        testing::RunProgram({testing::ProgramDir() + "/clipray-convert", "--inspect", Source(c)});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string line = "Width x Height: " + std::to_string(c.width) + " x " +
                             std::to_string(c.height) + " pixels\n";
    EXPECT_NE(result.output.find(line), std::string::npos) << c.degrees << "\n" << result.output;
  }
}

TEST_F(TurnedSourcesTest, FlvWithPlayerAndItsFirstFramePictureAreUpright) {
  for (const Case& c : kCases) {
    const std::string name = "Phone " + std::to_string(c.degrees);
    const testing::ProcessResult result = Convert({"--skin", "0", "--no-audio", Source(c)});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string folder = output_ / (name + "_mp4_FLV_player");
    const std::string flv = folder + "/" + name + ".flv";
    EXPECT_EQ(SizeOf(flv), Size(c)) << c.degrees;
    EXPECT_EQ(CornerOf(flv), c.corner) << c.degrees;
    const RgbImage still = LoadPng(folder + "/" + name + ".png");
    EXPECT_EQ(still.width, c.width) << c.degrees;
    EXPECT_EQ(still.height, c.height) << c.degrees;
    EXPECT_EQ(testing::BrightCorner(still), c.corner) << c.degrees;
  }
}

TEST_F(TurnedSourcesTest, SwfFromTheEncoderAndFromOurWriterAreUpright) {
  for (const Case& c : kCases) {
    const std::string name = "Phone " + std::to_string(c.degrees);
    const std::string source = Source(c);
    // Looping without a link: the encoder writes the SWF; with a link, our own writer.
    for (const bool link : {false, true}) {
      fs::remove_all(output_ / (name + "_mp4_SWF"));
      std::vector<std::string> args{"--format", "swf", "--no-audio", source};
      if (link) args.insert(args.begin(), {"--link", "https://example.org/clip"});
      const testing::ProcessResult result = Convert(args);
      ASSERT_EQ(result.exitCode, 0) << result.output;
      const std::string swf = output_ / (name + "_mp4_SWF/" + name + ".swf");
      EXPECT_EQ(DeclaredVideoSize(swf), Size(c)) << c.degrees << (link ? " linked" : "");
      // Our writer carries the FLV's pictures as they are; the encoder's SWF is decoded.
      if (!link) {
        EXPECT_EQ(SizeOf(swf), Size(c)) << c.degrees;
        EXPECT_EQ(CornerOf(swf), c.corner) << c.degrees;
      }
    }
  }
}

}  // namespace
}  // namespace clipray
