// Small sample media for the encoder's whole-program tests, made once per test
// program with the ffmpeg program's lavfi sources, and ways to run the encoder
// and ffprobe on files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace mmpeg::testing {

struct Sample {
  std::string name;       // also the file name
  std::string container;  // what the encoder's description names
  std::string videoCodec, pixelFormat;
  int width = 0, height = 0;
  std::string soundCodec;
  int sampleRate = 0, channels = 0;
  std::string path;  // where it was made
};

// 2 s at 25 frames a second with a sine tone: AVI/MPEG-4, AVI/raw bgr24 + PCM,
// MPEG-1 program stream, ASF/WMV2 + WMA, MP4/H.264 + AAC, 3GP/H.263 + AAC.
const std::vector<Sample>& Samples();
const Sample& SampleNamed(const std::string& name);
// A folder that lives as long as the test program.
const std::string& SampleFolder();

std::string Encoder();
clipray::testing::ProcessResult RunEncoder(const std::vector<std::string>& args);

// Every stream of a file as ffprobe sees it (frames counted), one map a stream.
std::vector<std::map<std::string, std::string>> ProbeStreams(const std::string& path);
// The stream of `type` ("video", "audio"); empty when there is none.
std::map<std::string, std::string> StreamOf(const std::string& path, const std::string& type);

}  // namespace mmpeg::testing
