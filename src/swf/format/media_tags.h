// Embedded video and streamed sound: DefineVideoStream, VideoFrame and SoundStreamHead/2. The
// payloads are the source's compressed bytes, never decoded; the movie builder frames the
// SoundStreamBlocks itself with TagFrame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "flv/codec_ids.h"
#include "swf/format/tag.h"

namespace clipray {

// The video character (code 60): size, frame count and codec of one embedded stream.
class DefineVideoStreamTag : public SwfTag {
 public:
  DefineVideoStreamTag() : SwfTag(TagCode::kDefineVideoStream) {}
  // 7 for screen video, else 6.
  int RequiredVersion() const override { return codec == VideoCodecId::kScreenVideo ? 7 : 6; }
  // Raises SwfError for a deblocking value above 7.
  void WriteBody(BitWriter& writer) const override;

  uint16_t id = 0;
  VideoCodecId codec{};
  uint16_t height = 0;
  uint16_t frameCount = 0;
  // 3 bits; 0 leaves deblocking to the video data.
  uint8_t deblocking = 0;
  bool smoothing = false;
  uint16_t width = 0;
};

// Base of the records that carry an opaque payload: a buffer (owned or borrowed), or a payload
// writer called at write time instead, which writes as many bytes as it was set with.
class PayloadTag : public SwfTag {
 public:
  // Appends the payload through the tag's writer; the context lives in the callable.
  using PayloadWriter = std::function<void(const PayloadTag& record, BitWriter& writer)>;

  // A copy owns its bytes, even when the original borrows them.
  PayloadTag(const PayloadTag& other);
  PayloadTag& operator=(const PayloadTag&) = delete;

  // The record keeps its own copy.
  void SetData(std::vector<uint8_t> bytes);
  // The record writes bytes that the caller keeps alive until the tag is written.
  void BorrowData(const uint8_t* data, size_t size);
  void SetPayloadWriter(size_t size, PayloadWriter writer);
  // The payload's length, from the buffer or as the payload writer was set.
  size_t PayloadSize() const { return payloadWriter_ ? writerSize_ : dataSize_; }
  const uint8_t* Data() const { return data_; }
  size_t DataSize() const { return dataSize_; }

 protected:
  using SwfTag::SwfTag;
  // The payload writer when set, else the buffer.
  void WritePayload(BitWriter& writer) const;

 private:
  std::vector<uint8_t> ownedData_;
  const uint8_t* data_ = nullptr;
  size_t dataSize_ = 0;
  PayloadWriter payloadWriter_;
  size_t writerSize_ = 0;
};

// One compressed frame (code 61) of the DefineVideoStream with id `streamId`, `frameNumber`
// counted from 0.
class VideoFrameTag : public PayloadTag {
 public:
  VideoFrameTag() : PayloadTag(TagCode::kVideoFrame) {}
  int RequiredVersion() const override { return 6; }
  void WriteBody(BitWriter& writer) const override;
  // Known without writing: the payload is not read twice.
  uint64_t BodySize() const override { return 4 + uint64_t{PayloadSize()}; }

  uint16_t streamId = 0;
  uint16_t frameNumber = 0;
};

// The format of the timeline's sound stream (code 18).
class SoundStreamHeadTag : public SwfTag {
 public:
  SoundStreamHeadTag() : SwfTag(TagCode::kSoundStreamHead) {}
  // 4 for MP3, else 1.
  int RequiredVersion() const override;
  // Raises SwfError for a rate code above 3 or a compression code above 15.
  void WriteBody(BitWriter& writer) const override;

  // MP3 only.
  int16_t latencySeek = 0;
  // Rate codes: 0 = 5.5 kHz, 1 = 11 kHz, 2 = 22 kHz, 3 = 44 kHz.
  uint8_t playbackSoundRate = 0;
  bool playbackSoundSize = false;  // 16-bit samples
  bool playbackSoundType = false;  // stereo
  // 4 bits.
  SoundFormatId streamSoundCompression{};
  uint8_t streamSoundRate = 0;
  uint16_t streamSoundSampleCount = 0;
  bool streamSoundSize = false;
  bool streamSoundType = false;

 protected:
  explicit SoundStreamHeadTag(TagCode code) : SwfTag(code) {}
};

// SoundStreamHead2 (code 45): the same fields and body.
class SoundStreamHead2Tag : public SoundStreamHeadTag {
 public:
  SoundStreamHead2Tag() : SoundStreamHeadTag(TagCode::kSoundStreamHead2) {}
  // 4 for MP3, 6 for Nellymoser, else 3.
  int RequiredVersion() const override;
};

}  // namespace clipray
