/*
 * Tests ParseProbeText, which reads the encoder's text probe of a file into ProbeFacts: container
 * name and whether it is known, duration in whole and exact seconds, codec, a rounded frame size,
 * frame rate with a derived frame count, and the sound line's text, rate and channels. ProbeText
 * builds such a probe with CR LF line ends and leaves out each line whose part is empty, so tests
 * can show what a missing line does. Each test is a table of cases run under SCOPED_TRACE.
 */
#include "inspect/probe_text.h"

#include <gtest/gtest.h>

namespace clipray {
namespace {

// A probe in the encoder's layout, lines ending in CR LF.
std::string ProbeText(const std::string& container, const std::string& duration,
                      const std::string& video, const std::string& audio) {
  // The header line gives the container name; a missing duration, video or audio part omits its
  // whole line.
  std::string text = "Input #0, " + container + ", from '/tmp/clip':\r\n";
  if (!duration.empty())
    text += "  Duration: " + duration + ", start: 0.000000, bitrate: 500 kb/s\r\n";
  if (!video.empty()) text += "    Stream #0.0: Video: " + video + "\r\n";
  if (!audio.empty()) text += "    Stream #0.1: Audio: " + audio + "\r\n";
  return text;
}

TEST(ParseProbeText, ReadsTheVideoLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string codec;
    std::optional<int32_t> width, height;
    std::string rateText;
    double rate;
    int32_t frames;
  };
  // Frames are duration times rate, rounded: 30 s at 25 fps gives 750, and 10 s at 29.97 gives
  // 299.7, so 300. A rate with one digit before the point keeps its text but gives rate 0 and no
  // frames. Widths go to a multiple of four (321 to 320, 322 and 323 to 324, 350 to 352) and
  // heights to an even number (241 to 240, 243 to 244). Without a comma after the height, no
  // height is read and the width stays 350. Only tenths of the duration count: 83.4 s at 25 fps
  // gives 2085.
  const Case cases[] = {
      {"the worked example",
       ProbeText("avi", "00:00:30.0", "mpeg4, yuv420p, 320x240, 25.00 fps(r)", ""), "mpeg4 yuv420p",
       320, 240, "25.00", 25.0, 750},
      {"one digit before the point",
       ProbeText("avi", "00:00:30.0", "mpeg4, yuv420p, 320x240, 8.00 fps(r)", ""), "mpeg4 yuv420p",
       320, 240, "8.00", 0, 0},
      {"bit rate before the rate",
       ProbeText("asf", "00:00:10.0", "wmv2, yuv420p, 640x480, 800 kb/s, 29.97 fps(r)", ""),
       "wmv2 yuv420p", 640, 480, "29.97", 29.97, 300},
      {"widths and heights rounded (321, 241)",
       ProbeText("mov", "00:00:01.0", "h264, yuv420p, 321x241, 10.00 fps(r)", ""), "h264 yuv420p",
       320, 240, "10.00", 10, 10},
      {"322 x 242", ProbeText("mov", "00:00:01.0", "h264, yuv420p, 322x242, 10.00 fps(r)", ""),
       "h264 yuv420p", 324, 242, "10.00", 10, 10},
      {"323 x 243", ProbeText("mov", "00:00:01.0", "h264, yuv420p, 323x243, 10.00 fps(r)", ""),
       "h264 yuv420p", 324, 244, "10.00", 10, 10},
      {"no size", ProbeText("mpeg", "00:00:01.0", "mpeg1video, yuv420p, 25.00 fps(r)", ""),
       "mpeg1video yuv420p", std::nullopt, std::nullopt, "", 0, 0},
      {"no frame rate",
       ProbeText("mpeg", "00:00:01.0", "mpeg1video, yuv420p, 350x290, 1150 kb/s", ""),
       "mpeg1video yuv420p", 352, 290, "", 0, 0},
      {"no comma after the height: no rounding",
       ProbeText("mpeg", "", "mpeg1video, yuv420p, 350x290", ""), "mpeg1video yuv420p", 350,
       std::nullopt, "", 0, 0},
      {"width that is no number",
       ProbeText("avi", "00:00:01.0", "mpeg4, yuv420p, wide x 240, 25.00 fps(r)", ""),
       "mpeg4 yuv420p", 0, 240, "25.00", 25, 25},
      {"duration with tenths",
       ProbeText("avi", "00:01:23.45", "mpeg4, yuv420p, 160x120, 25.00 fps(r)", ""),
       "mpeg4 yuv420p", 160, 120, "25.00", 25, 2085},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProbeFacts facts = ParseProbeText(c.text);
    EXPECT_EQ(facts.codecName, c.codec);
    EXPECT_EQ(facts.videoWidth, c.width);
    EXPECT_EQ(facts.videoHeight, c.height);
    EXPECT_EQ(facts.frameRateText, c.rateText);
    EXPECT_DOUBLE_EQ(facts.frameRate, c.rate);
    EXPECT_EQ(facts.frameCount, c.frames);
  }
}

TEST(ParseProbeText, ReadsContainerAndDuration) {
  struct Case {
    std::string text;
    std::string container;
    bool known;
    int32_t seconds;
    float exact;
  };
  // Known names are mapped (asf shows as WMV, the mov list as QuickTime Movie), while flv and m4v
  // keep their raw text with the comma yet still count as known. Whole seconds: 83.4 gives 83, 2.5
  // gives 2, 3.5 gives 4. Exact duration keeps only tenths, so 23.45 becomes 83.4 and 0.04 becomes
  // 0. "N/A" gives 0, and an error line or empty text means no known container.
  const Case cases[] = {
      {ProbeText("avi", "00:00:30.0", "", ""), "AVI", true, 30, 30.0f},
      {ProbeText("mpeg", "00:01:23.45", "", ""), "MPEG", true, 83, 83.4f},
      {ProbeText("asf", "01:00:00.5", "", ""), "WMV", true, 3600, 3600.5f},
      {ProbeText("mov,mp4,m4a,3gp,3g2,mj2", "00:00:02.5", "", ""), "QuickTime Movie", true, 2,
       2.5f},
      {ProbeText("rm", "00:00:03.5", "", ""), "Real Video", true, 4, 3.5f},
      {ProbeText("flv", "00:00:00.04", "", ""), "flv,", true, 0, 0.0f},
      {ProbeText("m4v", "N/A", "", ""), "m4v,", true, 0, 0.0f},
      {"/tmp/x.avi: Invalid data found when processing input\r\n", "", false, 0, 0.0f},
      {"", "", false, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ProbeFacts facts = ParseProbeText(c.text);
    EXPECT_EQ(facts.containerName, c.container);
    EXPECT_EQ(facts.containerKnown, c.known);
    EXPECT_EQ(facts.durationSeconds, c.seconds);
    EXPECT_FLOAT_EQ(facts.exactDuration, c.exact);
  }
}

TEST(ParseProbeText, ReadsTheAudioLine) {
  struct Case {
    const char* name;
    std::string text;
    bool found;
    std::string soundText;
    int32_t rate;
    std::string channels;
  };
  // The sound text keeps the trailing CR and turns mp3 into MP3 while aac stays lowercase;
  // channels are capitalized. Without "Hz" the rate stays 44100; without a line end the rate is 0
  // and no channels are read, though the sound text is still taken.
  const Case cases[] = {
      {"stereo MP3", ProbeText("avi", "", "", "mp3, 44100 Hz, stereo, 128 kb/s"), true,
       "MP3, 44100 Hz, stereo, 128 kb/s\r", 44100, "Stereo"},
      {"mono", ProbeText("mov", "", "", "aac, 22050 Hz, mono"), true, "aac, 22050 Hz, mono\r",
       22050, "Mono"},
      {"8000 Hz", ProbeText("mov", "", "", "amr_nb, 8000 Hz, mono"), true,
       "amr_nb, 8000 Hz, mono\r", 8000, "Mono"},
      {"no Hz keeps 44100", ProbeText("avi", "", "", "pcm_s16le, stereo"), true,
       "pcm_s16le, stereo\r", 44100, "Stereo"},
      {"no line end leaves 0",
       "Input #0, avi, from 'x':\r\n  Stream #0.1: Audio: mp3, 44100 Hz, mono", true,
       "MP3, 44100 Hz, mono", 0, ""},
      {"no sound", ProbeText("avi", "00:00:01.0", "mpeg4, yuv420p, 8x8, 25.00 fps(r)", ""), false,
       "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProbeFacts facts = ParseProbeText(c.text);
    EXPECT_EQ(facts.soundFound, c.found);
    EXPECT_EQ(facts.soundText, c.soundText);
    EXPECT_EQ(facts.sampleRate, c.rate);
    EXPECT_EQ(facts.channelsText, c.channels);
  }
}

}  // namespace
}  // namespace clipray
