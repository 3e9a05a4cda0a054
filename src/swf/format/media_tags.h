// Embedded video and streamed sound: DefineVideoStream, VideoFrame, SoundStreamHead/2 and
// SoundStreamBlock, whose payloads are the source's compressed bytes, never decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "swf/format/tag.h"

namespace clipray {

// The video character (code 60): size, frame count and codec of one embedded stream.
class DefineVideoStreamTag : public SwfTag {
 public:
  DefineVideoStreamTag() : SwfTag(60) {}
  void CopyFrom(const MovieObject& other) override;
  // 7 for screen video (codec 3), else 6.
  int RequiredVersion() const override { return Codec == 3 ? 7 : 6; }
  // Raises SwfError for a deblocking value above 7.
  void WriteBody(BitWriter& writer) override;

  uint16_t ID = 0;
  // 2 Sorenson H.263, 3 screen video, 4 VP6, 5 VP6 with alpha, 6 screen video 2.
  uint8_t Codec = 0;
  uint16_t Height = 0;
  uint16_t NumFrames = 0;
  // 3 bits; 0 leaves deblocking to the video data.
  uint8_t VideoFlagsDeblocking = 0;
  bool VideoFlagsSmoothing = false;
  uint16_t Width = 0;
};

// Base of the records that carry an opaque payload: a buffer (owned or borrowed), or a payload
// writer called at write time instead.
class PayloadTag : public SwfTag {
 public:
  // Appends the payload through the tag's writer; the context lives in the callable.
  using PayloadWriter = std::function<void(PayloadTag& record, BitWriter& writer)>;

  void CopyFrom(const MovieObject& other) override;

  // The record keeps its own copy.
  void SetData(std::vector<uint8_t> bytes);
  // The record writes bytes that the caller keeps alive until the tag is written.
  void BorrowData(const uint8_t* data, size_t size);
  void SetPayloadWriter(PayloadWriter writer) { payloadWriter_ = std::move(writer); }
  const uint8_t* Data() const { return data_; }
  size_t DataSize() const { return dataSize_; }

 protected:
  using SwfTag::SwfTag;
  // The payload writer when set, else the buffer.
  void WritePayload(BitWriter& writer);

 private:
  std::vector<uint8_t> ownedData_;
  const uint8_t* data_ = nullptr;
  size_t dataSize_ = 0;
  PayloadWriter payloadWriter_;
};

// One compressed frame (code 61) of the DefineVideoStream with id ID, FrameNum counted from 0.
class VideoFrameTag : public PayloadTag {
 public:
  VideoFrameTag() : PayloadTag(61) {}
  void CopyFrom(const MovieObject& other) override;
  int RequiredVersion() const override { return 6; }
  void WriteBody(BitWriter& writer) override;

  uint16_t ID = 0;
  uint16_t FrameNum = 0;
};

// The format of the timeline's sound stream (code 18).
class SoundStreamHeadTag : public SwfTag {
 public:
  // Sound formats with a layout of their own.
  static constexpr uint8_t kMP3 = 2;
  static constexpr uint8_t kNellymoser = 6;

  SoundStreamHeadTag() : SwfTag(18) {}
  void CopyFrom(const MovieObject& other) override;
  // 4 for MP3, else 1.
  int RequiredVersion() const override;
  // Raises SwfError for a rate code above 3 or a compression code above 15.
  void WriteBody(BitWriter& writer) override;

  int16_t LatencySeek = 0;
  // Rate codes: 0 = 5.5 kHz, 1 = 11 kHz, 2 = 22 kHz, 3 = 44 kHz.
  uint8_t PlaybackSoundRate = 0;
  bool PlaybackSoundSize = false;  // 16-bit samples
  bool PlaybackSoundType = false;  // stereo
  uint8_t StreamSoundCompression = 0;
  uint8_t StreamSoundRate = 0;
  uint16_t StreamSoundSampleCount = 0;
  bool StreamSoundSize = false;
  bool StreamSoundType = false;

 protected:
  explicit SoundStreamHeadTag(uint16_t tagCode) : SwfTag(tagCode) {}
};

// SoundStreamHead2 (code 45): the same fields and body.
class SoundStreamHead2Tag : public SoundStreamHeadTag {
 public:
  SoundStreamHead2Tag() : SoundStreamHeadTag(45) {}
  // 4 for MP3, 6 for Nellymoser, else 3.
  int RequiredVersion() const override;
};

// The sound of one frame (code 19, always with the long header). MP3 blocks start with their
// sample count and seek samples.
class SoundStreamBlockTag : public PayloadTag {
 public:
  SoundStreamBlockTag() : PayloadTag(19) {}
  void CopyFrom(const MovieObject& other) override;
  void WriteBody(BitWriter& writer) override;

  // The stream's sound format, as in its head.
  uint8_t StreamSoundCompression = 0;
  uint16_t SampleCount = 0;
  uint16_t SeekSamples = 0;
};

}  // namespace clipray
