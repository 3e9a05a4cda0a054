/*
 * Writes the DefineButton2 body: the id and menu flag, a placeholder ActionOffset, every button
 * record and an end byte, then each condition behind its own placeholder size field. PatchOffset
 * seeks back to fill a placeholder with the distance from its start to the current end, so the
 * stream must support Position and Seek. Records always carry a matrix and an alpha colour
 * transform, identity when unset.
 */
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
  // The offset counts from the field's own first byte: a field at 10 with the stream at 60 gets
  // 50.
  const uint64_t offset = end - field;
  if (offset > UINT16_MAX) {
    throw SwfError("DefineButton2 " + std::to_string(id) + ": " + what + " " +
                   std::to_string(offset) + " does not fit its 16-bit field");
  }
  stream.Seek(field);
  writer.PutUInt16(static_cast<uint16_t>(offset));
  // Returns to the end so that later writes append after the patched field.
  stream.Seek(end);
}

}  // namespace

ColorTransform& ButtonRecord::PlacementColorTransform() {
  // Identity with alpha on first use; later calls return the same transform.
  if (!colorTransform_) colorTransform_.emplace(true);
  return *colorTransform_;
}

Matrix& ButtonRecord::PlacementMatrix() {
  if (!matrix_) matrix_.emplace();
  return *matrix_;
}

void ButtonRecord::Write(BitWriter& writer) const {
  writer.PutBits(0, 2);
  writer.PutBit(blendMode_.has_value());
  writer.PutBit(0);  // no filter list
  writer.PutBit((states & kHitTest) != 0);
  writer.PutBit((states & kDown) != 0);
  writer.PutBit((states & kOver) != 0);
  writer.PutBit((states & kUp) != 0);
  writer.PutUInt16(characterId);
  writer.PutUInt16(depth);
  writer.PutMatrix(matrix_.value_or(Matrix()));
  ColorTransform transform = colorTransform_.value_or(ColorTransform(true));
  // Forces alpha on, so a transform set without it is still written as CXFORMWITHALPHA.
  transform.SetHasAlpha(true);
  writer.PutColorTransform(transform);
  if (blendMode_) writer.PutByte(*blendMode_);
}

void ButtonCondition::WriteCondition(BitWriter& writer) const {
  // The key code shares the second condition byte with one event bit, leaving it 7 bits.
  if (keyCode > 127) {
    throw SwfError("button condition: key code " + std::to_string(keyCode) +
                   " is out of range (0 to 127)");
  }
  // First condition byte, from its high bit down: kIdleToOverDown first, kIdleToOverUp last.
  for (Event event : {kIdleToOverDown, kOutDownToIdle, kOutDownToOverDown, kOverDownToOutDown,
                      kOverDownToOverUp, kOverUpToOverDown, kOverUpToIdle, kIdleToOverUp}) {
    writer.PutBit((events & event) != 0);
  }
  writer.PutBits(keyCode, 7);
  // kOverDownToIdle is the low bit of the second byte, after the key code.
  writer.PutBit((events & kOverDownToIdle) != 0);
  Write(writer);
  // ActionList::Write adds no end byte, so the condition's action list is closed here.
  writer.PutByte(0);
}

ButtonRecord& DefineButton2Tag::AddRecord(uint16_t characterId, uint16_t depth, uint8_t states) {
  records.push_back(std::make_unique<ButtonRecord>(characterId));
  ButtonRecord& record = *records.back();
  record.depth = depth;
  record.states = states;
  return record;
}

ButtonCondition& DefineButton2Tag::AddCondition(uint16_t events) {
  conditions.push_back(std::make_unique<ButtonCondition>(events));
  return *conditions.back();
}

void DefineButton2Tag::WriteBody(BitWriter& writer) const {
  writer.PutUInt16(id);
  writer.PutByte(trackAsMenu ? 1 : 0);
  const uint64_t actionOffsetField = writer.Stream().Position();
  writer.PutUInt16(0);
  for (const auto& record : records) record->Write(writer);
  writer.PutByte(0);
  // ActionOffset stays 0 when there are no conditions; otherwise it spans from its own field to
  // the first condition's size field.
  if (!conditions.empty()) PatchOffset(writer, actionOffsetField, "ActionOffset", id);
  for (size_t i = 0; i < conditions.size(); ++i) {
    const uint64_t sizeField = writer.Stream().Position();
    writer.PutUInt16(0);
    conditions[i]->WriteCondition(writer);
    // The last condition keeps a size of 0, which marks it as the last.
    if (i + 1 < conditions.size()) PatchOffset(writer, sizeField, "CondActionSize", id);
  }
}

}  // namespace clipray
