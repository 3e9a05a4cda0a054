/*
 * Reads an onMetaData script tag. FlvMetadata checks for the leading "onMetaData" string and the
 * array type code. ScriptEcmaArray then reads the named entries, building each one with MakeValue
 * from its type code and filling it through ScriptDataReader. The first failed read marks the
 * reader as failed and ends the walk. FindMetadata then matches entry names, ignoring case,
 * against a fixed name table indexed by MetadataName.
 */
#include "flv/script_data.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <string_view>

namespace clipray {
namespace {

// The order must follow the MetadataName enum, because FindMetadata indexes this table with those
// values.
constexpr std::array<std::string_view, kMetaNameCount> kMetadataNames = {
    "duration",      "lasttimestamp",   "lastkeyframetimestamp",
    "width",         "height",          "videodatarate",
    "audiodatarate", "framerate",       "creationdate",
    "filesize",      "videosize",       "audiosize",
    "datasize",      "metadatacreator", "metadatadate",
    "videocodecid",  "audiocodecid",    "audiodelay",
    "canseektoend",  "keyframes"};

// Encoders write a count of 0 for "unknown"; the walk is bounded by the tag anyway.
constexpr uint32_t kUnknownEntryCount = 10000;

// Returns nullptr for any type code without a class here (objects, strict arrays, dates, null),
// which ends the array walk; a movie clip path reuses ScriptString but keeps type code 4.
std::unique_ptr<ScriptValue> MakeValue(uint8_t valueType, std::string name) {
  switch (valueType) {
    case kScriptNumber:
      return std::make_unique<ScriptNumber>(std::move(name));
    case kScriptBoolean:
      return std::make_unique<ScriptBoolean>(std::move(name));
    case kScriptString:
    case kScriptMovieClip:
      return std::make_unique<ScriptString>(std::move(name), valueType);
    case kScriptReference:
      return std::make_unique<ScriptReference>(std::move(name));
    default:
      return nullptr;
  }
}

// Folds only ASCII A to Z, and expects `lowerCase` to be lower-case already: "FrameRate" matches
// "framerate".
bool EqualsLowerCased(std::string_view text, std::string_view lowerCase) {
  if (text.size() != lowerCase.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerCase[i]) return false;
  }
  return true;
}

}  // namespace

// On failure the destination is zeroed, so callers that skip Ok() see 0, and ok_ stays false, so
// every later read fails too.
bool ScriptDataReader::Take(std::span<uint8_t> destination) {
  if (!ok_ || destination.size() > Remaining() || !file_.Read(position_, destination)) {
    ok_ = false;
    std::fill(destination.begin(), destination.end(), 0);
    return false;
  }
  position_ += destination.size();
  return true;
}

uint8_t ScriptDataReader::ReadByte() {
  uint8_t byte[1];
  Take(byte);
  return byte[0];
}

uint16_t ScriptDataReader::ReadUInt16() {
  uint8_t b[2];
  Take(b);
  return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t ScriptDataReader::ReadUInt32() {
  uint8_t b[4];
  Take(b);
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

// The eight bytes are assembled big-endian into the IEEE 754 bit pattern.
double ScriptDataReader::ReadDouble() {
  uint8_t b[8];
  Take(b);
  uint64_t bits = 0;
  for (uint8_t byte : b) bits = bits << 8 | byte;
  return std::bit_cast<double>(bits);
}

std::string ScriptDataReader::ReadString() {
  uint16_t length = ReadUInt16();
  // Checked against the tag and the file before anything is allocated: a tag cut off by the end
  // of the file claims more than the file holds.
  if (!ok_ || length > Remaining() || position_ + length > file_.Length()) {
    ok_ = false;
    return {};
  }
  std::string text(length, '\0');
  Take(std::span(reinterpret_cast<uint8_t*>(text.data()), text.size()));
  // The read can still fail in the window reader, which yields an empty string.
  return ok_ ? text : std::string();
}

// For example, 2.5 gives 2 and 3.5 gives 4; values at or beyond 2^63 are clamped because the cast
// would be undefined for them.
int64_t ScriptNumber::AsInteger() const {
  if (!std::isfinite(value_)) return 0;
  double rounded = std::nearbyint(value_);  // the default rounding: ties to even
  if (rounded >= 0x1p63) return INT64_MAX;
  if (rounded < -0x1p63) return INT64_MIN;
  return static_cast<int64_t>(rounded);
}

// The whole text must parse, so "25fps", "" or a leading '+' give 0.
int64_t ScriptString::AsInteger() const {
  int64_t value = 0;
  const char* end = text_.data() + text_.size();
  auto [stop, error] = std::from_chars(text_.data(), end, value);
  return error == std::errc() && stop == end ? value : 0;
}

void ScriptEcmaArray::ReadValue(ScriptDataReader& reader) {
  uint32_t count = reader.ReadUInt32();
  if (!reader.Ok()) return;
  // A count of 0 is read as "unknown"; the Remaining() check below stops the loop at the tag's
  // end.
  if (count == 0) count = kUnknownEntryCount;
  // Each entry takes at least three bytes of the tag, so the tag's end stops
  // even a count of four billion soon.
  for (uint32_t i = 0; i < count; ++i) {
    std::string name = reader.ReadString();
    uint8_t valueType = reader.ReadByte();
    if (!reader.Ok()) return;
    std::unique_ptr<ScriptValue> value = MakeValue(valueType, std::move(name));
    if (!value) return;
    value->ReadValue(reader);
    if (!reader.Ok()) return;
    entries_.push_back(std::move(value));
    // Three bytes cannot hold another entry, since the smallest (an empty name and a boolean)
    // takes four, so the loop stops before reading an array-end marker as a name.
    if (reader.Remaining() <= 3) return;
  }
}

void FlvMetadata::ReadValue(ScriptDataReader& reader) {
  // The two checks short-circuit: a tag that does not start with that string leaves the entries
  // empty.
  if (reader.ReadByte() != kScriptString || reader.ReadString() != "onMetaData") return;
  if (reader.ReadByte() != kScriptEcmaArray || !reader.Ok()) return;
  ScriptEcmaArray::ReadValue(reader);
}

// The loop goes over every entry, so when names repeat, the last match wins.
const ScriptValue* FlvMetadata::FindMetadata(int index) const {
  if (index < 0 || index >= kMetaNameCount) return nullptr;
  const ScriptValue* found = nullptr;
  for (const auto& entry : Entries()) {
    if (EqualsLowerCased(entry->Name(), kMetadataNames[index])) found = entry.get();
  }
  return found;
}

}  // namespace clipray
