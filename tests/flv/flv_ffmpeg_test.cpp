// FLVs written by the ffmpeg program, read by us and by ffprobe: both must see
// the same frames at the same places.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <vector>

#include "flv/flv_index.h"
#include "support/test_support.h"

namespace clipray {
namespace {

// One packet as ffprobe reports it: the position of its tag in the file and the payload size.
struct Packet {
  uint64_t tagPosition;
  int32_t size;
};

struct Probe {
  std::vector<Packet> video, audio;
  int width = 0, height = 0;
};

// Runs ffprobe twice. The first run prints one codec_type,size,pos line per packet, split into
// video and audio in file order. The second prints the video stream's size as WxH; if that does
// not parse, width and height stay 0.
Probe RunProbe(const std::string& path) {
  Probe probe;
  testing::ProcessResult packets =
      testing::RunProgram({"ffprobe", "-v", "error", "-show_packets", "-show_entries",
                           "packet=codec_type,size,pos", "-of", "csv=p=0", path});
  EXPECT_EQ(packets.exitCode, 0) << packets.output;
  std::istringstream lines(packets.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::string type, size, pos;
    std::istringstream fields(line);
    std::getline(fields, type, ',');
    std::getline(fields, size, ',');
    std::getline(fields, pos, ',');
    // Fields are read in the order ffprobe prints them; any type other than "video" goes to audio.
    Packet packet{std::stoull(pos), std::stoi(size)};
    (type == "video" ? probe.video : probe.audio).push_back(packet);
  }
  testing::ProcessResult stream =
      testing::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                           "stream=width,height", "-of", "csv=p=0:s=x", path});
  std::sscanf(stream.output.c_str(), "%dx%d", &probe.width, &probe.height);
  return probe;
}

// Each case encodes a short clip with the ffmpeg program, then checks the index against ffprobe:
// codec, picture size, metadata width, and every frame's place and size.
TEST(FlvIndex, AgreesWithFfprobeOnFfmpegFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    VideoCodecId codec;
    std::optional<SoundFormatId> soundFormat;
    // Rate index 2 goes with the -ar 22050 that the cases with sound ask for.
    uint8_t soundRateIndex;
    // Expected as the testsrc rate times 256, so rate=12 gives 0x0C00.
    uint16_t frameRate;
  };
  // A two-second sine tone shared by the cases with sound.
  const std::vector<std::string> sine{"-f", "lavfi", "-i", "sine=duration=2:sample_rate=22050"};
  // Appends b to a copy of a, so the input options come before the codec options on the ffmpeg
  // command line.
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      // Video starts near 50 ms behind the MP3 encoder's delay; still 12.0.
      {"flv1 + MP3",
       with({"-f", "lavfi", "-i", "testsrc=size=176x144:rate=12:duration=2"},
            with(sine, {"-c:v", "flv1", "-c:a", "libmp3lame", "-ar", "22050"})),
       VideoCodecId::kSorensonH263, SoundFormatId::kMp3, 2, 0x0C00},
      {"flv1 + Nellymoser, wide picture",
       with({"-f", "lavfi", "-i", "testsrc=size=320x200:rate=15:duration=2"},
            with(sine, {"-c:v", "flv1", "-c:a", "nellymoser", "-ar", "22050"})),
       VideoCodecId::kSorensonH263, SoundFormatId::kNellymoser, 2, 0x0F00},
      {"screen video",
       {"-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=1", "-c:v", "flashsv"},
       VideoCodecId::kScreenVideo,
       std::nullopt,
       0,
       0x0A00},
  };
  testing::TempDir folder;
  for (const Case& c : cases) {
    std::string path = folder / "sample.flv";
    testing::MakeMedia(c.args, path);
    Probe probe = RunProbe(path);
    FlvIndex flv(path);

    EXPECT_EQ(flv.VideoCodec(), c.codec) << c.name;
    EXPECT_EQ(flv.Width(), probe.width) << c.name;
    EXPECT_EQ(flv.Height(), probe.height) << c.name;
    EXPECT_EQ(flv.FrameRate(), c.frameRate) << c.name;
    ASSERT_NE(flv.Metadata(), nullptr) << c.name;
    const ScriptValue* width = flv.Metadata()->FindMetadata(kMetaWidth);
    ASSERT_NE(width, nullptr) << c.name;
    EXPECT_EQ(width->AsInteger(), probe.width) << c.name;
    // ASSERT rather than EXPECT, because the loop below indexes probe.video by the index's count.
    ASSERT_EQ(flv.VideoFrameCount(), probe.video.size()) << c.name;
    ASSERT_GT(probe.video.size(), 0u) << c.name;
    for (size_t i = 0; i < probe.video.size(); ++i) {
      // The index points past the 11-byte tag header and the one-byte video header, so its offset
      // is ffprobe's tag position plus 12, and its size equals ffprobe's packet size.
      EXPECT_EQ(flv.VideoFrameAt(i).offset, probe.video[i].tagPosition + 12) << c.name << i;
      EXPECT_EQ(flv.VideoFrameAt(i).size, probe.video[i].size) << c.name << i;
    }
    ASSERT_EQ(flv.AudioFrameCount(), probe.audio.size()) << c.name;
    for (size_t i = 0; i < probe.audio.size(); ++i) {
      EXPECT_EQ(flv.AudioFrameAt(i).offset, probe.audio[i].tagPosition + 12) << c.name << i;
      EXPECT_EQ(flv.AudioFrameAt(i).size, probe.audio[i].size) << c.name << i;
    }
    EXPECT_EQ(flv.HasSound(), c.soundFormat.has_value()) << c.name;
    // The screen video case has no sound, so its sound header is not checked.
    if (!c.soundFormat) continue;
    EXPECT_EQ(flv.SoundHeader().SoundFormat(), c.soundFormat) << c.name;
    EXPECT_EQ(flv.SoundHeader().SoundRateIndex(), c.soundRateIndex) << c.name;
    if (c.soundFormat == SoundFormatId::kMp3) {
      // An MP3 frame header begins with the 0xFF sync byte.
      EXPECT_EQ(flv.SoundHeader().mp3Header >> 24, 0xFFu) << c.name;
    }
  }
}

}  // namespace
}  // namespace clipray
