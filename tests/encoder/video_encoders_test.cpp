#include "encoder/video_encoders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mmpeg {
namespace {

constexpr int kWidth = 64, kHeight = 48;

// Each test's encoders: 25 pictures a second, `interval` pictures a key-frame
// interval, at a fixed quantiser.
VideoEncoders::Open Opener(int interval) {
  return [=] {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FLV1);
    CodecPtr encoder = NewCodecContext(codec);
    encoder->width = kWidth;
    encoder->height = kHeight;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = {1, 25};
    encoder->gop_size = interval;
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = 6 * FF_QP2LAMBDA;
    Check(avcodec_open2(encoder.get(), codec, nullptr), "opening the encoder");
    return encoder;
  };
}

// A moving, changing picture, so that every packet differs.
FramePtr Picture(int64_t number, int64_t pts, int quality) {
  FramePtr picture = NewFrame();
  picture->width = kWidth;
  picture->height = kHeight;
  picture->format = AV_PIX_FMT_YUV420P;
  Check(av_frame_get_buffer(picture.get(), 0), "picture buffer");
  for (int plane = 0; plane < 3; ++plane) {
    const int width = plane == 0 ? kWidth : kWidth / 2, height = plane == 0 ? kHeight : kHeight / 2;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        picture->data[plane][y * picture->linesize[plane] + x] =
            static_cast<uint8_t>((x * 3 + y * 5 + number * (plane + 2)) ^ (x * y + number));
      }
    }
  }
  picture->pts = pts;
  picture->quality = quality;
  return picture;
}

struct Packet {
  std::string bytes;
  int64_t pts;
  bool key;
};

std::vector<Packet> Encode(VideoEncoders& encoders, int64_t pictures) {
  std::vector<Packet> packets;
  const VideoEncoders::Sink keep = [&](AVPacket& packet) {
    packets.push_back(
        {std::string(reinterpret_cast<const char*>(packet.data), static_cast<size_t>(packet.size)),
         packet.pts, (packet.flags & AV_PKT_FLAG_KEY) != 0});
  };
  for (int64_t i = 0; i < pictures; ++i) {
    encoders.Send(Picture(i, i * 2, encoders.codec().global_quality), keep);
  }
  encoders.Finish(keep);
  return packets;
}

// Decodes every packet with the library's decoder; false at the first one it refuses.
bool Decodes(const std::vector<Packet>& packets) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_FLV1);
  CodecPtr decoder = NewCodecContext(codec);
  decoder->err_recognition = AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM;
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return false;
  const PacketPtr packet = NewPacket();
  const FramePtr frame = NewFrame();
  int decoded = 0;
  for (const Packet& each : packets) {
    if (av_new_packet(packet.get(), static_cast<int>(each.bytes.size())) < 0) return false;
    std::copy(each.bytes.begin(), each.bytes.end(), packet->data);
    if (avcodec_send_packet(decoder.get(), packet.get()) < 0) return false;
    av_packet_unref(packet.get());
    while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) ++decoded;
  }
  avcodec_send_packet(decoder.get(), nullptr);
  while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) ++decoded;
  return decoded == static_cast<int>(packets.size());
}

TEST(SetPictureNumber, WritesTheNumberOneEncoderWouldAndNothingElse) {
  struct Case {
    int64_t frame;
    AVRational timeBase;
    unsigned expected;
  } const cases[] = {
      {0, {1, 25}, 0},       {5, {1, 25}, 6}, {250, {1, 25}, 300 & 0xff},
      {7, {1001, 30000}, 7}, {1, {1, 15}, 2}, {100000, {1, 30}, 100000 & 0xff},
      {3, {1, 60}, 1},
  };
  for (const Case& each : cases) {
    // Start code, version 1, picture number 0x55, then other fields.
    uint8_t header[] = {0x00, 0x00, 0x84, 0x15, 0x6a, 0xff};
    AVPacket packet{};
    packet.data = header;
    packet.size = sizeof header;
    SetPictureNumber(packet, each.frame, each.timeBase);
    const unsigned number = (header[2] & 0x03u) << 6 | header[3] >> 2;
    EXPECT_EQ(number, each.expected) << each.frame;
    EXPECT_EQ(header[2] & 0xfc, 0x84);
    EXPECT_EQ(header[3] & 0x03, 0x15 & 0x03);
    EXPECT_EQ(header[4], 0x6a);
  }
  uint8_t notAHeader[] = {0x12, 0x00, 0x84, 0x15};
  AVPacket packet{};
  packet.data = notAHeader;
  packet.size = sizeof notAHeader;
  SetPictureNumber(packet, 9, {1, 25});
  EXPECT_EQ(notAHeader[3], 0x15);
}

TEST(VideoEncoders, SeveralEncodersMakeTheStreamOneWouldAtAFixedQuantiser) {
  constexpr int64_t kPictures = 95;
  VideoEncoders alone(Opener(10), 1, 10, 4);
  const std::vector<Packet> expected = Encode(alone, kPictures);
  ASSERT_EQ(expected.size(), static_cast<size_t>(kPictures));
  ASSERT_TRUE(Decodes(expected));
  struct Case {
    int count;
    int64_t run;
    size_t waiting;
  } const cases[] = {{2, 10, 12}, {2, 10, 1}, {3, 10, 5}, {4, 20, 22}, {2, 200, 12}};
  for (const Case& each : cases) {
    SCOPED_TRACE(std::to_string(each.count) + " encoders, runs of " + std::to_string(each.run));
    VideoEncoders encoders(Opener(10), each.count, each.run, each.waiting);
    const std::vector<Packet> packets = Encode(encoders, kPictures);
    ASSERT_EQ(packets.size(), expected.size());
    for (size_t i = 0; i < packets.size(); ++i) {
      EXPECT_EQ(packets[i].pts, expected[i].pts) << i;
      EXPECT_EQ(packets[i].key, expected[i].key) << i;
      EXPECT_EQ(packets[i].bytes, expected[i].bytes) << i;
    }
    EXPECT_TRUE(Decodes(packets));
  }
}

TEST(VideoEncoders, EveryRunStartsWithAKeyFrameAndThePictureNumbersCountOn) {
  constexpr int64_t kPictures = 60;
  VideoEncoders alone(Opener(12), 1, 12, 4);
  const std::vector<Packet> expected = Encode(alone, kPictures);
  // Runs shorter than the key-frame interval: each starts with a key frame
  // all the same, so the packets differ from one encoder's.
  VideoEncoders pair(Opener(12), 2, 8, 8);
  const std::vector<Packet> packets = Encode(pair, kPictures);
  ASSERT_EQ(packets.size(), expected.size());
  for (size_t i = 0; i < packets.size(); ++i) {
    EXPECT_TRUE(packets[i].key || i % 8 != 0) << i;
    EXPECT_EQ(packets[i].pts, expected[i].pts) << i;
    // Start code, version, picture number and the first bits of the size.
    EXPECT_EQ(packets[i].bytes.substr(0, 4), expected[i].bytes.substr(0, 4)) << i;
  }
  EXPECT_TRUE(Decodes(packets));
}

TEST(VideoEncoders, AnEncodersFailureEndsTheRunWithItsReason) {
  for (const int count : {1, 2}) {
    VideoEncoders encoders(Opener(5), count, 5, 4);
    const VideoEncoders::Sink ignore = [](AVPacket&) {};
    try {
      // The encoder refuses a picture timed before the one it had.
      for (int64_t i = 0; i < 30; ++i) {
        encoders.Send(Picture(i, i == 22 ? 0 : i, encoders.codec().global_quality), ignore);
      }
      encoders.Finish(ignore);
      ADD_FAILURE() << count << " encoders took a picture out of time";
    } catch (const EncoderError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("video encoding: ", 0), 0u) << error.what();
    }
  }
}

}  // namespace
}  // namespace mmpeg
