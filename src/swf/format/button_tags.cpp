#include "swf/format/button_tags.h"

#include <string>

#include "swf/format/output_stream.h"
#include "swf/format/swf_error.h"

namespace clipray {
namespace {

// Writes `value` into the 16-bit field at `field`, then returns to the end of the stream.
void PatchOffset(BitWriter& writer, uint64_t field, const char* what, uint16_t id) {
  OutputStream& stream = writer.Stream();
  const uint64_t end = stream.Position();
  const uint64_t offset = end - field;
  if (offset > UINT16_MAX) {
    throw SwfError("DefineButton2 " + std::to_string(id) + ": " + what + " " +
                   std::to_string(offset) + " does not fit its 16-bit field");
  }
  stream.Seek(field);
  writer.PutUInt16(static_cast<uint16_t>(offset));
  stream.Seek(end);
}

}  // namespace

ColorTransform& ButtonRecord::PlacementColorTransform() {
  if (!colorTransform_) colorTransform_.emplace(true);
  return *colorTransform_;
}

Matrix& ButtonRecord::PlacementMatrix() {
  if (!matrix_) matrix_.emplace();
  return *matrix_;
}

void ButtonRecord::SetBlendMode(uint8_t mode) {
  blendMode_ = mode;
  hasBlendMode_ = true;
}

void ButtonRecord::CopyRecord(const ButtonRecord& other) {
  State = other.State;
  ID = other.ID;
  Depth = other.Depth;
  blendMode_ = other.blendMode_;
  hasBlendMode_ = other.hasBlendMode_;
  matrix_ = other.matrix_;
  if (other.colorTransform_) colorTransform_ = other.colorTransform_;
}

void ButtonRecord::Write(BitWriter& writer) {
  writer.PutBits(0, 2);
  writer.PutBit(hasBlendMode_);
  writer.PutBit(0);  // no filter list
  writer.PutBit((State & kHitTest) != 0);
  writer.PutBit((State & kDown) != 0);
  writer.PutBit((State & kOver) != 0);
  writer.PutBit((State & kUp) != 0);
  writer.PutUInt16(ID);
  writer.PutUInt16(Depth);
  writer.PutMatrix(PlacementMatrix());
  if (colorTransform_) {
    colorTransform_->SetHasAlpha(true);
    writer.PutColorTransform(*colorTransform_);
  }
  if (hasBlendMode_) writer.PutByte(blendMode_);
}

void ButtonCondition::WriteCondition(BitWriter& writer) const {
  if (KeyCode > 127) {
    throw SwfError("button condition: key code " + std::to_string(KeyCode) +
                   " is out of range (0 to 127)");
  }
  for (EventFlag flag : {kIdleToOverDown, kOutDownToIdle, kOutDownToOverDown, kOverDownToOutDown,
                         kOverDownToOverUp, kOverUpToOverDown, kOverUpToIdle, kIdleToOverUp}) {
    writer.PutBit((Event & flag) != 0);
  }
  writer.PutBits(KeyCode, 7);
  writer.PutBit((Event & kOverDownToIdle) != 0);
  Write(writer);
  writer.PutByte(0);
}

ButtonRecord& ButtonTag::AddButtonRecord(uint16_t id, uint16_t depth, uint8_t states) {
  ButtonRecords.push_back(std::make_unique<ButtonRecord>(id));
  ButtonRecord& record = *ButtonRecords.back();
  record.Depth = depth;
  record.State = states;
  return record;
}

ButtonCondition& DefineButton2Tag::AddCondAction(uint16_t event) {
  CondActions.push_back(std::make_unique<ButtonCondition>(event));
  return *CondActions.back();
}

void DefineButton2Tag::WriteBody(BitWriter& writer) {
  writer.PutUInt16(ID);
  writer.PutByte(TrackAsMenu ? 1 : 0);
  const uint64_t actionOffsetField = writer.Stream().Position();
  writer.PutUInt16(0);
  for (auto& record : ButtonRecords) {
    record->PlacementColorTransform();
    record->Write(writer);
  }
  writer.PutByte(0);
  if (!CondActions.empty()) PatchOffset(writer, actionOffsetField, "ActionOffset", ID);
  for (size_t i = 0; i < CondActions.size(); ++i) {
    const uint64_t sizeField = writer.Stream().Position();
    writer.PutUInt16(0);
    CondActions[i]->WriteCondition(writer);
    if (i + 1 < CondActions.size()) PatchOffset(writer, sizeField, "CondActionSize", ID);
  }
}

}  // namespace clipray
