#include "swf/format/media_tags.h"

#include <string>

#include "swf/format/swf_error.h"

namespace clipray {
namespace {

void CheckBits(const char* record, const char* field, unsigned value, int width) {
  if (value >> width != 0) {
    throw SwfError(std::string(record) + ": " + field + " " + std::to_string(value) +
                   " does not fit its " + std::to_string(width) + "-bit field");
  }
}

}  // namespace

void DefineVideoStreamTag::CopyFrom(const MovieObject& other) {
  SwfTag::CopyFrom(other);
  const auto& source = dynamic_cast<const DefineVideoStreamTag&>(other);
  ID = source.ID;
  Codec = source.Codec;
  Height = source.Height;
  NumFrames = source.NumFrames;
  VideoFlagsDeblocking = source.VideoFlagsDeblocking;
  VideoFlagsSmoothing = source.VideoFlagsSmoothing;
  Width = source.Width;
}

void DefineVideoStreamTag::WriteBody(BitWriter& writer) {
  CheckBits("DefineVideoStream", "deblocking", VideoFlagsDeblocking, 3);
  writer.PutUInt16(ID);
  writer.PutUInt16(NumFrames);
  writer.PutUInt16(Width);
  writer.PutUInt16(Height);
  writer.PutBits(0, 4);
  writer.PutBits(VideoFlagsDeblocking, 3);
  writer.PutBit(VideoFlagsSmoothing);
  writer.PutByte(Codec);
}

void PayloadTag::CopyFrom(const MovieObject& other) {
  SwfTag::CopyFrom(other);
  const auto& source = dynamic_cast<const PayloadTag&>(other);
  if (source.payloadWriter_) {
    payloadWriter_ = source.payloadWriter_;
  } else {
    SetData(std::vector<uint8_t>(source.data_, source.data_ + source.dataSize_));
  }
}

void PayloadTag::SetData(std::vector<uint8_t> bytes) {
  ownedData_ = std::move(bytes);
  data_ = ownedData_.data();
  dataSize_ = ownedData_.size();
}

void PayloadTag::BorrowData(const uint8_t* data, size_t size) {
  ownedData_.clear();
  data_ = data;
  dataSize_ = size;
}

void PayloadTag::WritePayload(BitWriter& writer) {
  if (payloadWriter_) {
    payloadWriter_(*this, writer);
  } else if (dataSize_ > 0) {
    writer.PutBytes(data_, dataSize_);
  }
}

void VideoFrameTag::CopyFrom(const MovieObject& other) {
  PayloadTag::CopyFrom(other);
  const auto& source = dynamic_cast<const VideoFrameTag&>(other);
  ID = source.ID;
  FrameNum = source.FrameNum;
}

void VideoFrameTag::WriteBody(BitWriter& writer) {
  writer.PutUInt16(ID);
  writer.PutUInt16(FrameNum);
  WritePayload(writer);
}

void SoundStreamHeadTag::CopyFrom(const MovieObject& other) {
  SwfTag::CopyFrom(other);
  const auto& source = dynamic_cast<const SoundStreamHeadTag&>(other);
  LatencySeek = source.LatencySeek;
  PlaybackSoundRate = source.PlaybackSoundRate;
  PlaybackSoundSize = source.PlaybackSoundSize;
  PlaybackSoundType = source.PlaybackSoundType;
  StreamSoundCompression = source.StreamSoundCompression;
  StreamSoundRate = source.StreamSoundRate;
  StreamSoundSampleCount = source.StreamSoundSampleCount;
  StreamSoundSize = source.StreamSoundSize;
  StreamSoundType = source.StreamSoundType;
}

int SoundStreamHeadTag::RequiredVersion() const { return StreamSoundCompression == kMP3 ? 4 : 1; }

void SoundStreamHeadTag::WriteBody(BitWriter& writer) {
  CheckBits("SoundStreamHead", "playback rate", PlaybackSoundRate, 2);
  CheckBits("SoundStreamHead", "stream rate", StreamSoundRate, 2);
  CheckBits("SoundStreamHead", "compression", StreamSoundCompression, 4);
  writer.PutBits(0, 4);
  writer.PutBits(PlaybackSoundRate, 2);
  writer.PutBit(PlaybackSoundSize);
  writer.PutBit(PlaybackSoundType);
  writer.PutBits(StreamSoundCompression, 4);
  writer.PutBits(StreamSoundRate, 2);
  writer.PutBit(StreamSoundSize);
  writer.PutBit(StreamSoundType);
  writer.PutUInt16(StreamSoundSampleCount);
  if (StreamSoundCompression == kMP3) writer.PutUInt16(static_cast<uint16_t>(LatencySeek));
}

int SoundStreamHead2Tag::RequiredVersion() const {
  if (StreamSoundCompression == kMP3) return 4;
  return StreamSoundCompression == kNellymoser ? 6 : 3;
}

void SoundStreamBlockTag::CopyFrom(const MovieObject& other) {
  PayloadTag::CopyFrom(other);
  const auto& source = dynamic_cast<const SoundStreamBlockTag&>(other);
  StreamSoundCompression = source.StreamSoundCompression;
  SampleCount = source.SampleCount;
  SeekSamples = source.SeekSamples;
}

void SoundStreamBlockTag::WriteBody(BitWriter& writer) {
  if (StreamSoundCompression == SoundStreamHeadTag::kMP3) {
    writer.PutUInt16(SampleCount);
    writer.PutUInt16(SeekSamples);
  }
  WritePayload(writer);
}

}  // namespace clipray
