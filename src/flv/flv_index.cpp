#include "flv/flv_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace clipray {
namespace {

// FLV tag types.
constexpr uint8_t kTagAudio = 8;
constexpr uint8_t kTagVideo = 9;
constexpr uint8_t kTagScript = 18;

constexpr uint64_t kFlvHeaderSize = 9;
constexpr uint64_t kTagHeaderSize = 11;
constexpr uint64_t kPreviousTagSize = 4;
// What the first video tag's picture header and the first audio tag's MP3
// header need at most.
constexpr size_t kFirstTagBytes = 16;
// The rate of a file without usable timestamps: the movie's default, 12.0.
constexpr uint64_t kDefaultRateTenths = 120;

uint32_t BigEndian24(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 16 | uint32_t{bytes[1]} << 8 | bytes[2];
}

uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | BigEndian24(bytes + 1);
}

// Reads bits most significant first out of a few bytes.
class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // The next `count` (at most 32) bits, or nothing when the bytes end first.
  std::optional<uint32_t> Read(int count) {
    if (position_ + count > bytes_.size() * 8) return std::nullopt;
    uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++position_) {
      value = value << 1 | ((bytes_[position_ / 8] >> (7 - position_ % 8)) & 1);
    }
    return value;
  }
  void Skip(int count) { position_ += count; }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

// numerator / denominator, rounded to the nearest, ties to even.
uint64_t DivideRoundingToEven(uint64_t numerator, uint64_t denominator) {
  uint64_t quotient = numerator / denominator;
  uint64_t twiceRemainder = numerator % denominator * 2;
  if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 == 1)) {
    ++quotient;
  }
  return quotient;
}

// A rate given in tenths of a frame per second as 8.8 fixed point: tenths × 25.6
// rounded, kept in 16 bits as the field holds it.
uint16_t EightEightFromTenths(uint64_t tenths) {
  return static_cast<uint16_t>(DivideRoundingToEven(tenths * 128, 5));
}

// Width and height of an H.263 picture header (after the frame-type byte).
void ReadH263Size(BitReader bits, uint16_t& width, uint16_t& height) {
  bits.Skip(16);  // the first 16 bits of the picture start code
  std::optional<uint32_t> header = bits.Read(17);
  if (!header) return;
  auto readSize = [&](int fieldBits) {
    std::optional<uint32_t> w = bits.Read(fieldBits);
    std::optional<uint32_t> h = bits.Read(fieldBits);
    if (w && h) {
      width = static_cast<uint16_t>(*w);
      height = static_cast<uint16_t>(*h);
    }
  };
  switch (*header & 7) {
    case 0:
      readSize(8);
      break;
    case 1:
      readSize(16);
      break;
    case 2:
      width = 352, height = 288;
      break;
    case 3:
      width = 176, height = 144;
      break;
    case 4:
      width = 128, height = 96;
      break;
    case 5:
      width = 320, height = 240;
      break;
    case 6:
      width = 160, height = 120;
      break;
    default:
      break;  // 7: reserved, the size stays unknown
  }
}

// A metadata value as a picture dimension; 0 when it does not fit one.
uint16_t Dimension(const ScriptValue* entry) {
  if (!entry) return 0;
  int64_t value = entry->AsInteger();
  return value >= 0 && value <= UINT16_MAX ? static_cast<uint16_t>(value) : 0;
}

}  // namespace

FlvIndex::FlvIndex(const std::string& fileName) : fileName_(fileName) {
  if (fileName.empty()) return;
  ownedFile_ = std::make_unique<FlvFileInput>(fileName);
  input_ = ownedFile_.get();
  ReadTags();
}

FlvIndex::FlvIndex(const FlvInput& input, std::string name)
    : fileName_(std::move(name)), input_(&input) {
  ReadTags();
}

void FlvIndex::Clear() {
  isFlv_ = hasVideoFlag_ = hasAudioFlag_ = false;
  frameRate_ = 0;
  videoCodec_ = VideoCodecId{};
  firstFrameType_ = 0;
  width_ = height_ = 0;
  videoFrames_.clear();
  audioFrames_.reset();
  soundHeader_.reset();
  audioDisabled_ = false;
  metadata_.reset();
  firstTag_ = 0;
  lastVideoTimestamp_ = 0;
  damage_.clear();
}

void FlvIndex::ReadTags() {
  Clear();
  if (!input_) return;
  FlvWindowReader file(*input_);
  const uint8_t* header = file.Peek(0, 4);
  if (!header || header[0] != 'F' || header[1] != 'L' || header[2] != 'V' || header[3] != 1) {
    return;
  }
  isFlv_ = true;
  header = file.Peek(0, kFlvHeaderSize);
  if (!header) return;
  hasVideoFlag_ = header[4] & 1;
  hasAudioFlag_ = header[4] & 4;
  // A DataOffset below the header's own size is taken as the header's size.
  uint64_t position =
      std::max<uint64_t>(BigEndian32(header + 5), kFlvHeaderSize) + kPreviousTagSize;

  firstTag_ = position;

  uint32_t firstTimestamp = 0;
  uint32_t lastTimestamp = 0;
  for (uint64_t next; position < file.Length(); position = next) {
    const TagCheck check = CheckTag(file, position);
    if (check != TagCheck::kValid) {
      std::optional<uint64_t> resume = FindNextTag(file, position + 1);
      damage_.push_back(
          {position, resume.value_or(file.Length()), !resume && check == TagCheck::kCutOff});
      if (resume) {
        next = *resume;
        continue;
      }
      // Nothing valid follows: a tag cut off by the end of the file keeps
      // what is there of it; other bytes end the walk.
      if (check != TagCheck::kCutOff) break;
    }
    const uint8_t* tag = file.Peek(position, kTagHeaderSize);
    if (!tag) break;  // a header cut off by the end of the file
    uint8_t tagType = tag[0];
    uint32_t dataSize = BigEndian24(tag + 1);
    uint32_t timestamp = BigEndian24(tag + 4) | uint32_t{tag[7]} << 24;  // with TimestampExtended
    next = position + kTagHeaderSize + dataSize + kPreviousTagSize;
    switch (tagType) {
      case kTagVideo:
        if (videoFrames_.empty()) firstTimestamp = timestamp;
        lastTimestamp = timestamp;
        ReadVideoTag(file, position, dataSize);
        break;
      case kTagAudio:
        ReadAudioTag(file, position, dataSize);
        break;
      case kTagScript:
        ReadScriptTag(file, position, dataSize);
        break;
      default:
        break;
    }
  }
  lastVideoTimestamp_ = lastTimestamp;

  // Measured from the first video tag: video written with MP3 sound starts
  // after the encoder's delay, not at 0 ms.
  if (lastTimestamp > firstTimestamp) {
    uint64_t frames = videoFrames_.size() - 1;
    frameRate_ = EightEightFromTenths(
        DivideRoundingToEven(frames * 10000, uint64_t{lastTimestamp} - firstTimestamp));
  } else {
    frameRate_ = RateFromMetadata();
  }
}

FlvIndex::TagCheck FlvIndex::CheckTag(FlvWindowReader& file, uint64_t position) const {
  const uint64_t left = file.Length() - position;
  const uint8_t* tag = file.Peek(position, static_cast<size_t>(std::min(left, kTagHeaderSize)));
  if (!tag) return TagCheck::kInvalid;
  const uint8_t type = tag[0];
  if (type != kTagAudio && type != kTagVideo && type != kTagScript) return TagCheck::kInvalid;
  if (left < kTagHeaderSize) return TagCheck::kCutOff;
  if (tag[8] != 0 || tag[9] != 0 || tag[10] != 0) return TagCheck::kInvalid;  // StreamID
  const uint32_t dataSize = BigEndian24(tag + 1);
  const uint64_t end = position + kTagHeaderSize + dataSize;
  if (end + kPreviousTagSize > file.Length()) return TagCheck::kCutOff;
  const uint8_t* previous = file.Peek(end, kPreviousTagSize);
  if (!previous) return TagCheck::kInvalid;
  if (BigEndian32(previous) == kTagHeaderSize + dataSize) return TagCheck::kValid;
  // A writer that gets PreviousTagSize wrong: the next tag's header decides.
  const uint64_t next = end + kPreviousTagSize;
  if (next == file.Length()) return TagCheck::kValid;
  const uint8_t* following = file.Peek(next, kTagHeaderSize);
  const bool followed =
      following &&
      (following[0] == kTagAudio || following[0] == kTagVideo || following[0] == kTagScript) &&
      following[8] == 0 && following[9] == 0 && following[10] == 0;
  return followed ? TagCheck::kValid : TagCheck::kInvalid;
}

std::optional<uint64_t> FlvIndex::FindNextTag(FlvWindowReader& file, uint64_t from) const {
  for (uint64_t run = from; run + kTagHeaderSize <= file.Length();) {
    // A run of bytes at a time, looked at for a tag type first: most bytes fail on that alone.
    const auto count = static_cast<size_t>(
        std::min<uint64_t>(FlvWindowReader::kMaxPeek, file.Length() - kTagHeaderSize + 1 - run));
    const uint8_t* bytes = file.Peek(run, count);
    if (!bytes) return std::nullopt;
    // Noted before any is checked: checking reads elsewhere, which ends the run's bytes. memchr
    // finds each type far faster than a look at every byte; a bit per byte of the run puts the
    // three lists in file order without sorting.
    static_assert(FlvWindowReader::kMaxPeek <= 64, "a run's candidates fit one 64-bit mask");
    uint64_t candidates = 0;
    for (const uint8_t type : {kTagAudio, kTagVideo, kTagScript}) {
      const uint8_t* const end = bytes + count;
      for (const uint8_t* at = bytes;
           (at = static_cast<const uint8_t*>(std::memchr(at, type, end - at))) != nullptr; ++at) {
        candidates |= uint64_t{1} << (at - bytes);
      }
    }
    for (; candidates != 0; candidates &= candidates - 1) {
      const uint64_t candidate = run + static_cast<uint64_t>(std::countr_zero(candidates));
      if (CheckTag(file, candidate) == TagCheck::kValid) return candidate;
    }
    run += count;
  }
  return std::nullopt;
}

bool FlvIndex::MostlyLost() const {
  if (damage_.empty()) return false;
  const uint64_t length = FileLength();
  uint64_t skipped = 0;
  for (const FlvDamage& damage : damage_) {
    if (!damage.cutOff) skipped += damage.resumedAt - damage.offset;
  }
  if (length > firstTag_ && skipped * 2 > length - firstTag_) return true;
  if (!damage_.back().cutOff || !metadata_) return false;
  const auto* size = dynamic_cast<const ScriptNumber*>(metadata_->FindMetadata(kMetaFileSize));
  if (size && size->Value() > 0 && static_cast<double>(length) * 2 < size->Value()) return true;
  const auto* duration = dynamic_cast<const ScriptNumber*>(metadata_->FindMetadata(kMetaDuration));
  return duration && duration->Value() > 0 && lastVideoTimestamp_ / 1000.0 * 2 < duration->Value();
}

std::string FlvIndex::DamageReport() const {
  // A few places say where to look; a file damaged all over needs no list.
  constexpr size_t kPlacesTold = 3;
  std::string report;
  for (size_t place = 0; place < damage_.size(); ++place) {
    const FlvDamage& damage = damage_[place];
    if (!report.empty()) report += "; ";
    if (place == kPlacesTold) {
      report += "and " + std::to_string(damage_.size() - kPlacesTold) + " more places";
      break;
    }
    if (damage.cutOff) {
      report += "the file ends inside the tag at byte " + std::to_string(damage.offset) +
                " (cut off at byte " + std::to_string(FileLength()) + ")";
    } else if (damage.resumedAt < FileLength()) {
      report += "damaged at byte " + std::to_string(damage.offset) + ": " +
                std::to_string(damage.resumedAt - damage.offset) +
                " bytes skipped to the next tag at byte " + std::to_string(damage.resumedAt);
    } else {
      report += "damaged at byte " + std::to_string(damage.offset) +
                ": no tag follows; reading stopped there";
    }
  }
  return report.empty() ? report : fileName_ + ": " + report;
}

uint16_t FlvIndex::RateFromMetadata() const {
  const auto* rate =
      metadata_ ? dynamic_cast<const ScriptNumber*>(metadata_->FindMetadata(kMetaFrameRate))
                : nullptr;
  // Above 255.9 the rate does not fit 8.8 fixed point.
  if (rate && rate->Value() > 0 && rate->Value() < 256) {
    auto tenths = static_cast<uint64_t>(std::nearbyint(rate->Value() * 10));
    if (tenths > 0 && tenths < 2560) return EightEightFromTenths(tenths);
  }
  return EightEightFromTenths(kDefaultRateTenths);
}

void FlvIndex::ReadVideoTag(FlvWindowReader& file, uint64_t position, uint32_t dataSize) {
  if (videoFrames_.empty()) ReadFirstVideoHeader(file, position, dataSize);
  VideoFrameRun frame;
  frame.offset = position + kTagHeaderSize + 1;
  // A frame cut off by the end of the file keeps what is there.
  int64_t size = int64_t{dataSize} - 1;
  int64_t available = static_cast<int64_t>(file.Length()) - static_cast<int64_t>(frame.offset);
  frame.size = static_cast<int32_t>(std::max<int64_t>(0, std::min(size, available)));
  videoFrames_.push_back(frame);
}

void FlvIndex::ReadFirstVideoHeader(FlvWindowReader& file, uint64_t position, uint32_t dataSize) {
  // Only the tag's own bytes: a short tag leaves the size unknown rather than
  // reading its neighbour.
  uint64_t start = position + kTagHeaderSize;
  if (start >= file.Length()) return;
  size_t count =
      static_cast<size_t>(std::min<uint64_t>({dataSize, kFirstTagBytes, file.Length() - start}));
  if (count == 0) return;
  const uint8_t* data = file.Peek(start, count);
  if (!data) return;
  videoCodec_ = VideoCodecId{static_cast<uint8_t>(data[0] & 0x0F)};
  firstFrameType_ = data[0] >> 4;
  std::span<const uint8_t> picture(data + 1, count - 1);
  switch (videoCodec_) {
    case VideoCodecId::kSorensonH263:
      ReadH263Size(BitReader(picture), width_, height_);
      break;
    case VideoCodecId::kScreenVideo:
      // 4 bits block size, then 12 bits image size, for the width and the height.
      if (picture.size() >= 4) {
        width_ = static_cast<uint16_t>((picture[0] << 8 | picture[1]) & 0x0FFF);
        height_ = static_cast<uint16_t>((picture[2] << 8 | picture[3]) & 0x0FFF);
      }
      break;
    case VideoCodecId::kVp6:
      if (metadata_) {
        width_ = Dimension(metadata_->FindMetadata(kMetaWidth));
        height_ = Dimension(metadata_->FindMetadata(kMetaHeight));
      } else if (picture.size() >= 5) {
        // After the adjustment byte and two header bytes of a key frame: the
        // macroblock rows, then the columns.
        height_ = static_cast<uint16_t>(picture[3] * 16);
        width_ = static_cast<uint16_t>(picture[4] * 16);
      }
      break;
    default:
      break;
  }
}

void FlvIndex::ReadAudioTag(FlvWindowReader& file, uint64_t position, uint32_t dataSize) {
  if (audioDisabled_ || dataSize == 0) return;
  uint64_t start = position + kTagHeaderSize;
  if (!soundHeader_) {
    if (start >= file.Length()) return;
    size_t count = static_cast<size_t>(std::min<uint64_t>({dataSize, 5, file.Length() - start}));
    const uint8_t* data = file.Peek(start, count);
    if (!data) return;
    soundHeader_.emplace();
    audioFrames_.emplace();
    soundHeader_->formatByte = data[0];
    switch (soundHeader_->SoundFormat()) {
      case SoundFormatId::kMp3:
        if (count == 5) soundHeader_->mp3Header = BigEndian32(data + 1);
        break;
      case SoundFormatId::kNellymoser:
        break;
      default:
        // Only MP3 and Nellymoser can be streamed in a movie.
        audioDisabled_ = true;
        audioFrames_.reset();
        return;
    }
  }
  // Not cut at the end of the file: copying a cut-off frame fails then.
  audioFrames_->push_back(AudioFrameRun{static_cast<int32_t>(dataSize - 1), start + 1,
                                        static_cast<uint32_t>(videoFrames_.size())});
}

void FlvIndex::ReadScriptTag(FlvWindowReader& file, uint64_t position, uint32_t dataSize) {
  uint64_t start = position + kTagHeaderSize;
  metadata_ = std::make_unique<FlvMetadata>(start, dataSize);
  ScriptDataReader reader(file, start, start + dataSize);
  metadata_->ReadValue(reader);
}

const VideoFrameRun& FlvIndex::VideoFrameAt(size_t index) const {
  if (index >= videoFrames_.size()) {
    throw FlvError(fileName_ + ": no video frame " + std::to_string(index) + " (the file has " +
                   std::to_string(videoFrames_.size()) + ")");
  }
  return videoFrames_[index];
}

const AudioFrameRun& FlvIndex::AudioFrameAt(size_t index) const {
  if (index >= AudioFrameCount()) {
    throw FlvError(fileName_ + ": no audio frame " + std::to_string(index) + " (the file has " +
                   std::to_string(AudioFrameCount()) + ")");
  }
  return (*audioFrames_)[index];
}

const SoundFormatHeader& FlvIndex::SoundHeader() const {
  static constexpr SoundFormatHeader kNoSound;
  return soundHeader_ ? *soundHeader_ : kNoSound;
}

void FlvIndex::ReadBytes(uint64_t offset, std::span<uint8_t> destination) const {
  uint64_t length = FileLength();
  auto fail = [&](const std::string& reason) {
    throw FlvError(fileName_ + ": cannot read " + std::to_string(destination.size()) +
                   " bytes at offset " + std::to_string(offset) + ": " + reason);
  };
  if (!input_) fail("no file is open");
  if (offset > length || destination.size() > length - offset) {
    fail("the file ends at " + std::to_string(length));
  }
  if (input_->ReadAt(offset, destination) != destination.size()) {
    fail("the file was shortened");
  }
}

}  // namespace clipray
