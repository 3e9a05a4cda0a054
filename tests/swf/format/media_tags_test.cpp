/*
 * Checks the bytes and minimum SWF versions that the video and streaming-sound records write. Each
 * case builds a fresh record through a factory, so one table drives both the written-bytes check,
 * made through the shared Tag helper, and the RequiredVersion check. Video and Head fill the
 * fields the cases share before a case changes one of them. Sound blocks are framed directly
 * through a TagFrame, as the movie builder frames them. A last group checks that copies own their
 * borrowed bytes and that out-of-range fields throw SwfError.
 */
#include "swf/format/media_tags.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "swf/format/swf_error.h"
#include "swf_bytes.h"

namespace clipray {
namespace {

using testing::HexOfBytes;
using testing::Tag;

// One table row: a label for failure messages, a factory for a fresh record, the expected header
// and body as spaced hex, and the version the record must report.
struct TagCase {
  const char* what;
  std::function<std::unique_ptr<SwfTag>()> make;
  std::string bytes;
  int requiredVersion;
};

std::unique_ptr<DefineVideoStreamTag> Video(VideoCodecId codec) {
  auto video = std::make_unique<DefineVideoStreamTag>();
  video->id = 1;
  video->frameCount = 100;
  video->width = 320;
  video->height = 240;
  video->codec = codec;
  return video;
}

std::unique_ptr<SoundStreamHeadTag> Head(std::unique_ptr<SoundStreamHeadTag> head,
                                         SoundFormatId compression) {
  // Stream and playback share rate 2 and the 16-bit flag, so the playback byte is always 0x0A and
  // the stream byte differs only in its compression nibble: MP3 (2) gives 0x2A, Nellymoser 0x6A,
  // ADPCM 0x1A.
  head->playbackSoundRate = head->streamSoundRate = 2;
  head->playbackSoundSize = head->streamSoundSize = true;
  head->streamSoundCompression = compression;
  head->streamSoundSampleCount = 1470;
  return head;
}

// A SoundStreamBlock framed as the movie builder frames it; MP3 blocks start with their sample
// count and seek samples.
std::string Block(SoundFormatId compression, const std::string& payload) {
  return testing::Written([&](BitWriter& writer) {
    TagFrame block(writer, TagCode::kSoundStreamBlock);
    // Only MP3 blocks carry the extra four bytes, 2304 samples and then 612 seek samples, which
    // appear little-endian as "00 09 64 02".
    if (compression == SoundFormatId::kMp3) {
      writer.PutUInt16(2304);
      writer.PutUInt16(612);
    }
    writer.PutBytes(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    // End patches the length into the header, which the expected bytes show in its long form even
    // for an empty block: "FF 04" and then a four-byte length.
    block.End();
  });
}

TEST(MediaTags, VideoAndSoundRecords) {
  const TagCase cases[] = {
      {"DefineVideoStream 320 x 240, 100 frames, Sorenson H.263",
       [] { return Video(VideoCodecId::kSorensonH263); },
       "3F 0F 0A 00 00 00 01 00 64 00 40 01 F0 00 00 02", 6},
      {"deblocking 4 with smoothing, screen video",
       [] {
         auto video = Video(VideoCodecId::kScreenVideo);
         // Deblocking 4 shifted above the smoothing bit gives the flags byte 0x09 in the expected
         // bytes, and screen video ends the body as codec 03.
         video->deblocking = 4;
         video->smoothing = true;
         return video;
       },
       "3F 0F 0A 00 00 00 01 00 64 00 40 01 F0 00 09 03", 7},
      {"VideoFrame with neither buffer nor payload writer",
       [] {
         auto frame = std::make_unique<VideoFrameTag>();
         frame->streamId = 1;
         frame->frameNumber = 2;
         return frame;
       },
       "44 0F 01 00 02 00", 6},
      {"VideoFrame with a payload writer",
       [] {
         auto frame = std::make_unique<VideoFrameTag>();
         frame->streamId = 1;
         frame->frameNumber = 3;
         frame->SetData({0xAB});  // the writer wins over the buffer
         // The 2 is the count of bytes the writer adds, so the header's length of 6 in "46 0F" is
         // the four fixed bytes plus these two.
         frame->SetPayloadWriter(2, [](const PayloadTag& record, BitWriter& writer) {
           writer.PutByte(static_cast<const VideoFrameTag&>(record).frameNumber);
           writer.PutByte(0xCD);
         });
         return frame;
       },
       "46 0F 01 00 03 00 03 CD", 6},
      {"SoundStreamHead, 22 kHz 16-bit mono MP3, 1470 samples",
       [] { return Head(std::make_unique<SoundStreamHeadTag>(), SoundFormatId::kMp3); },
       "86 04 0A 2A BE 05 00 00", 4},
      {"SoundStreamHead, Nellymoser",
       [] { return Head(std::make_unique<SoundStreamHeadTag>(), SoundFormatId::kNellymoser); },
       "84 04 0A 6A BE 05", 1},
      {"SoundStreamHead2, MP3",
       [] { return Head(std::make_unique<SoundStreamHead2Tag>(), SoundFormatId::kMp3); },
       "46 0B 0A 2A BE 05 00 00", 4},
      {"SoundStreamHead2, Nellymoser",
       [] { return Head(std::make_unique<SoundStreamHead2Tag>(), SoundFormatId::kNellymoser); },
       "44 0B 0A 6A BE 05", 6},
      {"SoundStreamHead2, ADPCM",
       [] { return Head(std::make_unique<SoundStreamHead2Tag>(), SoundFormatId{1}); },
       "44 0B 0A 1A BE 05", 3},
  };
  for (const TagCase& c : cases) {
    auto record = c.make();
    EXPECT_EQ(Tag(*record), c.bytes) << c.what;
    EXPECT_EQ(record->RequiredVersion(), c.requiredVersion) << c.what;
  }
}

TEST(MediaTags, SoundBlocksTakeTheLongHeader) {
  struct BlockCase {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  const BlockCase cases[] = {
      {"SoundStreamBlock of 20 bytes takes the long header",
       Block(SoundFormatId::kNellymoser, std::string(20, 'n')),
       "FF 04 14 00 00 00 " + HexOfBytes(std::string(20, 'n'))},
      {"empty Nellymoser block", Block(SoundFormatId::kNellymoser, ""), "FF 04 00 00 00 00"},
      {"MP3 block with sample count and seek samples", Block(SoundFormatId::kMp3, "mp"),
       "FF 04 06 00 00 00 00 09 64 02 6D 70"},
  };
  for (const BlockCase& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.what;
}

TEST(MediaTags, CopiesAndRefusals) {
  VideoFrameTag frame;
  frame.streamId = 1;
  const uint8_t payload[] = {1, 2, 3};
  // The frame points at the caller's array instead of holding bytes of its own.
  frame.BorrowData(payload, sizeof payload);
  VideoFrameTag copy = frame;
  // The copy reports a different data address yet writes the same tag, so copying a borrowing
  // frame gives the copy bytes of its own.
  EXPECT_NE(copy.Data(), frame.Data());
  EXPECT_EQ(Tag(copy), Tag(frame));

  DefineVideoStreamTag video;
  // 8 is one past the largest value of the three-bit deblocking field, and 4 one past the two-bit
  // sound rate field, so writing either record throws.
  video.deblocking = 8;
  EXPECT_THROW(Tag(video), SwfError);
  SoundStreamHeadTag head;
  head.streamSoundRate = 4;
  EXPECT_THROW(Tag(head), SwfError);
}

}  // namespace
}  // namespace clipray
