#include "encoder_samples.h"

#include <gtest/gtest.h>

#include <sstream>

namespace mmpeg::testing {

using clipray::testing::MakeMedia;
using clipray::testing::ProcessResult;
using clipray::testing::RunProgram;
using clipray::testing::TempDir;

const std::string& SampleFolder() {
  static const TempDir folder;
  return folder.path();
}

const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = [] {
    std::vector<Sample> made = {
        {"mpeg4.avi", "avi", "mpeg4", "yuv420p", 320, 240, "pcm_s16le", 44100, 2, ""},
        {"raw.avi", "avi", "rawvideo", "bgr24", 320, 240, "pcm_s16le", 44100, 2, ""},
        {"program.mpg", "mpeg", "mpeg1video", "yuv420p", 320, 240, "mp2", 44100, 2, ""},
        {"windows.wmv", "asf", "wmv2", "yuv420p", 320, 240, "wmav2", 44100, 2, ""},
        {"movie.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "h264", "yuv420p", 320, 240, "aac", 44100, 2, ""},
        {"phone.3gp", "mov,mp4,m4a,3gp,3g2,mj2", "h263", "yuv420p", 176, 144, "aac", 22050, 1, ""},
    };
    const std::map<std::string, std::vector<std::string>> codecs = {
        {"mpeg4.avi", {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}},
        {"raw.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le"}},
        {"program.mpg", {"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"}},
        {"windows.wmv", {"-c:v", "wmv2", "-c:a", "wmav2"}},
        {"movie.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"phone.3gp", {"-c:v", "h263", "-c:a", "aac"}},
    };
    for (Sample& sample : made) {
      sample.path = SampleFolder() + "/" + sample.name;
      const std::string size = std::to_string(sample.width) + "x" + std::to_string(sample.height);
      std::vector<std::string> args{
          "-f",  "lavfi",
          "-i",  "testsrc=size=" + size + ":rate=25:duration=2",
          "-f",  "lavfi",
          "-i",  "sine=duration=2:sample_rate=" + std::to_string(sample.sampleRate),
          "-ac", std::to_string(sample.channels)};
      const std::vector<std::string>& extra = codecs.at(sample.name);
      args.insert(args.end(), extra.begin(), extra.end());
      MakeMedia(args, sample.path);
    }
    return made;
  }();
  return samples;
}

const Sample& SampleNamed(const std::string& name) {
  for (const Sample& sample : Samples()) {
    if (sample.name == name) return sample;
  }
  throw std::runtime_error("no sample " + name);
}

std::string Encoder() { return clipray::testing::ProgramDir() + "/mmpeg"; }

ProcessResult RunEncoder(const std::vector<std::string>& args) {
  std::vector<std::string> argv{Encoder()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv);
}

std::vector<std::map<std::string, std::string>> ProbeStreams(const std::string& path) {
  const ProcessResult result =
      RunProgram({"ffprobe", "-v", "error", "-count_frames", "-show_streams", path});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  std::vector<std::map<std::string, std::string>> streams;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    if (line == "[STREAM]") {
      streams.emplace_back();
    } else if (const size_t equals = line.find('=');
               equals != std::string::npos && !streams.empty()) {
      streams.back()[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return streams;
}

std::map<std::string, std::string> StreamOf(const std::string& path, const std::string& type) {
  for (auto& stream : ProbeStreams(path)) {
    if (stream["codec_type"] == type) return stream;
  }
  return {};
}

}  // namespace mmpeg::testing
