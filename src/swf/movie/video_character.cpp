#include "swf/movie/video_character.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "swf/format/swf_error.h"
#include "swf/movie/movie_builder.h"

namespace clipray {
namespace {

constexpr uint32_t kSampleRates[4] = {5512, 11025, 22050, 44100};
constexpr size_t kCopyPiece = 256 * 1024;
// From a video frame's run back to its FLV tag's DataSize field.
constexpr uint64_t kRunToDataSize = 11;

// A frame whose run is empty: the type byte of its own tag when the tag has
// one, else the first tag's (as a run-less frame has nothing else to go by).
uint8_t TypeByteOfEmptyRun(const FlvIndex& reader, const VideoFrameRun& frame) {
  const auto fallback =
      static_cast<uint8_t>(reader.FirstFrameType() * 16 + static_cast<int>(reader.VideoCodec()));
  if (frame.offset < kRunToDataSize || frame.offset > reader.FileLength()) return fallback;
  uint8_t dataSize[3];
  reader.ReadBytes(frame.offset - kRunToDataSize, dataSize);
  if ((dataSize[0] | dataSize[1] | dataSize[2]) == 0) return fallback;
  uint8_t own = 0;
  reader.ReadBytes(frame.offset - 1, std::span(&own, 1));
  return own;
}

// The bytes of a frame's FLV run that its VideoFrame carries, as the SWF carries each codec.
struct FramePayload {
  uint64_t offset = 0;
  size_t size = 0;
  // Screen video with an empty run: the type byte alone.
  bool typeByteOnly = false;
  // The frame's run, where an empty run finds its type byte.
  const VideoFrameRun* run = nullptr;

  size_t Length() const { return typeByteOnly ? 1 : size; }
};

FramePayload PayloadOf(VideoCodecId codec, const VideoFrameRun& frame) {
  const auto size = static_cast<size_t>(frame.size);
  switch (codec) {
    case VideoCodecId::kScreenVideo:
    case VideoCodecId::kScreenVideo2:
      // The SWF keeps the FLV's frame-type and codec byte for screen video,
      // each frame its own tag's: an inter frame marked as a key frame would
      // be expected to update every block, and players drop it.
      if (size > 0) return {frame.offset - 1, size + 1, false, &frame};
      return {frame.offset, 0, true, &frame};
    case VideoCodecId::kVp6:
    case VideoCodecId::kVp6Alpha:
      // VP6 in an SWF has no adjustment byte.
      if (size > 1) return {frame.offset + 1, size - 1, false, &frame};
      return {frame.offset, 0, false, &frame};
    default:
      return {frame.offset, size, false, &frame};
  }
}

}  // namespace

uint32_t SamplesPerMp3Frame(uint32_t mp3Header) {
  const uint32_t version = (mp3Header >> 19) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  const uint32_t layer = (mp3Header >> 17) & 3;    // 3 Layer I, 2 Layer II, 1 Layer III
  if (version == 1) throw SwfError("MP3 sound: the MPEG version field holds the reserved value 1");
  if (layer == 0) throw SwfError("MP3 sound: the layer field holds the reserved value 0");
  if (layer == 3) return 384;
  if (layer == 2) return 1152;
  return version == 3 ? 1152 : 576;
}

VideoCharacter::VideoCharacter(MovieBuilder* movie, const std::string& flvFile)
    : VideoCharacter(movie, std::make_unique<FlvIndex>(flvFile)) {}

VideoCharacter::VideoCharacter(MovieBuilder* movie, std::unique_ptr<FlvIndex> reader)
    : VisualCharacter(movie), reader_(std::move(reader)) {}

int VideoCharacter::RequiredVersion() const {
  switch (reader_->VideoCodec()) {
    case VideoCodecId::kSorensonH263:
      return 6;
    case VideoCodecId::kScreenVideo:
      return 7;
    case VideoCodecId::kVp6:
    case VideoCodecId::kVp6Alpha:
    case VideoCodecId::kScreenVideo2:
      return 8;
    default:
      return 9;
  }
}

void VideoCharacter::Write(BitWriter& writer) const {
  DefineVideoStreamTag tag;
  tag.id = CharacterId();
  tag.codec = reader_->VideoCodec();
  tag.frameCount = reader_->VideoFrameCount();
  tag.width = reader_->Width();
  tag.height = reader_->Height();
  tag.Write(writer);
}

VideoPlacement::VideoPlacement(MovieBuilder* movie, uint16_t depth, VideoCharacter& video)
    : Placement(movie, depth, &video), video_(video) {}

void VideoPlacement::SetSound(bool on) {
  sound_ = on && video_.Reader().HasSound();
  if (!sound_ || !owner_) return;
  for (auto& placed : owner_->PlacedVideos()) {
    if (placed.get() != this) placed->SetSound(false);
  }
}

void VideoPlacement::WriteFrame(BitWriter& writer, uint16_t frame) {
  if (frame < startFrame) return;
  FlvIndex& reader = video_.Reader();
  const uint32_t relative = frame - startFrame;
  if (!loop && relative >= reader.VideoFrameCount()) return;
  const auto shown =
      static_cast<uint16_t>(relative % std::max<uint32_t>(reader.VideoFrameCount(), 1));
  const bool firstFrame = frame == startFrame;

  PlaceObject3Tag placement = PlaceRecord();
  if (firstFrame) {
    placement.SetRatio(0);
    if (sound_) WriteSoundHead(writer);
  } else {
    placement.move = true;
    placement.SetRatio(shown);
  }
  if (sound_ && nextAudioFrame_ < reader.AudioFrameCount()) {
    if (soundFormat_ == SoundFormatId::kMp3) {
      WriteMp3Block(writer, firstFrame);
    } else if (soundFormat_ == SoundFormatId::kNellymoser) {
      WriteNellymoserBlock(writer, shown);
    }
  }
  VideoFrameTag videoFrame;
  videoFrame.streamId = video_.CharacterId();
  videoFrame.frameNumber = shown;
  const VideoFrameRun& run = reader.VideoFrameAt(shown);
  const FramePayload payload = PayloadOf(reader.VideoCodec(), run);
  // Two pointers fit the callable's own room: no frame allocates one.
  const auto writePayload = [this, &payload](const PayloadTag&, BitWriter& out) {
    if (payload.typeByteOnly) {
      out.PutByte(TypeByteOfEmptyRun(video_.Reader(), *payload.run));
    } else if (payload.size > 0) {
      CopyRun(out, payload.offset, payload.size);
    }
  };
  videoFrame.SetPayloadWriter(payload.Length(), writePayload);
  videoFrame.Write(writer);
  Placement::WritePlaceRecord(std::move(placement), writer);
}

void VideoPlacement::WriteSoundHead(BitWriter& writer) {
  const SoundFormatHeader& header = video_.Reader().SoundHeader();
  SoundStreamHeadTag head;
  head.playbackSoundRate = header.SoundRateIndex();
  sampleRate_ = kSampleRates[head.playbackSoundRate];
  head.playbackSoundSize = header.SoundIs16Bit();
  head.playbackSoundType = header.SoundIsStereo();
  head.streamSoundCompression = header.SoundFormat();
  head.streamSoundRate = head.playbackSoundRate;
  head.streamSoundSize = head.playbackSoundSize;
  head.streamSoundType = head.playbackSoundType;
  soundFormat_ = head.streamSoundCompression;

  const double frameRate = owner_ ? owner_->FrameRateValue() : 0;
  if (frameRate <= 0) {
    throw SwfError(video_.Reader().FileName() +
                   ": the sound cannot be streamed in a movie with a frame rate of 0");
  }
  samplesPerFrame_ = static_cast<uint32_t>(std::nearbyint(sampleRate_ / frameRate));
  head.streamSoundSampleCount = static_cast<uint16_t>(samplesPerFrame_);
  if (soundFormat_ == SoundFormatId::kMp3) {
    try {
      samplesPerMp3Frame_ = SamplesPerMp3Frame(header.mp3Header);
    } catch (const SwfError& error) {
      throw SwfError(video_.Reader().FileName() + ": " + error.what());
    }
    head.latencySeek = static_cast<int16_t>(samplesPerFrame_ % samplesPerMp3Frame_);
  }
  head.Write(writer);
}

void VideoPlacement::WriteMp3Block(BitWriter& writer, bool firstFrame) {
  FlvIndex& reader = video_.Reader();
  uint32_t count = (seekCarry_ + samplesPerFrame_) / samplesPerMp3Frame_;
  // The first frame takes one MP3 frame more, so the decoder's delay is covered.
  if (count == 0 || firstFrame) ++count;
  const size_t available = reader.AudioFrameCount();
  if (nextAudioFrame_ + uint64_t{count} > available) {
    nextAudioFrame_ += count;
    return;
  }
  TagFrame block(writer, TagCode::kSoundStreamBlock);
  writer.PutUInt16(static_cast<uint16_t>(count * samplesPerMp3Frame_));
  writer.PutUInt16(seekCarry_);
  seekCarry_ = static_cast<uint16_t>((seekCarry_ + samplesPerFrame_) % samplesPerMp3Frame_);
  for (uint32_t i = 0; i < count; ++i, ++nextAudioFrame_) {
    const AudioFrameRun& audio = reader.AudioFrameAt(nextAudioFrame_);
    if (audio.size > 0) CopyRun(writer, audio.offset, static_cast<size_t>(audio.size));
  }
  block.End();
}

void VideoPlacement::WriteNellymoserBlock(BitWriter& writer, uint16_t videoFrame) {
  FlvIndex& reader = video_.Reader();
  // Every frame gets a block, an empty one when no sound belongs to it.
  TagFrame block(writer, TagCode::kSoundStreamBlock);
  for (; nextAudioFrame_ < reader.AudioFrameCount(); ++nextAudioFrame_) {
    const AudioFrameRun& audio = reader.AudioFrameAt(nextAudioFrame_);
    if (audio.videoIndex != videoFrame) break;
    if (audio.size > 0) CopyRun(writer, audio.offset, static_cast<size_t>(audio.size));
  }
  block.End();
}

void VideoPlacement::CopyRun(BitWriter& writer, uint64_t offset, size_t size) {
  // In pieces: a run's length comes from the file and may be far larger than the file.
  if (buffer_.size() < std::min(size, kCopyPiece)) buffer_.resize(std::min(size, kCopyPiece));
  while (size > 0) {
    const size_t piece = std::min(size, kCopyPiece);
    video_.Reader().ReadBytes(offset, std::span(buffer_.data(), piece));
    writer.PutBytes(buffer_.data(), piece);
    offset += piece;
    size -= piece;
  }
}

}  // namespace clipray
