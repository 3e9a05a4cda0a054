// The FLV reader: walks an FLV file once, without decoding anything, and lists
// its video and audio frames as runs of bytes in the file, with the codec,
// picture size, sound format, frame rate and onMetaData values. The file stays
// open so that the movie builder can copy the runs out of it later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "flv/codec_ids.h"
#include "flv/flv_input.h"
#include "flv/script_data.h"

namespace clipray {

// One frame of the video or audio list: a run of bytes in the file.
struct FrameRun {
  // Length of the run in bytes, never below 0.
  int32_t size = 0;
  // Position of the run in the file: the byte after the tag's first data byte
  // (the frame-type and codec byte, or the sound-format byte).
  uint64_t offset = 0;
  // Audio frames: the number of video tags before this frame's tag, so the audio
  // that precedes video frame k carries k. 0 for video frames.
  uint32_t videoIndex = 0;
};

// The entries of the video list and of the audio list.
using VideoFrameRun = FrameRun;
using AudioFrameRun = FrameRun;

// The sound format of the first audio tag.
struct SoundFormatHeader {
  // The tag's first data byte: SoundFormat, SoundRate, SoundSize, SoundType.
  uint8_t formatByte = 0;
  // MP3 only: the first four bytes of the sound data (the MPEG audio frame
  // header), big-endian, so the sync byte 0xFF is the high byte; 0 otherwise.
  uint32_t mp3Header = 0;

  SoundFormatId SoundFormat() const { return SoundFormatId{static_cast<uint8_t>(formatByte >> 4)}; }
  // 0: 5.5 kHz, 1: 11 kHz, 2: 22 kHz, 3: 44 kHz.
  uint8_t SoundRateIndex() const { return (formatByte >> 2) & 3; }
  uint8_t SoundIs16Bit() const { return (formatByte >> 1) & 1; }
  uint8_t SoundIsStereo() const { return formatByte & 1; }
};

// Bytes where the walk found no tag: damage, skipped up to the next valid
// tag, or the file's end inside a tag.
struct FlvDamage {
  uint64_t offset = 0;     // where the tags stopped making sense
  uint64_t resumedAt = 0;  // the next valid tag; the file's length when none follows
  bool cutOff = false;     // the file ends inside the tag at `offset`
};

class FlvIndex {
 public:
  // Opens `fileName` for reading and walks it. An empty name gives an empty
  // reader without a file. Raises FlvError, naming the file and the reason,
  // when the file cannot be opened. A file that is not an FLV raises nothing: the
  // reader is empty (see IsFlv).
  explicit FlvIndex(const std::string& fileName);
  // Walks `input`, which the caller keeps alive and unchanged while the reader
  // lives; `name` stands for it in error messages.
  FlvIndex(const FlvInput& input, std::string name);
  FlvIndex(const FlvIndex&) = delete;
  FlvIndex& operator=(const FlvIndex&) = delete;

  // The walk, run by the constructor; running it again gives the same result.
  // Reads tag headers and a few bytes of the first video and audio tags only.
  void ReadTags();

  const std::string& FileName() const { return fileName_; }
  // The file started with "FLV" and version 1.
  bool IsFlv() const { return isFlv_; }
  // TypeFlags of the FLV header: bit 0 video, bit 2 audio. Not relied upon.
  bool HasVideoFlag() const { return hasVideoFlag_; }
  bool HasAudioFlag() const { return hasAudioFlag_; }

  // Frames per second in 8.8 fixed point (high byte the integer part), with one
  // decimal: from the video timestamps, else the onMetaData "framerate", else
  // 12.0. 0 until the walk has run over an FLV.
  uint16_t FrameRate() const { return frameRate_; }
  // CodecID and FrameType of the first video tag.
  VideoCodecId VideoCodec() const { return videoCodec_; }
  uint8_t FirstFrameType() const { return firstFrameType_; }
  // Picture size from the first video tag; 0 when it was not found.
  uint16_t Width() const { return width_; }
  uint16_t Height() const { return height_; }

  // The number of video frames modulo 65,536, as an SWF counts them; the whole
  // count is VideoFrames().size().
  uint16_t VideoFrameCount() const { return static_cast<uint16_t>(videoFrames_.size()); }
  const std::vector<VideoFrameRun>& VideoFrames() const { return videoFrames_; }
  // Raises FlvError when there is no frame `index`.
  const VideoFrameRun& VideoFrameAt(size_t index) const;

  // 0 when the file has no audio frames kept (no audio, or a format other than
  // MP3 and Nellymoser).
  size_t AudioFrameCount() const { return audioFrames_ ? audioFrames_->size() : 0; }
  // Raises FlvError when there is no frame `index`.
  const AudioFrameRun& AudioFrameAt(size_t index) const;
  // True when an audio tag with data was found, whatever its format.
  bool HasSound() const { return soundHeader_.has_value() || audioFrames_.has_value(); }
  // The sound header; an empty one (format byte 0) when the file has none.
  const SoundFormatHeader& SoundHeader() const;

  // Where the walk skipped bytes, in file order. A tag is valid when its type
  // is audio, video or script data, its StreamID is 0, it ends inside the file
  // and the PreviousTagSize after it agrees with its size (or, for writers
  // that get that field wrong, a valid tag header or the file's end follows).
  // After bytes that are no tag, the walk goes on at the next valid tag.
  const std::vector<FlvDamage>& Damage() const { return damage_; }
  // True when the damage took most of the movie: more than half of the tag
  // bytes skipped, or a file cut off before half of its length or duration
  // as its onMetaData gives them.
  bool MostlyLost() const;
  // The damage in words, naming the file and the byte offsets, such as
  // "clip.flv: damaged at byte 1234: 5000 bytes skipped to the next tag at byte
  // 6234" (the first three places, then how many more); empty without damage.
  std::string DamageReport() const;

  // The last onMetaData array read; nullptr when the file has no script tag.
  const FlvMetadata* Metadata() const { return metadata_.get(); }

  uint64_t FileLength() const { return input_ ? input_->Length() : 0; }
  // Copies destination.size() bytes at `offset` out of the open file, such as a
  // frame's run. Raises FlvError naming the file when they are not all there.
  void ReadBytes(uint64_t offset, std::span<uint8_t> destination) const;

 private:
  void Clear();
  void ReadVideoTag(FlvWindowReader& file, uint64_t position, uint32_t dataSize);
  void ReadFirstVideoHeader(FlvWindowReader& file, uint64_t position, uint32_t dataSize);
  void ReadAudioTag(FlvWindowReader& file, uint64_t position, uint32_t dataSize);
  void ReadScriptTag(FlvWindowReader& file, uint64_t position, uint32_t dataSize);
  uint16_t RateFromMetadata() const;
  enum class TagCheck { kValid, kCutOff, kInvalid };
  TagCheck CheckTag(FlvWindowReader& file, uint64_t position) const;
  std::optional<uint64_t> FindNextTag(FlvWindowReader& file, uint64_t from) const;

  std::string fileName_;
  std::unique_ptr<FlvFileInput> ownedFile_;
  const FlvInput* input_ = nullptr;

  bool isFlv_ = false;
  bool hasVideoFlag_ = false;
  bool hasAudioFlag_ = false;
  uint16_t frameRate_ = 0;
  VideoCodecId videoCodec_{};
  uint8_t firstFrameType_ = 0;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  std::vector<VideoFrameRun> videoFrames_;
  // Absent (not just empty) when the file has no usable audio.
  std::optional<std::vector<AudioFrameRun>> audioFrames_;
  std::optional<SoundFormatHeader> soundHeader_;
  bool audioDisabled_ = false;
  std::unique_ptr<FlvMetadata> metadata_;
  uint64_t firstTag_ = 0;
  uint32_t lastVideoTimestamp_ = 0;
  std::vector<FlvDamage> damage_;
};

}  // namespace clipray
