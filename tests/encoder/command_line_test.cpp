/*
 * Checks ParseCommandLine, which turns an argument list into a ParsedCommandLine: on success its
 * job holds the settings read, and on refusal the job is empty and error holds the message. The
 * first tests feed it the command lines the converter issues and read back the Job fields. The
 * last test pairs each bad line with the exact message it must produce.
 */
#include "encoder/command_line.h"

#include <gtest/gtest.h>

namespace mmpeg {
namespace {

TEST(ParseCommandLine, ReadsTheConvertersCommandLines) {
  {
    // A lone -i with no output file is accepted: the path with its space stays one input, and
    // output is left empty.
    const ParsedCommandLine probe = ParseCommandLine({"-i", "/v/a b.avi"});
    ASSERT_TRUE(probe.job) << probe.error;
    EXPECT_EQ(probe.job->inputs, std::vector<std::string>{"/v/a b.avi"});
    EXPECT_TRUE(probe.job->output.empty());
  }
  {
    // -f rawvideo with -vcodec png makes a picture job. -ss 1 is read as seconds, hence 1000000
    // microseconds, and -s 320x240 splits at the x into width 320 and height 240.
    const ParsedCommandLine frame =
        ParseCommandLine({"-i", "/v/clip.avi", "-vcodec", "png", "-ss", "1", "-vframes", "1", "-an",
                          "-f", "rawvideo", "-y", "-s", "320x240", "/t/first_frame.png"});
    ASSERT_TRUE(frame.job) << frame.error;
    EXPECT_EQ(frame.job->kind, OutputKind::kPicture);
    EXPECT_EQ(frame.job->startMicroseconds, 1000000);
    EXPECT_EQ(frame.job->videoFrames, 1);
    EXPECT_TRUE(frame.job->overwrite);
    EXPECT_EQ(frame.job->width, 320);
    EXPECT_EQ(frame.job->height, 240);
    EXPECT_EQ(frame.job->output, "/t/first_frame.png");
  }
  {
    // -vn together with a .wav name is enough to pick the sound-only output.
    const ParsedCommandLine sound = ParseCommandLine({"-i", "/v/clip.mpg", "-vn", "/t/1_001.wav"});
    ASSERT_TRUE(sound.job) << sound.error;
    EXPECT_EQ(sound.job->kind, OutputKind::kWav);
  }
  {
    // Options before the first -i, such as -qscale, still count. The two -i values fill inputs in
    // the order given, -ab 64 becomes 64000, and since -an and -y are absent, noSound and
    // overwrite stay false.
    const ParsedCommandLine encode =
        ParseCommandLine({"-qscale", "6", "-i", "/v/clip.avi", "-g", "20", "-s", "320x240", "-i",
                          "/t/1_001.wav", "-ar", "22050", "-ab", "64", "-ac", "1", "/t/1_001.flv"});
    ASSERT_TRUE(encode.job) << encode.error;
    const Job& job = *encode.job;
    EXPECT_EQ(job.kind, OutputKind::kFlv);
    EXPECT_EQ(job.inputs, (std::vector<std::string>{"/v/clip.avi", "/t/1_001.wav"}));
    EXPECT_EQ(job.qscale, 6.0);
    EXPECT_EQ(job.keyFrameInterval, 20);
    EXPECT_EQ(job.sampleRate, 22050);
    EXPECT_EQ(job.soundBitRate, 64000);
    EXPECT_EQ(job.channels, 1);
    EXPECT_FALSE(job.noSound);
    EXPECT_FALSE(job.overwrite);
  }
  {
    // The legacy dialect let options stand anywhere before the output.
    const ParsedCommandLine swf =
        ParseCommandLine({"-an", "-g", "12", "-i", "/v/clip.mp4", "-qscale", "50", "/t/x.SWF"});
    // The upper-case .SWF extension still gives kSwf, and qscale 50 is accepted, while 0 and 256
    // are refused in the last test.
    ASSERT_TRUE(swf.job) << swf.error;
    EXPECT_EQ(swf.job->kind, OutputKind::kSwf);
    EXPECT_TRUE(swf.job->noSound);
    EXPECT_EQ(swf.job->qscale, 50.0);
  }
}

TEST(ParseCommandLine, ReadsSoundBitRatesInEitherUnit) {
  // Small plain numbers such as 32 and 128 are taken as kilobits, a k suffix gives the same
  // result, and 64000 is kept as bits; 12x is refused in the last test.
  const std::pair<std::string, int64_t> cases[] = {
      {"128", 128000}, {"32", 32000}, {"128k", 128000}, {"64000", 64000}};
  for (const auto& [text, bits] : cases) {
    const ParsedCommandLine parsed = ParseCommandLine({"-i", "a", "-ab", text, "b.flv"});
    ASSERT_TRUE(parsed.job) << text << ": " << parsed.error;
    EXPECT_EQ(parsed.job->soundBitRate, bits) << text;
  }
}

TEST(ParseCommandLine, RefusesWhatItCannotDoWithAClearMessage) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Each message is compared whole, so any change of wording must be made here too. The table also
  // shows that -i alone counts as a missing argument, that -1 is refused for -g, and that a size
  // needs both parts nonzero.
  const Case cases[] = {
      {{}, "No input file: name one with -i"},
      {{"out.flv"}, "No input file: name one with -i"},
      {{"-i", "a", "-bogus", "b.flv"}, "Unrecognized option '-bogus'"},
      {{"-i", "a", "-g"}, "Missing argument for option '-g'"},
      {{"-i"}, "Missing argument for option '-i'"},
      {{"-i", "a", "-g", "abc", "b.flv"}, "Invalid value 'abc' for option '-g'"},
      {{"-i", "a", "-g", "-1", "b.flv"}, "Invalid value '-1' for option '-g'"},
      {{"-i", "a", "-qscale", "0", "b.flv"}, "Invalid value '0' for option '-qscale'"},
      {{"-i", "a", "-qscale", "256", "b.flv"}, "Invalid value '256' for option '-qscale'"},
      {{"-i", "a", "-s", "320", "b.flv"}, "Invalid value '320' for option '-s'"},
      {{"-i", "a", "-s", "0x240", "b.flv"}, "Invalid value '0x240' for option '-s'"},
      {{"-i", "a", "-s", "99999x240", "b.flv"}, "Invalid value '99999x240' for option '-s'"},
      {{"-i", "a", "-ar", "0", "b.flv"}, "Invalid value '0' for option '-ar'"},
      {{"-i", "a", "-ab", "12x", "b.flv"}, "Invalid value '12x' for option '-ab'"},
      {{"-i", "a", "-ac", "0", "b.flv"}, "Invalid value '0' for option '-ac'"},
      {{"-i", "a", "-ss", "later", "b.png"}, "Invalid value 'later' for option '-ss'"},
      {{"-i", "a", "-i", "b", "-i", "c", "d.flv"}, "At most two input files are taken"},
      {{"-i", "a", "b.flv", "c.flv"}, "More than one output file: 'b.flv' and 'c.flv'"},
      {{"-i", "a", "b.flv", "-y"}, "Option '-y' stands after the output file"},
      {{"-i", "a", "b.mkv"},
       "Cannot tell the output format from 'b.mkv': name it .flv, .swf, .wav or .png, or give -f"},
      {{"-i", "a", "-f", "mp4", "b.flv"}, "Unknown or unsupported output format 'mp4'"},
      {{"-i", "a", "-vcodec", "h264", "b.flv"}, "Video codec 'h264' cannot be used here"},
      {{"-i", "a", "-f", "rawvideo", "b.raw"}, "raw video output is written with -vcodec png only"},
      {{"-i", "a", "-vn", "b.flv"}, "FLV and SWF output need video, but -vn was given"},
      {{"-i", "a", "-an", "b.wav"}, "WAV output needs sound, but -an was given"},
      {{"-i", "a", "-ss", "1", "b.flv"}, "-ss is taken for picture output only"},
  };
  // PrintToString names the failing argument list, since the table rows have no names of their
  // own.
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = ParseCommandLine(c.args);
    EXPECT_FALSE(parsed.job);
    EXPECT_EQ(parsed.error, c.error) << ::testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace mmpeg
