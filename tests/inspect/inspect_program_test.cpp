// clipray-convert --inspect with the real encoder on samples made by ffmpeg.
#include <gtest/gtest.h>

#include <sstream>

#include "support/test_support.h"

namespace clipray {
namespace {

// Splits on '\n'; a last line without a newline is still kept, and a trailing newline adds no
// empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class InspectProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test here is skipped when mmpeg is absent from the program folder.
    if (!testing::Exists(testing::ProgramDir() + "/mmpeg")) GTEST_SKIP() << "mmpeg is not built";
  }

  testing::ProcessResult Inspect(const std::vector<std::string>& files, bool json = false) {
    // The arguments are the program, --inspect, optionally --json, then the files; RunProgram
    // returns exit code and output.
    std::vector<std::string> argv{testing::ProgramDir() + "/clipray-convert", "--inspect"};
    if (json) argv.push_back("--json");
    argv.insert(argv.end(), files.begin(), files.end());
    return testing::RunProgram(argv);
  }

  testing::TempDir folder_;
};

// A 320x240 test pattern at 25 fps for 2 s, so 50 frames; kSine adds a 2 s, 44100 Hz tone made
// stereo by "-ac 2".
const std::vector<std::string> kTestSource{"-f", "lavfi", "-i",
                                           "testsrc=size=320x240:rate=25:duration=2"};
const std::vector<std::string> kSine{"-f",  "lavfi", "-i", "sine=duration=2:sample_rate=44100",
                                     "-ac", "2"};

// a is taken by value so the appended copy can be returned without touching the caller's vector.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(InspectProgramTest, Mpeg4AviTakesTheEncoderRoute) {
  const std::string clip = folder_ / "clip.avi";
  // MPEG-4 video with 16-bit PCM sound in an AVI file.
  testing::MakeMedia(Join(Join(kTestSource, kSine), {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}), clip);
  const testing::ProcessResult result = Inspect({clip});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  const std::vector<std::string> lines = Lines(result.output);
  // Seven fixed lines plus one Sound line.
  ASSERT_EQ(lines.size(), 8u) << result.output;
  const std::vector<std::string> head{"Filename: clip.avi",   "Filetype: AVI",
                                      "Video: mpeg4 yuv420p", "Width x Height: 320 x 240 pixels",
                                      "Frames: 50",           "FrameRate: 25.00 fps",
                                      "Duration: 2 seconds"};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), head);
  // rfind(..., 0) == 0 is a starts-with test; the rest of the Sound line is not fixed.
  EXPECT_EQ(lines[7].rfind("Sound: pcm_s16le, 44100 Hz, stereo", 0), 0u) << lines[7];
}

TEST_F(InspectProgramTest, RawAviWithPcmTakesTheAviRoute) {
  const std::string clip = folder_ / "raw.avi";
  // Raw bgr24 video in AVI; its report differs from the MPEG-4 one: "AVI video", "Codec: Unknown",
  // the rate as "25 fps" and the sound as "PCM 44,100 kHz; 16 Bit; Stereo".
  testing::MakeMedia(Join(Join(kTestSource, kSine),
                          {"-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le"}),
                     clip);
  const testing::ProcessResult result = Inspect({clip}, true);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(
      result.output.find(R"("memo":["Filename: raw.avi","Filetype: AVI video","Codec: Unknown",)"
                         R"("Width x Height: 320 x 240 pixels","Frames: 50","FrameRate: 25 fps",)"
                         R"("Duration: 2 seconds","Sound: PCM 44,100 kHz; 16 Bit; Stereo"])"),
      std::string::npos)
      << result.output;
  // The JSON output marks this file with route 2.
  EXPECT_NE(result.output.find(R"("route":2)"), std::string::npos) << result.output;
}

TEST_F(InspectProgramTest, AviWhoseCodecNothingDecodesIsMissingItsCodec) {
  const std::string made = folder_ / "made.avi";
  // The video is written with the FMP4 tag so the code can be swapped for one nothing decodes.
  testing::MakeMedia(Join(kTestSource, {"-c:v", "mpeg4", "-vtag", "FMP4"}), made);
  std::string bytes = testing::ReadFile(made);
  // Every occurrence is replaced; after each replacement the search resumes at the same spot and
  // moves on because "ZZZZ" no longer matches.
  for (size_t at = 0; (at = bytes.find("FMP4", at)) != std::string::npos;) {
    bytes.replace(at, 4, "ZZZZ");
  }
  testing::WriteFile(folder_ / "odd.avi", bytes);
  const testing::ProcessResult result = Inspect({folder_ / "odd.avi"}, true);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find(R"("Codec: ZZZZ - not installed")"), std::string::npos)
      << result.output;
  // Such a file gets route -2 and names the code it lacks in missingCodec.
  EXPECT_NE(result.output.find(R"("route":-2)"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find(R"("missingCodec":"ZZZZ")"), std::string::npos) << result.output;
}

TEST_F(InspectProgramTest, Mp4ShorterThanASecondShowsItsFirstFrame) {
  const std::string clip = folder_ / "short.mp4";
  // Half a second at 25 fps with no sound track.
  testing::MakeMedia(
      {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=0.5", "-c:v", "mpeg4"}, clip);
  const testing::ProcessResult result = Inspect({clip});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  const std::vector<std::string> lines = Lines(result.output);
  ASSERT_GE(lines.size(), 3u) << result.output;
  EXPECT_EQ(lines[1], "Filetype: QuickTime Movie");
  // The file has no audio, so the last line reports no sound.
  EXPECT_EQ(lines.back(), "Sound: No");
}

TEST_F(InspectProgramTest, WhatIsNoVideoEndsInAnErrorLine) {
  testing::WriteFile(folder_ / "text.avi", "This is a letter, not a video.\n");
  testing::WriteFile(folder_ / "empty.mp4", "");
  // A text file, an empty file and a folder; each record shows only the last path component,
  // "Error 24: Unknown video format" and a blank line between records, and the run exits with 1.
  const testing::ProcessResult result =
      Inspect({folder_ / "text.avi", folder_ / "empty.mp4", folder_.path()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output,
            "Filename: text.avi\nError 24: Unknown video format\n\n"
            "Filename: empty.mp4\nError 24: Unknown video format\n\n"
            "Filename: " +
                folder_.path().substr(folder_.path().rfind('/') + 1) +
                "\nError 24: Unknown video format\n");
}

TEST(InspectCommandLine, RefusesBadUsageAndTakesFilesAfterTheDashes) {
  testing::TempDir folder;
  const std::string program = testing::ProgramDir() + "/clipray-convert";
  testing::WriteFile(folder / "-dash.avi", "text");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string output;  // the start of the output
  };
  // Usage errors exit with 2; "--" ends the options so "-dash.avi" is read as a file, which then
  // fails as an unknown format with exit code 1.
  const Case cases[] = {
      {{"--inspect"}, 2, "clipray-convert: --inspect needs at least one file"},
      {{"--inspect", "--bogus", "x"}, 2, "clipray-convert: unknown option for --inspect: --bogus"},
      {{"--inspect", "--", folder / "-dash.avi"},
       1,
       "Filename: -dash.avi\nError 24: Unknown video format\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const testing::ProcessResult result = testing::RunProgram(argv);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_EQ(result.output.rfind(c.output, 0), 0u) << result.output;
  }
}

}  // namespace
}  // namespace clipray
