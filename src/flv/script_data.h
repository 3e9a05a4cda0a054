// The values of an FLV script tag (onMetaData): numbers, booleans, strings and
// references by name, read from the file within the tag's bounds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flv/flv_input.h"

namespace clipray {

// Reads big-endian script data between two file positions. Once a read would
// pass the end of the tag or of the file, it fails and every later read fails:
// the values then read as 0 and Ok() is false.
class ScriptDataReader {
 public:
  ScriptDataReader(FlvWindowReader& file, uint64_t start, uint64_t end)
      : file_(file), position_(start), end_(end) {}

  bool Ok() const { return ok_; }
  uint64_t Position() const { return position_; }
  // Bytes of the tag left after the position.
  uint64_t Remaining() const { return position_ < end_ ? end_ - position_ : 0; }

  uint8_t ReadByte();
  uint16_t ReadUInt16();
  uint32_t ReadUInt32();
  double ReadDouble();
  // A 16-bit length and that many bytes.
  std::string ReadString();

 private:
  bool Take(std::span<uint8_t> destination);

  FlvWindowReader& file_;
  uint64_t position_;
  uint64_t end_;
  bool ok_ = true;
};

// Script-data type codes.
inline constexpr uint8_t kScriptNumber = 0;
inline constexpr uint8_t kScriptBoolean = 1;
inline constexpr uint8_t kScriptString = 2;
inline constexpr uint8_t kScriptMovieClip = 4;
inline constexpr uint8_t kScriptReference = 7;
inline constexpr uint8_t kScriptEcmaArray = 8;

// One named value of a script tag.
class ScriptValue {
 public:
  ScriptValue(std::string name, uint8_t valueType)
      : name_(std::move(name)), valueType_(valueType) {}
  virtual ~ScriptValue() = default;
  ScriptValue(const ScriptValue&) = delete;
  ScriptValue& operator=(const ScriptValue&) = delete;

  const std::string& Name() const { return name_; }
  uint8_t ValueType() const { return valueType_; }

  // The value as an integer; 0 for a value that has none.
  virtual int64_t AsInteger() const { return 0; }
  // Reads the value's bytes that follow its type code.
  virtual void ReadValue(ScriptDataReader& reader) = 0;

 private:
  std::string name_;
  uint8_t valueType_;
};

class ScriptNumber : public ScriptValue {
 public:
  explicit ScriptNumber(std::string name) : ScriptValue(std::move(name), kScriptNumber) {}
  double Value() const { return value_; }
  // Rounded to the nearest, ties to even; 0 when not finite, clamped to 64 bits.
  int64_t AsInteger() const override;
  void ReadValue(ScriptDataReader& reader) override { value_ = reader.ReadDouble(); }

 private:
  double value_ = 0;
};

class ScriptBoolean : public ScriptValue {
 public:
  explicit ScriptBoolean(std::string name) : ScriptValue(std::move(name), kScriptBoolean) {}
  int64_t AsInteger() const override { return value_; }
  void ReadValue(ScriptDataReader& reader) override { value_ = reader.ReadByte(); }

 private:
  uint8_t value_ = 0;
};

// Type 2 (string) and 4 (movie clip path).
class ScriptString : public ScriptValue {
 public:
  ScriptString(std::string name, uint8_t valueType) : ScriptValue(std::move(name), valueType) {}
  const std::string& Text() const { return text_; }
  // The text as a decimal integer; 0 when it is not one.
  int64_t AsInteger() const override;
  void ReadValue(ScriptDataReader& reader) override { text_ = reader.ReadString(); }

 private:
  std::string text_;
};

class ScriptReference : public ScriptValue {
 public:
  explicit ScriptReference(std::string name) : ScriptValue(std::move(name), kScriptReference) {}
  int64_t AsInteger() const override { return value_; }
  void ReadValue(ScriptDataReader& reader) override { value_ = reader.ReadUInt16(); }

 private:
  uint16_t value_ = 0;
};

// An entry count, then named values. The walk keeps numbers, booleans,
// strings and references; any other kind of value (objects, arrays, dates,
// null) ends it, keeping the entries already read.
class ScriptEcmaArray : public ScriptValue {
 public:
  explicit ScriptEcmaArray(std::string name) : ScriptValue(std::move(name), kScriptEcmaArray) {}
  const std::vector<std::unique_ptr<ScriptValue>>& Entries() const { return entries_; }
  void ReadValue(ScriptDataReader& reader) override;

 private:
  std::vector<std::unique_ptr<ScriptValue>> entries_;
};

// Indexes of the metadata names that FindMetadata looks up.
enum MetadataName : int {
  kMetaDuration = 0,
  kMetaLastTimestamp,
  kMetaLastKeyframeTimestamp,
  kMetaWidth,
  kMetaHeight,
  kMetaVideoDataRate,
  kMetaAudioDataRate,
  kMetaFrameRate,
  kMetaCreationDate,
  kMetaFileSize,
  kMetaVideoSize,
  kMetaAudioSize,
  kMetaDataSize,
  kMetaMetadataCreator,
  kMetaMetadataDate,
  kMetaVideoCodecId,
  kMetaAudioCodecId,
  kMetaAudioDelay,
  kMetaCanSeekToEnd,
  kMetaKeyframes,
  kMetaNameCount
};

// The array of an onMetaData script tag.
class FlvMetadata : public ScriptEcmaArray {
 public:
  // `start` is the first byte of the tag's data, `dataSize` the tag's DataSize.
  FlvMetadata(uint64_t start, uint32_t dataSize)
      : ScriptEcmaArray("onMetaData"), start_(start), dataSize_(dataSize) {}

  uint64_t Start() const { return start_; }
  uint32_t DataSize() const { return dataSize_; }

  // Reads the tag's data: the string "onMetaData", then an ECMA array. A tag
  // holding anything else leaves the array empty.
  void ReadValue(ScriptDataReader& reader) override;

  // The last entry whose name, lower-cased, is the known name at `index`
  // (MetadataName); nullptr when none is.
  const ScriptValue* FindMetadata(int index) const;

 private:
  uint64_t start_;
  uint32_t dataSize_;
};

}  // namespace clipray
