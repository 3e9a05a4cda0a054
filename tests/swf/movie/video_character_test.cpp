// Embedded video from FLV: video frames, placements and the streamed MP3 and Nellymoser sound,
// frame by frame.
#include "swf/movie/video_character.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "flv/flv_bytes.h"
#include "swf/format/swf_error.h"
#include "swf/movie/movie_builder.h"
#include "swf_tag_reader.h"

namespace clipray {
namespace {

using testing::BytesFromHex;
using testing::Codes;
using testing::FlvHeader;
using testing::FlvTag;
using testing::HexOfBytes;
using testing::ReadTags;
using testing::SwfTag;

constexpr uint8_t kVideoTag = 9;
constexpr uint8_t kAudioTag = 8;

// Distinct bytes for each frame run, so a wrong copy shows.
std::string Bytes(char fill, size_t size) { return std::string(size, fill); }

// Builds an FLV tag by tag and keeps the runs that the movie should copy.
struct FlvBuilder {
  // Starts with the FLV header; each call appends one tag after it.
  std::string bytes = FlvHeader();
  // The runs are stored without their leading format byte, which is what the movie is expected to
  // copy.
  std::vector<std::string> videoRuns, audioRuns;

  // A video tag: the frame-type and codec byte, then `run`.
  void Video(uint32_t time, uint8_t typeAndCodec, const std::string& run) {
    bytes += FlvTag(kVideoTag, time, std::string(1, static_cast<char>(typeAndCodec)) + run);
    videoRuns.push_back(run);
  }
  // An audio tag: the sound-format byte, then `run`.
  void Audio(uint32_t time, uint8_t format, const std::string& run) {
    bytes += FlvTag(kAudioTag, time, std::string(1, static_cast<char>(format)) + run);
    audioRuns.push_back(run);
  }
};

// The movie the output step makes, without link: the video at depth 1 with `frames` frames.
struct BuiltMovie {
  // bytes is declared before input, so it is built first and input reads an already-filled string;
  // swapping the two members would break this.
  explicit BuiltMovie(const std::string& flvBytes) : bytes(flvBytes), input(bytes) {}

  // A negative frame count means one movie frame per video frame of the file.
  std::vector<SwfTag> Build(double rate, bool sound, int frames = -1) {
    movie.SetPixelUnits(true);
    movie.SetSwfVersion(7);
    VideoCharacter& video = movie.AddVideo(std::make_unique<FlvIndex>(input, "in.flv"));
    movie.SetFrameRate(rate);
    placement = &movie.PlaceVideo(video, 1);
    placement->SetSound(sound);
    // Both frame rate and sound are set before frames are shown, since the streamed blocks depend
    // on them.
    movie.ShowFrames(static_cast<uint16_t>(frames < 0 ? video.Reader().VideoFrameCount() : frames));
    movie.BuildBody();
    return ReadTags(movie.BodyStream().ToString());
  }

  std::string bytes;
  FlvMemoryInput input;
  MovieBuilder movie{0, 0, 320, 240, 12, false};
  VideoPlacement* placement = nullptr;
};

// Keeps the tags of one code in order, such as the code-61 frames or the code-26 placements.
std::vector<SwfTag> OfCode(const std::vector<SwfTag>& tags, uint16_t code) {
  std::vector<SwfTag> found;
  for (const SwfTag& tag : tags) {
    if (tag.code == code) found.push_back(tag);
  }
  return found;
}

// "01 00 02 00" + payload: a VideoFrame of character 1.
std::string VideoFrameBody(uint16_t frame, const std::string& payload) {
  // Character 1 and the frame number, each as two little-endian bytes, ahead of the payload.
  return std::string{1, 0, static_cast<char>(frame & 0xFF), static_cast<char>(frame >> 8)} +
         payload;
}

// A Sorenson H.263 FLV of `count` frames at 25 frames per second.
FlvBuilder H263Flv(int count) {
  FlvBuilder flv;
  for (int i = 0; i < count; ++i) {
    // 40 ms apart gives 25 frames per second; only the first tag gets 0x12 and the rest 0x22, and
    // each run grows by one byte with its own letter.
    flv.Video(static_cast<uint32_t>(i * 40), i == 0 ? 0x12 : 0x22,
              Bytes(static_cast<char>('a' + i), 5 + i));
  }
  return flv;
}

TEST(VideoPlacement, OneVideoFramePerMovieFrame) {
  FlvBuilder flv = H263Flv(3);
  BuiltMovie built(flv.bytes);
  std::vector<SwfTag> tags = built.Build(25, false);
  EXPECT_EQ(Codes(tags), "60 61 26 1 61 26 1 61 26 1 0");
  // Id 1, 3 frames, ..., codec 2.
  EXPECT_EQ(HexOfBytes(tags[0].body.substr(0, 4)), "01 00 03 00");
  EXPECT_EQ(HexOfBytes(tags[0].body.substr(8)), "00 02");
  std::vector<SwfTag> frames = OfCode(tags, 61);
  std::vector<SwfTag> places = OfCode(tags, 26);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(frames[k].body, VideoFrameBody(static_cast<uint16_t>(k), flv.videoRuns[k]));
    // The tag must use the long header whenever its body is 63 bytes or more.
    EXPECT_TRUE(frames[k].longHeader || frames[k].body.size() < 63);
  }
  // The first placement differs from the later ones in its first byte, and the last two bytes
  // count the video frame shown.
  EXPECT_EQ(HexOfBytes(places[0].body), "12 01 00 01 00 00 00");
  EXPECT_EQ(HexOfBytes(places[1].body), "13 01 00 01 00 01 00");
  EXPECT_EQ(HexOfBytes(places[2].body), "13 01 00 01 00 02 00");
  EXPECT_EQ(built.movie.FrameCount(), 3);
}

TEST(VideoPlacement, LongerMovieShowsTheVideoAgain) {
  FlvBuilder flv = H263Flv(2);
  // All three audio tags have time 0; only their count matters for how many are taken.
  flv.Audio(0, 0x2E, BytesFromHex("FFFB9064") + Bytes('m', 20));
  flv.Audio(0, 0x2E, BytesFromHex("FFFB9064") + Bytes('n', 20));
  flv.Audio(0, 0x2E, BytesFromHex("FFFB9064") + Bytes('o', 20));
  BuiltMovie built(flv.bytes);
  std::vector<SwfTag> tags = built.Build(25, true, 4);
  // The sound ends with the audio frames: 2 in the first frame, then the third stays unused.
  EXPECT_EQ(Codes(tags), "60 18 19 61 26 1 61 26 1 61 26 1 61 26 1 0");
  std::vector<SwfTag> frames = OfCode(tags, 61);
  std::vector<SwfTag> places = OfCode(tags, 26);
  const char* expected[] = {"12 01 00 01 00 00 00", "13 01 00 01 00 01 00", "13 01 00 01 00 00 00",
                            "13 01 00 01 00 01 00"};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    // With loop on, movie frames 2 and 3 show video frames 0 and 1 again.
    EXPECT_EQ(frames[k].body, VideoFrameBody(static_cast<uint16_t>(k % 2), flv.videoRuns[k % 2]));
    EXPECT_EQ(HexOfBytes(places[k].body), expected[k]);
  }
}

TEST(VideoPlacement, WithoutLoopTheVideoStopsAtItsEnd) {
  FlvBuilder flv = H263Flv(2);
  BuiltMovie built(flv.bytes);
  // The movie is set up by hand here because frame 0 must be shown before the video is placed.
  built.movie.SetPixelUnits(true);
  VideoCharacter& video = built.movie.AddVideo(std::make_unique<FlvIndex>(built.input, "in.flv"));
  built.movie.ShowFrames(1);
  VideoPlacement& placement = built.movie.PlaceVideo(video, 1);
  // loop is cleared before the frames are shown, so the last two frames get no video frame.
  placement.loop = false;
  built.movie.ShowFrames(4);
  built.movie.BuildBody();
  // Frame 0 is before the video's start; frames 1 and 2 show it; 3 and 4 show nothing.
  EXPECT_EQ(Codes(ReadTags(built.movie.BodyStream().ToString())), "60 1 61 26 1 61 26 1 1 1 0");
}

TEST(VideoPlacement, Mp3SoundOf44kHzIn25FramesPerSecond) {
  FlvBuilder flv;
  // 5 video frames give 5 movie frames; 9 audio tags 26 ms apart give more sound than the 5 frames
  // use.
  for (int i = 0; i < 5; ++i) flv.Video(static_cast<uint32_t>(i * 40), 0x22, Bytes('v', 8));
  for (int i = 0; i < 9; ++i) {
    flv.Audio(static_cast<uint32_t>(i * 26), 0x2E,
              BytesFromHex("FFFB9064") + Bytes(static_cast<char>('0' + i), 10 + i));
  }
  BuiltMovie built(flv.bytes);
  std::vector<SwfTag> tags = built.Build(25, true);
  EXPECT_EQ(Codes(tags), "60 18 19 61 26 1 19 61 26 1 19 61 26 1 19 61 26 1 19 61 26 1 0");
  // 44 kHz, 16-bit, mono MP3; 1764 samples per frame; LatencySeek 612.
  EXPECT_EQ(HexOfBytes(OfCode(tags, 18)[0].body), "0E 2E E4 06 64 02");
  struct Block {
    int first, count;
    uint16_t sampleCount, seekSamples;
  };
  // Each frame needs 1764 samples and each MP3 frame has 1152; block k ends at MP3 frame
  // ceil(1764·(k+1)/1152), so 2, 4, 5, 7, 8, and its seek is 1764·k mod 1152, so 0, 612, 72, 684,
  // 144; the ninth MP3 frame is left over.
  const Block blocks[] = {
      {0, 2, 2304, 0}, {2, 2, 2304, 612}, {4, 1, 1152, 72}, {5, 2, 2304, 684}, {7, 1, 1152, 144}};
  std::vector<SwfTag> found = OfCode(tags, 19);
  ASSERT_EQ(found.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Block& block = blocks[i];
    std::string expected{
        static_cast<char>(block.sampleCount & 0xFF), static_cast<char>(block.sampleCount >> 8),
        static_cast<char>(block.seekSamples & 0xFF), static_cast<char>(block.seekSamples >> 8)};
    for (int f = block.first; f < block.first + block.count; ++f) expected += flv.audioRuns[f];
    EXPECT_EQ(HexOfBytes(found[i].body), HexOfBytes(expected));
    // Every block is written with the long header, whatever its length.
    EXPECT_TRUE(found[i].longHeader);
  }
}

TEST(VideoPlacement, Mp3SoundOf22kHzIn12FramesPerSecond) {
  FlvBuilder flv;
  flv.Video(0, 0x12, Bytes('v', 4));
  // Header FFF3 is an MPEG-2 layer III frame, which the SamplesPerMp3Frame cases give 576 samples.
  flv.Audio(0, 0x2A, BytesFromHex("FFF39064") + Bytes('a', 4));
  BuiltMovie built(flv.bytes);
  std::vector<SwfTag> tags = built.Build(12, true);
  // 22 kHz 16-bit mono; 1838 samples per frame (1837.5 to even); 1838 mod 576 = 110.
  EXPECT_EQ(HexOfBytes(OfCode(tags, 18)[0].body), "0A 2A 2E 07 6E 00");
}

TEST(VideoPlacement, Mp3BlockNeedsAllItsFrames) {
  // At 25 frames per second the first frame takes 2 MP3 frames and the second 2 more.
  struct Case {
    int audioFrames;
    const char* codes;
  };
  // With 3 MP3 frames, frame 1 needs a fourth and gets no block, and no later frame gets one
  // either; with 4, frame 2 would need a fifth and stops there.
  const Case cases[] = {
      {3, "60 18 19 61 26 1 61 26 1 61 26 1 0"},
      {4, "60 18 19 61 26 1 19 61 26 1 61 26 1 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.audioFrames);
    FlvBuilder flv = H263Flv(3);
    for (int i = 0; i < c.audioFrames; ++i)
      flv.Audio(0, 0x2E, BytesFromHex("FFFB9064") + Bytes('s', 6));
    BuiltMovie built(flv.bytes);
    EXPECT_EQ(Codes(built.Build(25, true)), c.codes);
  }
}

TEST(VideoPlacement, NellymoserBlocksFollowTheVideoIndex) {
  FlvBuilder flv;
  // Audio tags go to the block of the video frame they precede: A to frame 0, B to frame 1, none
  // to frame 2, C and D to frame 3, nothing to frame 4.
  flv.Audio(0, 0x6A, Bytes('A', 7));
  flv.Video(0, 0x12, Bytes('0', 3));
  flv.Audio(40, 0x6A, Bytes('B', 9));
  flv.Video(40, 0x22, Bytes('1', 3));
  flv.Video(80, 0x22, Bytes('2', 3));
  flv.Audio(120, 0x6A, Bytes('C', 5));
  flv.Audio(120, 0x6A, Bytes('D', 6));
  flv.Video(120, 0x22, Bytes('3', 3));
  flv.Video(160, 0x22, Bytes('4', 3));
  BuiltMovie built(flv.bytes);
  std::vector<SwfTag> tags = built.Build(25, true);
  EXPECT_EQ(Codes(tags), "60 18 19 61 26 1 19 61 26 1 19 61 26 1 19 61 26 1 61 26 1 0");
  // Nellymoser 22 kHz 16-bit mono, 882 samples per frame, no LatencySeek.
  EXPECT_EQ(HexOfBytes(OfCode(tags, 18)[0].body), "0A 6A 72 03");
  std::vector<SwfTag> blocks = OfCode(tags, 19);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].body, flv.audioRuns[0]);
  EXPECT_EQ(blocks[1].body, flv.audioRuns[1]);
  // Frame 2 has no audio before it, so it still gets a block, but an empty one.
  EXPECT_EQ(blocks[2].body, "");
  // After the last audio tag, frame 4 gets no block at all, so there are four, not five.
  EXPECT_EQ(blocks[3].body, flv.audioRuns[2] + flv.audioRuns[3]);
  // The empty block, as written: FF 04 00 00 00 00.
  const std::string body = built.movie.BodyStream().ToString();
  EXPECT_NE(HexOfBytes(body).find("01 00 40 00 FF 04 00 00 00 00 47 0F"), std::string::npos);
}

TEST(VideoPlacement, SoundThatIsNotStreamedGetsAHeadOnly) {
  struct Case {
    const char* name;
    bool audio;
    bool soundOn;
    const char* codes;
  };
  // Without audio or with sound off there is no code 18 at all; AAC audio gets a code-18 head but
  // never a code-19 block.
  const Case cases[] = {
      {"no audio", false, true, "60 61 26 1 61 26 1 0"},
      {"sound off", true, false, "60 61 26 1 61 26 1 0"},
      {"AAC", true, true, "60 18 61 26 1 61 26 1 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlvBuilder flv = H263Flv(2);
    if (c.audio) flv.Audio(0, 0xAF, BytesFromHex("0110") + Bytes('x', 5));
    BuiltMovie built(flv.bytes);
    std::vector<SwfTag> tags = built.Build(25, c.soundOn);
    EXPECT_EQ(Codes(tags), c.codes);
    if (c.audio && c.soundOn) {
      EXPECT_EQ(HexOfBytes(tags[1].body), "0F AF E4 06");
    }
  }
}

TEST(VideoPlacement, PayloadsByCodec) {
  struct Case {
    const char* name;
    uint8_t first, later;  // frame type and codec bytes of the two tags
    const char* runs[2];
    const char* payloads[2];
  };
  // Screen video keeps the format byte ahead of the run; VP6, with or without alpha, drops the
  // run's first byte; H.263 copies the run as it is.
  const Case cases[] = {
      // Screen video: each frame keeps its own tag's frame type (1 key, 2 inter).
      {"screen video", 0x13, 0x23, {"014000F0", "0140"}, {"13 01 40 00 F0", "23 01 40"}},
      {"screen video 2", 0x16, 0x26, {"6162", ""}, {"16 61 62", "26"}},
      {"VP6", 0x14, 0x24, {"00767036", "00"}, {"76 70 36", ""}},
      {"VP6 with alpha", 0x15, 0x25, {"0761", "077A"}, {"61", "7A"}},
      {"H.263", 0x12, 0x22, {"00008402", ""}, {"00 00 84 02", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlvBuilder flv;
    flv.Video(0, c.first, BytesFromHex(c.runs[0]));
    flv.Video(40, c.later, BytesFromHex(c.runs[1]));
    BuiltMovie built(flv.bytes);
    std::vector<SwfTag> frames = OfCode(built.Build(25, false), 61);
    ASSERT_EQ(frames.size(), 2u);
    for (int k = 0; k < 2; ++k) {
      const std::string numbers = k == 0 ? "01 00 00 00" : "01 00 01 00";
      const std::string payload = c.payloads[k];
      // An empty payload leaves just the four number bytes, with no trailing space in the hex.
      EXPECT_EQ(HexOfBytes(frames[k].body), payload.empty() ? numbers : numbers + " " + payload);
    }
  }
}

// A screen-video tag without data has no frame-type byte of its own: its
// frame takes the first tag's.
TEST(VideoPlacement, ScreenVideoFrameOfAnEmptyTagTakesTheFirstFramesType) {
  FlvBuilder flv;
  flv.Video(0, 0x13, BytesFromHex("014000F0"));
  // A raw tag with an empty body, which has no format byte at all.
  flv.bytes += testing::FlvTag(kVideoTag, 40, "");
  flv.Video(80, 0x23, BytesFromHex("01"));
  BuiltMovie built(flv.bytes);
  std::vector<SwfTag> frames = OfCode(built.Build(25, false), 61);
  ASSERT_EQ(frames.size(), 3u);
  // Frame 1 gets only the first tag's format byte 13, not 23 from the tag after it.
  EXPECT_EQ(HexOfBytes(frames[1].body), "01 00 01 00 13");
  EXPECT_EQ(HexOfBytes(frames[2].body), "01 00 02 00 23 01");
}

TEST(VideoPlacement, SoundThatCannotBeStreamedFailsTheBuild) {
  struct Case {
    const char* name;
    double rate;
    const char* mp3Header;
    const char* message;
  };
  // Each case must fail at build time with an SwfError naming the cause and the input file.
  const Case cases[] = {
      {"frame rate 0", 0, "FFFB9064", "frame rate of 0"},
      {"reserved version", 25, "FFEB9064", "reserved value 1"},
      {"reserved layer", 25, "FFF99064", "reserved value 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlvBuilder flv = H263Flv(2);
    flv.Audio(0, 0x2E, BytesFromHex(c.mp3Header) + Bytes('s', 6));
    BuiltMovie built(flv.bytes);
    try {
      // Reaching the next line means no error was thrown, which fails the case.
      built.Build(c.rate, true);
      ADD_FAILURE() << "no error";
    } catch (const SwfError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("in.flv"), std::string::npos) << error.what();
    }
  }
}

TEST(VideoPlacement, NoVideoFramesFailTheBuild) {
  FlvBuilder flv;
  BuiltMovie built(flv.bytes);
  // An FLV with only its header has no video frames, so building even one frame throws FlvError.
  EXPECT_THROW(built.Build(12, false, 1), FlvError);
}

TEST(VideoPlacement, RunCutOffByTheEndOfTheFileFailsTheBuild) {
  FlvBuilder flv = H263Flv(1);
  flv.Audio(0, 0x2E, BytesFromHex("FFFB9064") + Bytes('s', 100));
  flv.Audio(0, 0x2E, BytesFromHex("FFFB9064") + Bytes('s', 100));
  // Cutting 50 bytes off ends the file inside the last audio run, so copying it while building
  // throws FlvError.
  flv.bytes.resize(flv.bytes.size() - 50);
  BuiltMovie built(flv.bytes);
  EXPECT_THROW(built.Build(25, true), FlvError);
}

TEST(VideoPlacement, OnlyOneVideoStreamsItsSound) {
  FlvBuilder flv = H263Flv(1);
  flv.Audio(0, 0x2E, BytesFromHex("FFFB9064"));
  BuiltMovie built(flv.bytes);
  VideoCharacter& first = built.movie.AddVideo(std::make_unique<FlvIndex>(built.input, "a.flv"));
  VideoCharacter& second = built.movie.AddVideo(std::make_unique<FlvIndex>(built.input, "b.flv"));
  VideoPlacement& one = built.movie.PlaceVideo(first, 1);
  VideoPlacement& two = built.movie.PlaceVideo(second, 2);
  // Turning sound on for the second placement turns it off on the first, so at most one placement
  // streams sound.
  one.SetSound(true);
  EXPECT_TRUE(one.Sound());
  two.SetSound(true);
  EXPECT_FALSE(one.Sound());
  EXPECT_TRUE(two.Sound());
}

TEST(SamplesPerMp3Frame, ByVersionAndLayer) {
  struct Case {
    uint32_t header;
    uint32_t samples;
  };
  // MPEG-1 layers I, II and III have 384, 1152 and 1152 samples; MPEG-2 and 2.5 have 384, 1152 and
  // 576.
  const Case cases[] = {
      {0xFFFF9064, 384}, {0xFFFD9064, 1152}, {0xFFFB9064, 1152},  // MPEG-1 layers I, II, III
      {0xFFF79064, 384}, {0xFFF59064, 1152}, {0xFFF39064, 576},   // MPEG-2
      {0xFFE79064, 384}, {0xFFE59064, 1152}, {0xFFE39064, 576},   // MPEG-2.5
  };
  for (const Case& c : cases)
    EXPECT_EQ(SamplesPerMp3Frame(c.header), c.samples) << std::hex << c.header;
  // A reserved version or a reserved layer in the header throws SwfError instead of returning a
  // count.
  EXPECT_THROW(SamplesPerMp3Frame(0xFFEB9064), SwfError);
  EXPECT_THROW(SamplesPerMp3Frame(0xFFF99064), SwfError);
}

}  // namespace
}  // namespace clipray
