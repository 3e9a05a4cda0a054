/*
 * Tests the FLV index on files built in memory with the flv_bytes helpers and read through
 * FlvMemoryInput, plus a few on disk. The tests cover header and DataOffset handling, frame rate
 * from timestamps or onMetaData, picture size from the first video tag, and sound format from the
 * first audio tag. They also cover frame runs and their link to video frames, and how damaged or
 * cut-off files are skipped and reported. Most tests are case tables checked in a loop, with the
 * case name in each failure message.
 */
#include "flv/flv_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "flv/flv_bytes.h"
#include "support/test_support.h"

namespace clipray {
namespace {

using testing::BytesFromHex;
using testing::FlvHeader;
using testing::FlvTag;
using testing::OnMetaData;
using testing::ScriptNumber;
using testing::ScriptString;

// FLV TagType values for audio, video and script data tags.
constexpr uint8_t kAudio = 8, kVideo = 9, kScript = 18;

// A key frame of Sorenson H.263: frame type 1, codec 2, and a picture header of
// 320 x 240 (PictureSize 5).
const std::string kH263Frame = BytesFromHex("12 0000 8402 80 00");

// One key-frame video tag per timestamp, each 22 bytes: an 11-byte header, 7 data bytes and a
// 4-byte PreviousTagSize.
std::string VideoTags(const std::vector<uint32_t>& timestamps) {
  std::string tags;
  for (uint32_t timestamp : timestamps) tags += FlvTag(kVideo, timestamp, kH263Frame);
  return tags;
}

// Spreads count timestamps evenly from first to last, rounding down. The 64-bit product keeps
// large spans from overflowing, and max(count - 1, 1) keeps a count of 1 from dividing by zero,
// which yields just first. Spread(3, 0, 100) gives 0, 50, 100.
std::vector<uint32_t> Spread(int count, uint32_t first, uint32_t last) {
  std::vector<uint32_t> timestamps;
  for (int i = 0; i < count; ++i) {
    timestamps.push_back(
        first + static_cast<uint32_t>(uint64_t{last - first} * i / std::max(count - 1, 1)));
  }
  return timestamps;
}

// A script tag at time 0 whose body is onMetaData with `count` entries.
std::string MetadataTag(std::string_view entries, uint32_t count = 1) {
  return FlvTag(kScript, 0, OnMetaData(count, entries));
}

// Rates are expected in 8.8 fixed point, whole frames in the high byte, so 0x1900 is 25.0. In the
// TimestampExtended case, 0x00FFFFFF and 0x01000000 + 39 are 40 ms apart only if the extended byte
// is read as the top 8 bits, giving 25.0.
TEST(FlvIndex, FrameRateFromTimestamps) {
  struct Case {
    const char* name;
    std::string body;
    size_t frames;
    uint16_t rate;
  };
  std::string framerate25 = MetadataTag(ScriptString("framerate") + ScriptNumber(25));
  std::string framerate2997 = MetadataTag(ScriptString("framerate") + ScriptNumber(29.97));
  std::string framerate0 = MetadataTag(ScriptString("framerate") + ScriptNumber(0));
  // 251 tags over 10 s are 250 gaps of 40 ms, so 25. 299 gaps over 9977 ms give 29.97, rounded to
  // one decimal as 30.0 = 0x1E00. 13 gaps over 1100 ms give 11.82, kept as 11.8: 0x0B and 0.8 ×
  // 256 ≈ 0xCD. With one tag, a framerate of 0, equal timestamps or no video, 12.0 is expected; a
  // positive onMetaData framerate is used when there is only one tag.
  const Case cases[] = {
      {"251 tags over 10 s", VideoTags(Spread(251, 0, 10000)), 251, 0x1900},
      {"300 tags ending at 9977 ms", VideoTags(Spread(300, 0, 9977)), 300, 0x1E00},
      // 121 tags 10 s apart but starting at 50 ms, as video with MP3 sound does:
      // 12.0, where dividing by the last timestamp alone would give 11.9.
      {"video starting at 50 ms", VideoTags(Spread(121, 50, 10050)), 121, 0x0C00},
      {"one decimal: 14 tags over 1.1 s", VideoTags(Spread(14, 0, 1100)), 14, 0x0BCD},
      {"one tag, no metadata", VideoTags({40}), 1, 0x0C00},
      {"one tag, framerate 25", framerate25 + VideoTags({40}), 1, 0x1900},
      {"one tag, framerate 29.97", framerate2997 + VideoTags({0}), 1, 0x1E00},
      {"one tag, framerate 0", framerate0 + VideoTags({0}), 1, 0x0C00},
      {"all tags at 0 ms", VideoTags({0, 0, 0}), 3, 0x0C00},
      {"no video", "", 0, 0x0C00},
      {"TimestampExtended counts", VideoTags({0x00FFFFFF, 0x01000000 + 39}), 2, 0x1900},
  };
  for (const Case& c : cases) {
    std::string bytes = FlvHeader() + c.body;
    FlvMemoryInput input(bytes);
    FlvIndex flv(input, "clip.flv");
    EXPECT_EQ(flv.VideoFrames().size(), c.frames) << c.name;
    EXPECT_EQ(flv.FrameRate(), c.rate) << c.name;
  }
}

TEST(FlvIndex, HeaderAndDataOffset) {
  struct Case {
    const char* name;
    std::string bytes;
    bool isFlv;
    size_t frames;
    uint64_t firstOffset;
  };
  std::string tag = FlvTag(kVideo, 0, kH263Frame);
  // A frame's offset is its tag start plus the 11-byte tag header and the one-byte video header.
  // With DataOffset 9, the tag follows PreviousTagSize0 at 13, so the offset is 25. A DataOffset
  // below 9 is read as 9, and one past the end leaves no frames but still an FLV. A wrong
  // signature, version 2 or an empty file is not an FLV, while "FLV" and a version byte alone are.
  const Case cases[] = {
      {"DataOffset 9", FlvHeader(9) + tag, true, 1, 13 + 12},
      {"DataOffset 13 skips 4 bytes", FlvHeader(13, BytesFromHex("DEADBEEF")) + tag, true, 1,
       17 + 12},
      {"DataOffset 5 is taken as 9", FlvHeader(5) + tag, true, 1, 13 + 12},
      {"DataOffset past the end", FlvHeader(0xFFFFFFFF) + tag, true, 0, 0},
      {"wrong signature", "FLX" + BytesFromHex("01 05 00000009 00000000") + tag, false, 0, 0},
      {"version 2", "FLV" + BytesFromHex("02 05 00000009 00000000") + tag, false, 0, 0},
      {"only the signature", "FLV" + BytesFromHex("01"), true, 0, 0},
      {"empty file", "", false, 0, 0},
  };
  for (const Case& c : cases) {
    FlvMemoryInput input(c.bytes);
    FlvIndex flv(input, "clip.flv");
    EXPECT_EQ(flv.IsFlv(), c.isFlv) << c.name;
    ASSERT_EQ(flv.VideoFrames().size(), c.frames) << c.name;
    if (c.frames > 0) {
      EXPECT_EQ(flv.VideoFrameAt(0).offset, c.firstOffset) << c.name;
    }
    // A file that is not FLV reports frame rate 0, not the 12.0 default, and no sound.
    if (!c.isFlv) {
      EXPECT_EQ(flv.FrameRate(), 0) << c.name;
      EXPECT_FALSE(flv.HasSound()) << c.name;
    }
  }
}

TEST(FlvIndex, PictureSizeOfTheFirstVideoTag) {
  struct Case {
    const char* name;
    std::string body;
    uint8_t codec, frameType;
    uint16_t width, height;
  };
  // The first data byte of a video tag carries the frame type in its high nibble and the codec in
  // its low nibble, as kH263Frame's comment pairs 0x12 with type 1 and codec 2.
  auto video = [](std::string_view hex) { return FlvTag(kVideo, 0, BytesFromHex(hex)); };
  // 20 columns and 15 rows of 16-pixel macroblocks make 320 × 240.
  std::string vp6 = video("14 00 0000 0F14 0000");  // 15 macroblock rows, 20 columns
  // The entries are spelled Width and height, and the case expects both to be taken: 640 × 480
  // instead of the key frame's 320 × 240.
  std::string vp6Metadata = MetadataTag(
      ScriptString("Width") + ScriptNumber(640) + ScriptString("height") + ScriptNumber(480), 2);
  // A script tag that is not onMetaData, ending right after its array marker; when it comes first,
  // VP6 is expected to get no picture size.
  std::string otherScript =
      FlvTag(kScript, 0, BytesFromHex("02") + ScriptString("onCuePoint") + BytesFromHex("08"));
  const Case cases[] = {
      // H.263: start code (17 bits), version (5), temporal reference (8),
      // PictureSize (3), then the custom size fields.
      {"H.263 PictureSize 5", video("12 0000 8402 80"), 2, 1, 320, 240},
      {"H.263 PictureSize 0, 160 x 120", video("12 0000 8400 50 3C 00"), 2, 1, 160, 120},
      {"H.263 PictureSize 1, 1000 x 600", video("22 0000 8000 81 F4 01 2C 00"), 2, 2, 1000, 600},
      {"H.263 PictureSize 7", video("12 0000 8403 80"), 2, 1, 0, 0},
      {"H.263 PictureSize 0 cut short", video("12 0000 8400 50"), 2, 1, 0, 0},
      {"screen video", video("13 3140 30F0"), 3, 1, 320, 240},
      {"screen video cut short", video("13 3140"), 3, 1, 0, 0},
      {"VP6 from the key frame", vp6, 4, 1, 320, 240},
      {"VP6 from onMetaData", vp6Metadata + vp6, 4, 1, 640, 480},
      {"VP6 after another script tag", otherScript + vp6, 4, 1, 0, 0},
      {"other codec", video("17 01 000000"), 7, 1, 0, 0},
      {"empty first tag", video(""), 0, 0, 0, 0},
      {"only the first tag counts", video("13 3140 30F0") + video("12 0000 8402 80"), 3, 1, 320,
       240},
  };
  for (const Case& c : cases) {
    std::string bytes = FlvHeader() + c.body;
    FlvMemoryInput input(bytes);
    FlvIndex flv(input, "clip.flv");
    EXPECT_EQ(flv.VideoCodec(), VideoCodecId{c.codec}) << c.name;
    EXPECT_EQ(flv.FirstFrameType(), c.frameType) << c.name;
    EXPECT_EQ(flv.Width(), c.width) << c.name;
    EXPECT_EQ(flv.Height(), c.height) << c.name;
  }
}

TEST(FlvIndex, FrameRuns) {
  struct Case {
    const char* name;
    std::string bytes;
    uint64_t offset;
    int32_t size;
  };
  std::string frame1000 = FlvTag(kVideo, 0, std::string(1000, '\x12'));
  // Sizes leave out the one-byte video header, so a 1000-byte tag gives 999 at offset 25. A tag
  // cut after 600 bytes ends at file byte 613, so its size is 613 − 25 = 588. A tag with only its
  // header, or with no data, still counts as one frame of size 0.
  const Case cases[] = {
      {"tag of 1000 at 13", FlvHeader() + frame1000, 25, 999},
      {"cut by the end of the file", FlvHeader() + frame1000.substr(0, 600), 25, 13 + 600 - 25},
      {"only the header there", FlvHeader() + frame1000.substr(0, 11), 25, 0},
      {"empty tag", FlvHeader() + FlvTag(kVideo, 0, ""), 25, 0},
  };
  for (const Case& c : cases) {
    FlvMemoryInput input(c.bytes);
    FlvIndex flv(input, "clip.flv");
    ASSERT_EQ(flv.VideoFrameCount(), 1) << c.name;
    EXPECT_EQ(flv.VideoFrameAt(0).offset, c.offset) << c.name;
    EXPECT_EQ(flv.VideoFrameAt(0).size, c.size) << c.name;
    EXPECT_EQ(flv.VideoFrameAt(0).videoIndex, 0u) << c.name;
  }
}

TEST(FlvIndex, SoundFormatAndAudioFrames) {
  struct Case {
    const char* name;
    std::string body;
    uint8_t formatByte;
    uint32_t mp3Header;
    size_t audioFrames;
    std::vector<uint32_t> videoIndexes;
    size_t videoFrames;
  };
  std::string mp3 = FlvTag(kAudio, 0, BytesFromHex("2E FFFB9064") + std::string(413, '\0'));
  std::string video = FlvTag(kVideo, 0, kH263Frame);
  std::string nelly = FlvTag(kAudio, 0, BytesFromHex("6E 0102"));
  std::string aac = FlvTag(kAudio, 0, BytesFromHex("AF 01 2110"));
  // The sound header comes from the first audio tag only. Each audio frame's videoIndex is the
  // number of video frames before it, so nelly video nelly nelly video video nelly gives 0, 1, 1,
  // 3. AAC tags give no audio frames although sound is present, and empty audio tags are left out.
  // An MP3 tag too short for its 4-byte header keeps its frame, with mp3Header 0.
  const Case cases[] = {
      {"MP3 44 kHz 16-bit mono", mp3, 0x2E, 0xFFFB9064, 1, {0}, 0},
      {"audio before, between and after video tags",
       nelly + video + nelly + nelly + video + video + nelly,
       0x6E,
       0,
       4,
       {0, 1, 1, 3},
       3},
      {"AAC keeps no audio frames", aac + video + aac + video, 0xAF, 0, 0, {}, 2},
      {"later formats do not matter", nelly + aac, 0x6E, 0, 2, {0, 0}, 0},
      {"empty audio tags are skipped", FlvTag(kAudio, 0, "") + nelly, 0x6E, 0, 1, {0}, 0},
      {"MP3 header cut short", FlvTag(kAudio, 0, BytesFromHex("2E FFFB")), 0x2E, 0, 1, {0}, 0},
  };
  for (const Case& c : cases) {
    std::string bytes = FlvHeader() + c.body;
    FlvMemoryInput input(bytes);
    FlvIndex flv(input, "clip.flv");
    EXPECT_TRUE(flv.HasSound()) << c.name;
    EXPECT_EQ(flv.SoundHeader().formatByte, c.formatByte) << c.name;
    EXPECT_EQ(flv.SoundHeader().mp3Header, c.mp3Header) << c.name;
    ASSERT_EQ(flv.AudioFrameCount(), c.audioFrames) << c.name;
    for (size_t i = 0; i < c.audioFrames; ++i) {
      EXPECT_EQ(flv.AudioFrameAt(i).videoIndex, c.videoIndexes[i]) << c.name << " " << i;
    }
    EXPECT_EQ(flv.VideoFrameCount(), c.videoFrames) << c.name;
  }
}

TEST(FlvIndex, Mp3SoundHeaderAndFrame) {
  // Each tag's data is a 1-byte sound header, a 4-byte MP3 header and 413 zeros: 418 bytes.
  std::string bytes = FlvHeader() +
                      FlvTag(kAudio, 0, BytesFromHex("2E FFFB9064") + std::string(413, '\0')) +
                      FlvTag(kAudio, 26, BytesFromHex("2E FFFB9064") + std::string(413, '\0'));
  FlvMemoryInput input(bytes);
  FlvIndex flv(input, "clip.flv");
  const SoundFormatHeader& sound = flv.SoundHeader();
  EXPECT_EQ(sound.SoundFormat(), SoundFormatId::kMp3);
  EXPECT_EQ(sound.SoundRateIndex(), 3);
  EXPECT_EQ(sound.SoundIs16Bit(), 1);
  EXPECT_EQ(sound.SoundIsStereo(), 0);
  ASSERT_EQ(flv.AudioFrameCount(), 2u);
  // The size leaves out the sound header byte: 418 − 1.
  EXPECT_EQ(flv.AudioFrameAt(0).size, 417);
  EXPECT_EQ(flv.AudioFrameAt(0).offset, 13u + 12);
  // The second tag starts after the first one's 11-byte header, 418 data bytes and 4-byte
  // PreviousTagSize; its frame starts 12 bytes later.
  EXPECT_EQ(flv.AudioFrameAt(1).offset, 13u + 11 + 418 + 4 + 12);
  // An index past the last frame throws FlvError.
  EXPECT_THROW(flv.AudioFrameAt(2), FlvError);
}

TEST(FlvIndex, WithoutSound) {
  std::string bytes = FlvHeader() + FlvTag(kVideo, 0, kH263Frame);
  FlvMemoryInput input(bytes);
  FlvIndex flv(input, "clip.flv");
  EXPECT_FALSE(flv.HasSound());
  EXPECT_EQ(flv.AudioFrameCount(), 0u);
  EXPECT_THROW(flv.AudioFrameAt(0), FlvError);
  EXPECT_THROW(flv.VideoFrameAt(1), FlvError);
  // Without audio tags the sound header stays zero.
  EXPECT_EQ(flv.SoundHeader().formatByte, 0);
  EXPECT_FALSE(flv.HasSound());
}

TEST(FlvIndex, MetadataLastScriptTagWins) {
  // Only the last onMetaData is kept, so the width from the first one is gone.
  std::string first = MetadataTag(ScriptString("width") + ScriptNumber(100));
  std::string second = MetadataTag(ScriptString("height") + ScriptNumber(200));
  std::string bytes = FlvHeader() + first + FlvTag(kVideo, 0, kH263Frame) + second;
  FlvMemoryInput input(bytes);
  FlvIndex flv(input, "clip.flv");
  ASSERT_NE(flv.Metadata(), nullptr);
  EXPECT_EQ(flv.Metadata()->FindMetadata(kMetaWidth), nullptr);
  EXPECT_EQ(flv.Metadata()->FindMetadata(kMetaHeight)->AsInteger(), 200);
  // Start is the second tag's data, 11 bytes past the tag's start; DataSize leaves out the 11-byte
  // header and the 4-byte PreviousTagSize.
  EXPECT_EQ(flv.Metadata()->Start(), bytes.size() - second.size() + 11);
  EXPECT_EQ(flv.Metadata()->DataSize(), second.size() - 15);
}

TEST(FlvIndex, BadInputEndsTheWalkKeepingWhatWasFound) {
  // Each prefix of this file must be indexed without an exception.
  std::string good = FlvHeader() + MetadataTag(ScriptString("width") + ScriptNumber(320)) +
                     FlvTag(kAudio, 0, BytesFromHex("2E FFFB9064 00")) +
                     FlvTag(kVideo, 0, kH263Frame) + FlvTag(kVideo, 83, kH263Frame);
  // Every prefix of a good file: no more than the whole file's frames.
  for (size_t length = 0; length <= good.size(); ++length) {
    std::string bytes = good.substr(0, length);
    FlvMemoryInput input(bytes);
    FlvIndex flv(input, "clip.flv");
    EXPECT_LE(flv.VideoFrameCount(), 2) << length;
    for (const VideoFrameRun& frame : flv.VideoFrames()) {
      if (frame.size > 0) {
        // Frames with data are checked: no run reaches past the cut.
        EXPECT_LE(frame.offset + frame.size, length) << length;
      }
    }
  }
  struct Case {
    const char* name;
    std::string bytes;
    size_t videoFrames;
  };
  // A second video tag whose DataSize reaches past the end still counts. Zero-size tags are
  // stepped over, and both empty video tags are counted. 100 bytes of 0xFF give no tag, and a tag
  // header cut after 3 bytes adds nothing.
  const Case cases[] = {
      {"DataSize past the end",
       FlvHeader() + FlvTag(kVideo, 0, kH263Frame) +
           BytesFromHex("09 FFFFFF 000028 00 000000 12 0000"),
       2},
      {"zero-size tags",
       FlvHeader() + FlvTag(7, 0, "") + FlvTag(kVideo, 0, "") + FlvTag(kAudio, 0, "") +
           FlvTag(kScript, 0, "") + FlvTag(kVideo, 40, ""),
       2},
      {"garbage after the header", FlvHeader() + std::string(100, '\xFF'), 0},
      {"a header cut off", FlvHeader() + FlvTag(kVideo, 0, kH263Frame) + BytesFromHex("09 0000"),
       1},
  };
  for (const Case& c : cases) {
    FlvMemoryInput input(c.bytes);
    FlvIndex flv(input, "clip.flv");
    EXPECT_EQ(flv.VideoFrames().size(), c.videoFrames) << c.name;
  }
}

// 250 video frames at 25 per second with a sound tag before each; tag k starts
// at TagStarts()[k].
struct LongFlv {
  // Tags start after the 13-byte file header; each audio tag is 21 bytes and each video tag 22, so
  // pairs are 43 bytes apart.
  std::string bytes = FlvHeader();
  // Even entries are audio tags and odd entries video tags; tag 2k + 1 is video frame k.
  std::vector<size_t> tagStarts;
  LongFlv() {
    for (uint32_t frame = 0; frame < 250; ++frame) {
      tagStarts.push_back(bytes.size());
      bytes += FlvTag(kAudio, frame * 40, BytesFromHex("2E FFFB9064 00"));
      tagStarts.push_back(bytes.size());
      bytes += FlvTag(kVideo, frame * 40, kH263Frame);
    }
  }
};

// One linear congruential step per byte, keeping the top byte, whose bits vary more than the low
// ones; the same seed gives the same bytes on every run.
std::string RandomBytes(size_t count, uint32_t seed) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) {
    seed = seed * 1664525 + 1013904223;
    bytes += static_cast<char>(seed >> 24);
  }
  return bytes;
}

// Bytes that are no tag are skipped to the next valid tag, and where they were
// is told: the file and the byte offsets.
TEST(FlvIndex, DamageIsSkippedToTheNextValidTagAndReported) {
  const LongFlv flv;
  // The start of tag 21, the video tag of frame 10: 13 + 10 × 43 + 21 = 464.
  const size_t afterTag20 = flv.tagStarts[21];
  struct Case {
    const char* name;
    std::string bytes;
    size_t videoFrames;
    std::vector<FlvDamage> damage;
    bool mostlyLost;
    std::string report;
  };
  std::string overwritten = flv.bytes;
  // replace keeps the file's length, unlike the insertion case, so the tags under the 5000 bytes
  // are lost.
  overwritten.replace(afterTag20, 5000, RandomBytes(5000, 7));
  // The first whole tag after the overwritten bytes.
  const size_t resumed =
      *std::lower_bound(flv.tagStarts.begin(), flv.tagStarts.end(), afterTag20 + 5000);
  size_t videoLost = 0;  // video tags have odd numbers
  for (size_t tag = 1; tag < flv.tagStarts.size(); tag += 2) {
    // Counts the video tags that began inside the overwritten span.
    videoLost += flv.tagStarts[tag] >= afterTag20 && flv.tagStarts[tag] < resumed;
  }
  // Inserted bytes lose no frames, and the damage spans exactly the insertion. A cut inside tag
  // 301, video frame 150, leaves frames 0 to 149 and a cutOff entry ending at the file's end.
  // Overwriting everything after tag 20 keeps the ten video frames in tags 1 to 19 and marks the
  // file mostly lost. An unknown type-7 tag of 16 bytes is damage from 13 to 29.
  const Case cases[] = {
      {"5000 random bytes after tag 20",
       flv.bytes.substr(0, afterTag20) + RandomBytes(5000, 7) + flv.bytes.substr(afterTag20),
       250,
       {{afterTag20, afterTag20 + 5000, false}},
       false,
       "clip.flv: damaged at byte " + std::to_string(afterTag20) +
           ": 5000 bytes skipped to the next tag at byte " + std::to_string(afterTag20 + 5000)},
      {"5000 bytes after tag 20 overwritten",
       overwritten,
       250 - videoLost,
       {{afterTag20, resumed, false}},
       false,
       ""},
      {"cut off inside a tag",
       flv.bytes.substr(0, flv.tagStarts[301] + 5),
       150,
       {{flv.tagStarts[301], flv.tagStarts[301] + 5, true}},
       false,
       "clip.flv: the file ends inside the tag at byte " + std::to_string(flv.tagStarts[301]) +
           " (cut off at byte " + std::to_string(flv.tagStarts[301] + 5) + ")"},
      {"cut off inside a tag's header",
       flv.bytes.substr(0, flv.tagStarts[300] + 3),
       150,
       {{flv.tagStarts[300], flv.tagStarts[300] + 3, true}},
       false,
       ""},
      {"most of the file overwritten",
       flv.bytes.substr(0, afterTag20) + std::string(flv.bytes.size() - afterTag20, '\xAA'),
       10,
       {{afterTag20, flv.bytes.size(), false}},
       true,
       "clip.flv: damaged at byte " + std::to_string(afterTag20) +
           ": no tag follows; reading stopped there"},
      {"an unknown tag type",
       FlvHeader() + FlvTag(7, 0, "x") + FlvTag(kVideo, 0, kH263Frame),
       1,
       {{13, 13 + 16, false}},
       false,
       ""},
      {"whole", flv.bytes, 250, {}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlvMemoryInput input(c.bytes);
    FlvIndex index(input, "clip.flv");
    EXPECT_EQ(index.VideoFrames().size(), c.videoFrames);
    ASSERT_EQ(index.Damage().size(), c.damage.size());
    for (size_t i = 0; i < c.damage.size(); ++i) {
      EXPECT_EQ(index.Damage()[i].offset, c.damage[i].offset);
      EXPECT_EQ(index.Damage()[i].resumedAt, c.damage[i].resumedAt);
      EXPECT_EQ(index.Damage()[i].cutOff, c.damage[i].cutOff);
    }
    EXPECT_EQ(index.MostlyLost(), c.mostlyLost);
    // Report text is compared only where a case gives one.
    if (!c.report.empty()) {
      EXPECT_EQ(index.DamageReport(), c.report);
    }
    // The report is empty exactly when no damage was found.
    EXPECT_EQ(index.DamageReport().empty(), c.damage.empty());
    // The frames after the damage keep their places in the file.
    for (const VideoFrameRun& frame : index.VideoFrames()) {
      // The byte before each frame's offset is the video header byte, so offsets still point into
      // c.bytes after bytes were inserted or overwritten.
      EXPECT_EQ(c.bytes[frame.offset - 1], kH263Frame[0]);
    }
  }
}

// A file cut off at its end is most of the movie lost when its onMetaData
// says it was more than twice as long.
TEST(FlvIndex, CutOffBeforeHalfOfWhatTheMetadataSaysIsMostlyLost) {
  const LongFlv flv;
  for (double duration : {10.0, 30.0}) {
    SCOPED_TRACE(duration);
    // Uses the long file's tags up to 5 bytes into tag 301, placed after a new metadata tag. Its
    // 150 video frames, 40 ms each, span 6 s, so mostly lost is expected when the duration exceeds
    // twice that, 12 s.
    std::string bytes = FlvHeader() +
                        MetadataTag(ScriptString("duration") + ScriptNumber(duration)) +
                        flv.bytes.substr(13, flv.tagStarts[301] + 5 - 13);
    FlvMemoryInput input(bytes);
    FlvIndex index(input, "clip.flv");
    EXPECT_EQ(index.VideoFrames().size(), 150u);
    EXPECT_EQ(index.MostlyLost(), duration > 12);
  }
}

TEST(FlvIndex, FileStaysOpenForCopyingRuns) {
  testing::TempDir folder;
  std::string path = folder / "clip.flv";
  testing::WriteFile(path,
                     FlvHeader() + FlvTag(kVideo, 0, BytesFromHex("12 0000 8402 80 AABBCC")) +
                         FlvTag(kAudio, 0, BytesFromHex("2E FFFB9064") + std::string(100, '\0')));
  FlvIndex flv(path);
  // The 9 data bytes less the video header byte give a run of 8.
  std::string run(flv.VideoFrameAt(0).size, '\0');
  flv.ReadBytes(flv.VideoFrameAt(0).offset,
                std::span(reinterpret_cast<uint8_t*>(run.data()), run.size()));
  EXPECT_EQ(run, BytesFromHex("0000 8402 80 AABBCC"));

  // The last audio frame claims more bytes than the file holds.
  std::string cut = testing::ReadFile(path);
  // Dropping 60 bytes removes the 4-byte PreviousTagSize and 56 of the audio tag's 105 data bytes.
  testing::WriteFile(path, cut.substr(0, cut.size() - 60));
  FlvIndex shortened(path);
  ASSERT_EQ(shortened.AudioFrameCount(), 1u);
  const AudioFrameRun& audio = shortened.AudioFrameAt(0);
  // 104 is the DataSize of 105 less the sound header byte.
  EXPECT_EQ(audio.size, 104);
  std::vector<uint8_t> buffer(audio.size);
  try {
    shortened.ReadBytes(audio.offset, buffer);
    FAIL() << "expected an error";
  } catch (const FlvError& error) {
    // The read error names the file.
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
  }
}

TEST(FlvIndex, OpenErrorsNameTheFileAndTheReason) {
  testing::TempDir folder;
  testing::WriteFile(folder / "plain", "x");
  struct Case {
    std::string path;
    std::string reason;
  };
  // Each reason is the system's message for the failed open: a missing file, a file used as a
  // folder, and a folder.
  const Case cases[] = {
      {folder / "missing.flv", "No such file or directory"},
      {folder / "plain/clip.flv", "Not a directory"},
      {folder.path(), "Is a directory"},
  };
  for (const Case& c : cases) {
    try {
      FlvIndex flv(c.path);
      FAIL() << "expected an error for " << c.path;
    } catch (const FlvError& error) {
      // The message must begin with the path and contain the reason.
      EXPECT_EQ(std::string(error.what()).find(c.path), 0u) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
}

TEST(FlvIndex, EmptyNameOpensNothing) {
  // An empty name gives an empty index without throwing; only reading bytes fails.
  FlvIndex flv("");
  EXPECT_EQ(flv.VideoFrameCount(), 0);
  EXPECT_EQ(flv.FrameRate(), 0);
  EXPECT_FALSE(flv.HasSound());
  std::vector<uint8_t> buffer(1);
  EXPECT_THROW(flv.ReadBytes(0, buffer), FlvError);
}

}  // namespace
}  // namespace clipray
