// mmpeg as the converter runs it, on samples made by the ffmpeg program; its
// outputs are read back by ffprobe and by our own readers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>
#include <thread>

#include "encoder_samples.h"
#include "flv/flv_index.h"
#include "inspect/probe_text.h"
#include "media/image.h"

// The test process's environment, handed to posix_spawn so the spawned encoder sees the same
// variables.
extern char** environ;

namespace mmpeg {
namespace {

using clipray::testing::Exists;
using clipray::testing::ProcessResult;
using clipray::testing::ReadFile;
using clipray::testing::TempDir;
using clipray::testing::WriteFile;
using testing::RunEncoder;
using testing::Sample;
using testing::Samples;
using testing::StreamOf;

// Gives -1 for a missing key instead of throwing as at() would, so an absent field fails the
// comparison with a readable value; atoi turns text that is not a number into 0.
int Number(const std::map<std::string, std::string>& stream, const std::string& key) {
  const auto found = stream.find(key);
  return found == stream.end() ? -1 : std::atoi(found->second.c_str());
}

// Counts the folder's direct entries only, not those in subfolders; the failure test uses it to
// prove a failed run wrote nothing.
int FileCount(const std::string& folder) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

// Every test gets a fresh temporary folder_, and SetUp stops the test at once if the encoder
// program is not built.
class EncoderProgram : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Exists(testing::Encoder())); }
  // The sound track of a sample, as the conversion takes it first.
  std::string Wav(const Sample& sample) {
    const std::string wav = folder_ / (sample.name + ".wav");
    // -vn drops the video, so the .wav name makes a sound-only conversion, the first step the
    // converter takes before an encode.
    const ProcessResult result = RunEncoder({"-i", sample.path, "-vn", wav});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return wav;
  }
  TempDir folder_;
};

// With only -i the program describes the file in ffmpeg's text layout, with CRLF line ends, and
// the inspection parser must read back the same facts.
TEST_F(EncoderProgram, DescribesEverySampleInTheLayoutTheInspectionReads) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    const ProcessResult result = RunEncoder({"-i", sample.path});
    EXPECT_EQ(result.exitCode, 0);
    const std::string& text = result.output;
    // rfind with position 0 returns 0 only when the text starts with the header line, so this is a
    // prefix check.
    EXPECT_EQ(text.rfind("Input #0, " + sample.container + ", from '" + sample.path + "':\r\n", 0),
              0u)
        << text;
    // Every sample lasts two seconds, so only the hundredths of the duration may vary; the start
    // time has exactly six decimals.
    EXPECT_TRUE(std::regex_search(
        text, std::regex("\r\n  Duration: 00:00:02\\.\\d\\d, start: \\d+\\.\\d{6}, bitrate: \\d+ "
                         "kb/s\r\n")))
        << text;
    const std::string size = std::to_string(sample.width) + "x" + std::to_string(sample.height);
    EXPECT_TRUE(std::regex_search(
        text,
        std::regex("\r\n    Stream #0\\.\\d: Video: " + sample.videoCodec + ", " +
                   sample.pixelFormat + ", " + size + "(, \\d+ kb/s)?, 25\\.00 fps\\(r\\)\r\n")))
        << text;
    const std::string layout = sample.channels == 1 ? "mono" : "stereo";
    EXPECT_TRUE(std::regex_search(
        text,
        std::regex("\r\n    Stream #0\\.\\d: Audio: " + sample.soundCodec + ", " +
                   std::to_string(sample.sampleRate) + " Hz, " + layout + "(, \\d+ kb/s)?\r\n")))
        << text;

    // What the inspection makes of it.
    const clipray::ProbeFacts facts = clipray::ParseProbeText(text);
    EXPECT_EQ(facts.durationSeconds, 2);
    EXPECT_EQ(facts.codecName, sample.videoCodec + " " + sample.pixelFormat);
    EXPECT_EQ(facts.videoWidth, sample.width);
    EXPECT_EQ(facts.videoHeight, sample.height);
    EXPECT_EQ(facts.frameRateText, "25.00");
    // 50 frames follow from two seconds at 25 fps.
    EXPECT_EQ(facts.frameCount, 50);
    EXPECT_TRUE(facts.soundFound);
    EXPECT_EQ(facts.sampleRate, sample.sampleRate);
    EXPECT_EQ(facts.channelsText, sample.channels == 1 ? "Mono" : "Stereo");
  }
}

TEST_F(EncoderProgram, DescribesWhatItCannotOpenInOneLine) {
  WriteFile(folder_ / "letter.avi", "This is a letter, not a video.\n");
  const struct {
    std::string path, reason;
  } cases[] = {
      {folder_ / "letter.avi", "Invalid data found when processing input"},
      {folder_ / "missing.avi", "No such file or directory"},
  };
  for (const auto& c : cases) {
    const ProcessResult result = RunEncoder({"-i", c.path});
    EXPECT_EQ(result.exitCode, 1);
    // A file that cannot be opened yields exit code 1 and exactly one line, the path then the
    // reason, ending in CRLF like the description.
    EXPECT_EQ(result.output, c.path + ": " + c.reason + "\r\n");
  }
}

TEST_F(EncoderProgram, WritesTheFirstFrameAsAPngOfTheAskedSize) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    const std::string later = folder_ / "later.png", first = folder_ / "first.png";
    // Two passes per sample: later.png seeks one second in with -ss 1, and first.png takes the
    // opening frame; both are scaled to 160x120.
    for (const auto& [picture, seek] : {std::pair{later, true}, std::pair{first, false}}) {
      std::vector<std::string> args{"-i", sample.path, "-vcodec", "png"};
      if (seek) args.insert(args.end(), {"-ss", "1"});
      args.insert(args.end(),
                  {"-vframes", "1", "-an", "-f", "rawvideo", "-y", "-s", "160x120", picture});
      const ProcessResult result = RunEncoder(args);
      EXPECT_EQ(result.exitCode, 0) << result.output;
      const clipray::RgbImage image = clipray::LoadPng(picture);
      EXPECT_EQ(image.width, 160);
      EXPECT_EQ(image.height, 120);
    }
    // The test picture moves: one second in is another picture.
    EXPECT_NE(clipray::LoadPng(later).pixels, clipray::LoadPng(first).pixels);
  }
}

// The clip lasts half a second, so seeking to one second finds no frame. The run must fail with
// code 1 and leave no file, while the same command without -ss succeeds.
TEST_F(EncoderProgram, ClipShorterThanTheSeekLeavesNoPicture) {
  const std::string clip = folder_ / "short.mp4", picture = folder_ / "first_frame.png";
  clipray::testing::MakeMedia(
      {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=0.5", "-c:v", "mpeg4"}, clip);
  ProcessResult result = RunEncoder({"-i", clip, "-vcodec", "png", "-ss", "1", "-vframes", "1",
                                     "-an", "-f", "rawvideo", "-y", "-s", "160x120", picture});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.output.find("no picture at or after the start time"), std::string::npos)
      << result.output;
  EXPECT_FALSE(Exists(picture));
  result = RunEncoder({"-i", clip, "-vcodec", "png", "-vframes", "1", "-an", "-f", "rawvideo", "-y",
                       "-s", "160x120", picture});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(clipray::LoadPng(picture).width, 160);
}

TEST_F(EncoderProgram, WritesTheSoundAsPcmWavAtTheSourcesRateAndChannels) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    // The WAV must be 16-bit little-endian PCM with the source's own rate and channel count, and
    // last two seconds within 0.1.
    const auto stream = StreamOf(Wav(sample), "audio");
    EXPECT_EQ(stream.at("codec_name"), "pcm_s16le");
    EXPECT_EQ(Number(stream, "sample_rate"), sample.sampleRate);
    EXPECT_EQ(Number(stream, "channels"), sample.channels);
    EXPECT_NEAR(std::atof(stream.at("duration").c_str()), 2.0, 0.1);
  }
}

TEST_F(EncoderProgram, EncodesEverySampleToFlvThatBothReadersAccept) {
  struct Sound {
    std::string rate, kbits, channels;
    int rateIndex;
  };
  // Samples alternate between the two sound settings by round % 2. rateIndex is the sound-rate
  // index the FLV reader reports, 3 for 44100 and 2 for 22050.
  const Sound sounds[] = {{"44100", "128", "2", 3}, {"22050", "64", "1", 2}};
  int round = 0;
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    const Sound& sound = sounds[round++ % 2];
    const std::string flv = folder_ / (sample.name + ".flv");
    // This is the converter's encode command, with the WAV made by Wav as the second input; -ab is
    // given in kilobits.
    const ProcessResult result = RunEncoder({"-qscale", "6", "-i", sample.path, "-g", "20", "-s",
                                             "320x240", "-i", Wav(sample), "-ar", sound.rate, "-ab",
                                             sound.kbits, "-ac", sound.channels, flv});
    EXPECT_EQ(result.exitCode, 0) << result.output;

    const auto video = StreamOf(flv, "video");
    EXPECT_EQ(video.at("codec_name"), "flv1");
    EXPECT_EQ(Number(video, "width"), 320);
    EXPECT_EQ(Number(video, "height"), 240);
    EXPECT_NEAR(Number(video, "nb_read_frames"), 50, 1);
    const auto audio = StreamOf(flv, "audio");
    EXPECT_EQ(audio.at("codec_name"), "mp3");
    EXPECT_EQ(audio.at("sample_rate"), sound.rate);
    EXPECT_EQ(audio.at("channels"), sound.channels);
    // ffprobe gives the bit rate in bits, so "128" must come back as "128000".
    EXPECT_EQ(audio.at("bit_rate"), sound.kbits + "000");

    // Key frames every 20 frames: frames 0, 20 and 40.
    const ProcessResult packets =
        clipray::testing::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v",
                                      "-show_entries", "packet=flags", "-of", "csv=p=0", flv});
    int keys = 0;
    // Each key packet's flags contain a K. With 50 frames and -g 20, key frames fall at 0, 20 and
    // 40, which makes 3.
    for (size_t at = 0; (at = packets.output.find('K', at)) != std::string::npos; ++at) ++keys;
    EXPECT_EQ(keys, 3) << packets.output;

    // The FLV reader must agree with ffprobe: Sorenson H.263 video, the asked size, about 50
    // frames and MP3 sound.
    clipray::FlvIndex data(flv);
    EXPECT_TRUE(data.IsFlv());
    EXPECT_EQ(data.VideoCodec(), clipray::VideoCodecId::kSorensonH263);
    EXPECT_EQ(data.Width(), 320);
    EXPECT_EQ(data.Height(), 240);
    EXPECT_NEAR(static_cast<double>(data.VideoFrames().size()), 50, 1);
    // The expected frame rate is 25 shifted left 8 bits, that is 6400.
    EXPECT_EQ(data.FrameRate(), 25 << 8);
    EXPECT_EQ(data.SoundHeader().SoundFormat(), clipray::SoundFormatId::kMp3);
    EXPECT_EQ(data.SoundHeader().SoundRateIndex(), sound.rateIndex);
    EXPECT_EQ(data.SoundHeader().SoundIsStereo(), sound.channels == "2");
    // Checked before FindMetadata is called on it; dynamic_cast then yields null if the entry is
    // not a number.
    ASSERT_NE(data.Metadata(), nullptr);
    const auto* duration = dynamic_cast<const clipray::ScriptNumber*>(
        data.Metadata()->FindMetadata(clipray::kMetaDuration));
    ASSERT_NE(duration, nullptr);
    EXPECT_NEAR(duration->Value(), 2.0, 0.1);
    const auto* width = dynamic_cast<const clipray::ScriptNumber*>(
        data.Metadata()->FindMetadata(clipray::kMetaWidth));
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->Value(), 320);
  }
}

// SWF output carries the same FLV1 video and MP3 sound; "FWS" is the signature of an uncompressed
// SWF. No -s is given here, yet a width of 320 is expected.
TEST_F(EncoderProgram, EncodesToSwfWithTheSameStreams) {
  const Sample& sample = testing::SampleNamed("movie.mp4");
  const std::string swf = folder_ / "movie.swf";
  const ProcessResult result =
      RunEncoder({"-qscale", "6", "-i", sample.path, "-g", "20", "-i", Wav(sample), "-ar", "22050",
                  "-ab", "32", "-ac", "2", swf});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(ReadFile(swf).substr(0, 3), "FWS");
  const auto video = StreamOf(swf, "video");
  EXPECT_EQ(video.at("codec_name"), "flv1");
  EXPECT_EQ(Number(video, "width"), 320);
  EXPECT_NEAR(Number(video, "nb_read_frames"), 50, 1);
  const auto audio = StreamOf(swf, "audio");
  EXPECT_EQ(audio.at("codec_name"), "mp3");
  EXPECT_EQ(Number(audio, "sample_rate"), 22050);
  EXPECT_EQ(Number(audio, "channels"), 2);
}

// Asking for 48000 Hz sound in a SWF must fail with code 1 and a message naming the rate, and must
// leave no file.
TEST_F(EncoderProgram, SwfRefusesASoundRateItCannotCarry) {
  const Sample& sample = testing::SampleNamed("mpeg4.avi");
  const std::string swf = folder_ / "movie.swf";
  const ProcessResult result = RunEncoder(
      {"-qscale", "6", "-i", sample.path, "-g", "20", "-i", Wav(sample), "-ar", "48000", swf});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.output.find("MP3 sound in SWF cannot have 48000 Hz"), std::string::npos)
      << result.output;
  EXPECT_FALSE(Exists(swf));
}

TEST_F(EncoderProgram, PrintsProgressLinesEndingInCarriageReturns) {
  const Sample& sample = testing::SampleNamed("mpeg4.avi");
  const ProcessResult result =
      RunEncoder({"-qscale", "6", "-i", sample.path, "-g", "20", "-an", folder_ / "clip.flv"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  // Progress lines end in CR alone. The last one reports all 50 frames and time 1.96, the start of
  // frame 49 at 25 fps (49 / 25), then ends in CRLF.
  EXPECT_TRUE(std::regex_search(
      result.output, std::regex("frame=   50 fps=[ \\d]{2}\\d+ q=6\\.0 size= {0,7}\\d+kB "
                                "time=1\\.96 bitrate=[ \\d]{4}\\d*\\.\\dkbits/s\r\n$")))
      << result.output;
  // The only LF in the whole output must be the final character, so no earlier progress line may
  // end in a newline.
  EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
}

// With -an the FLV has no audio stream for ffprobe, and the FLV reader reports no sound. The width
// is still 320 although no -s is given.
TEST_F(EncoderProgram, WithoutSoundWritesVideoOnly) {
  const Sample& sample = testing::SampleNamed("windows.wmv");
  const std::string flv = folder_ / "quiet.flv";
  const ProcessResult result =
      RunEncoder({"-qscale", "6", "-i", sample.path, "-g", "20", "-an", flv});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(StreamOf(flv, "audio").empty());
  EXPECT_EQ(StreamOf(flv, "video").at("codec_name"), "flv1");
  clipray::FlvIndex data(flv);
  EXPECT_FALSE(data.HasSound());
  EXPECT_EQ(data.Width(), 320);
}

// Without -y an existing file is left untouched, with exit code 1 and a one-line message; the same
// run with -y replaces it with an FLV.
TEST_F(EncoderProgram, NeverOverwritesWithoutBeingAsked) {
  const Sample& sample = testing::SampleNamed("mpeg4.avi");
  const std::string target = folder_ / "taken.flv";
  WriteFile(target, "somebody's file");
  ProcessResult result = RunEncoder({"-qscale", "6", "-i", sample.path, "-g", "20", "-an", target});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, "File '" + target + "' already exists; not overwriting\n");
  EXPECT_EQ(ReadFile(target), "somebody's file");
  result = RunEncoder({"-qscale", "6", "-i", sample.path, "-g", "20", "-an", "-y", target});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(ReadFile(target).substr(0, 3), "FLV");
}

// Writing over the input is refused even with -y, and the input keeps its bytes.
TEST_F(EncoderProgram, RefusesToWriteOverItsInput) {
  const std::string copy = folder_ / "clip.flv";
  WriteFile(copy, ReadFile(testing::SampleNamed("mpeg4.avi").path));
  const ProcessResult result = RunEncoder({"-i", copy, "-y", "-an", copy});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, "Output file '" + copy + "' is the input '" + copy + "'\n");
  EXPECT_EQ(ReadFile(copy), ReadFile(testing::SampleNamed("mpeg4.avi").path));
}

// The folder starts with three files: letter.avi, plain and silent.avi. After every failing case
// the count must still be 3. Option errors are prefixed with "mmpeg: ", file errors with the path,
// and all of these messages end in LF alone.
TEST_F(EncoderProgram, FailuresSayWhyAndLeaveNothing) {
  const Sample& sample = testing::SampleNamed("mpeg4.avi");
  WriteFile(folder_ / "letter.avi", "This is a letter, not a video.\n");
  WriteFile(folder_ / "plain", "a file, not a folder");
  clipray::testing::MakeMedia(
      {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-c:v", "mpeg4"},
      folder_ / "silent.avi");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"-i", sample.path, "-bogus", folder_ / "a.flv"}, "mmpeg: Unrecognized option '-bogus'\n"},
      {{"-i", sample.path, "-g"}, "mmpeg: Missing argument for option '-g'\n"},
      {{"-i", folder_ / "letter.avi", folder_ / "a.flv"},
       folder_ / "letter.avi" + ": Invalid data found when processing input\n"},
      {{"-i", sample.path, "-i", folder_ / "missing.wav", folder_ / "a.flv"},
       folder_ / "missing.wav" + ": No such file or directory\n"},
      {{"-i", sample.path, "-an", folder_ / "no/such/folder/a.flv"},
       folder_ / "no/such/folder/a.flv" + ": No such file or directory\n"},
      {{"-i", sample.path, "-an", folder_ / "plain/a.flv"},
       folder_ / "plain/a.flv" + ": Not a directory\n"},
      {{"-i", sample.path, "-i", folder_ / "silent.avi", folder_ / "a.flv"},
       folder_ / "silent.avi" + ": no sound in this file\n"},
      {{"-i", folder_ / "silent.avi", "-vn", folder_ / "a.wav"},
       folder_ / "silent.avi" + ": no sound in this file\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = RunEncoder(c.args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, c.message);
    EXPECT_EQ(FileCount(folder_.path()), 3) << "something was written";
  }
}

// Every write to /dev/full fails with "No space left on device". -f flv names the format since the
// name has no extension, -y is needed because the device exists, and the last check confirms the
// failed run did not remove it.
TEST_F(EncoderProgram, AFullDiskEndsTheRunWithAMessage) {
  const Sample& sample = testing::SampleNamed("mpeg4.avi");
  const ProcessResult result =
      RunEncoder({"-i", sample.path, "-an", "-y", "-f", "flv", "/dev/full"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.output.find("No space left on device"), std::string::npos) << result.output;
  EXPECT_TRUE(Exists("/dev/full"));
}

// Starts an encode of a long sample, stops it with `signal` once its output
// has appeared, and returns the exit status.
int StopMidway(const std::string& source, const std::string& target, int signal) {
  // argv must be char* ending in nullptr, so it points into args, which must outlive the spawn.
  std::vector<std::string> args{
      testing::Encoder(), "-qscale", "6", "-i", source, "-g", "20", "-an", target};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 2 is opened on /dev/null in the child, so the progress text goes nowhere.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // -1 reports a failed spawn, a value no exit status can take.
  if (spawned != 0) return -1;
  // Waits for the work to be under way: the output exists and has grown.
  for (int i = 0; i < 3000 && !(Exists(target) && std::filesystem::file_size(target) > 0); ++i) {
    // Polls every 10 ms for at most 3000 rounds, about 30 seconds; if the output never grows, the
    // signal is sent anyway.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, signal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Follows the shell convention: a normal exit gives its status, while death by a signal gives
  // 128 plus the signal number, e.g. 143 for SIGTERM.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A 60-second 640x480 clip keeps the encoder busy long enough to be stopped. Both SIGTERM and
// SIGINT must end in a normal exit with status 255, not death by the signal, and the partly
// written output must be gone.
TEST_F(EncoderProgram, AStoppedRunLeavesNoOutput) {
  const std::string source = folder_ / "long.avi";
  clipray::testing::MakeMedia(
      {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=60", "-c:v", "mpeg4"}, source);
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const std::string target = folder_ / "stopped.flv";
    EXPECT_EQ(StopMidway(source, target, signal), 255);
    EXPECT_FALSE(Exists(target));
  }
}

}  // namespace
}  // namespace mmpeg
