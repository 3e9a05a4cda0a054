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

void DefineVideoStreamTag::WriteBody(BitWriter& writer) const {
  CheckBits("DefineVideoStream", "deblocking", deblocking, 3);
  writer.PutUInt16(id);
  writer.PutUInt16(frameCount);
  writer.PutUInt16(width);
  writer.PutUInt16(height);
  writer.PutBits(0, 4);
  writer.PutBits(deblocking, 3);
  writer.PutBit(smoothing);
  writer.PutByte(static_cast<uint8_t>(codec));
}

PayloadTag::PayloadTag(const PayloadTag& other)
    : SwfTag(other), payloadWriter_(other.payloadWriter_), writerSize_(other.writerSize_) {
  if (!payloadWriter_) SetData(std::vector<uint8_t>(other.data_, other.data_ + other.dataSize_));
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

void PayloadTag::SetPayloadWriter(size_t size, PayloadWriter writer) {
  writerSize_ = size;
  payloadWriter_ = std::move(writer);
}

void PayloadTag::WritePayload(BitWriter& writer) const {
  if (payloadWriter_) {
    payloadWriter_(*this, writer);
  } else if (dataSize_ > 0) {
    writer.PutBytes(data_, dataSize_);
  }
}

void VideoFrameTag::WriteBody(BitWriter& writer) const {
  writer.PutUInt16(streamId);
  writer.PutUInt16(frameNumber);
  WritePayload(writer);
}

int SoundStreamHeadTag::RequiredVersion() const {
  return streamSoundCompression == SoundFormatId::kMp3 ? 4 : 1;
}

void SoundStreamHeadTag::WriteBody(BitWriter& writer) const {
  CheckBits("SoundStreamHead", "playback rate", playbackSoundRate, 2);
  CheckBits("SoundStreamHead", "stream rate", streamSoundRate, 2);
  const auto compression = static_cast<uint8_t>(streamSoundCompression);
  CheckBits("SoundStreamHead", "compression", compression, 4);
  writer.PutBits(0, 4);
  writer.PutBits(playbackSoundRate, 2);
  writer.PutBit(playbackSoundSize);
  writer.PutBit(playbackSoundType);
  writer.PutBits(compression, 4);
  writer.PutBits(streamSoundRate, 2);
  writer.PutBit(streamSoundSize);
  writer.PutBit(streamSoundType);
  writer.PutUInt16(streamSoundSampleCount);
  if (streamSoundCompression == SoundFormatId::kMp3)
    writer.PutUInt16(static_cast<uint16_t>(latencySeek));
}

int SoundStreamHead2Tag::RequiredVersion() const {
  if (streamSoundCompression == SoundFormatId::kMp3) return 4;
  return streamSoundCompression == SoundFormatId::kNellymoser ? 6 : 3;
}

}  // namespace clipray
