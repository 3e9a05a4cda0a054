// Button characters: button records, condition actions and the DefineButton2 tag.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "swf/format/actions.h"
#include "swf/format/primitive_records.h"
#include "swf/format/tag.h"

namespace clipray {

// Which character a button shows at which depth, in which states. Filter lists are not
// supported.
class ButtonRecord {
 public:
  // Bits of `states`.
  enum State : uint8_t { kUp = 1, kDown = 2, kOver = 4, kHitTest = 8 };

  explicit ButtonRecord(uint16_t character) : characterId(character) {}

  // Created on first use (with alpha, identity).
  ColorTransform& PlacementColorTransform();
  bool HasColorTransform() const { return colorTransform_.has_value(); }
  // Created on first use (identity).
  Matrix& PlacementMatrix();
  void SetBlendMode(uint8_t mode) { blendMode_ = mode; }
  // The record as DefineButton2 holds it: the matrix (identity when none) and the colour
  // transform with alpha (identity when none) always.
  void Write(BitWriter& writer) const;

  // A set of State bits.
  uint8_t states = 0;
  uint16_t characterId;
  uint16_t depth = 0;

 private:
  std::optional<uint8_t> blendMode_;
  std::optional<ColorTransform> colorTransform_;
  std::optional<Matrix> matrix_;
};

// The actions a button runs on the transitions of `events` or on `keyCode`; it is itself the
// list.
class ButtonCondition : public ActionList {
 public:
  enum Event : uint16_t {
    kIdleToOverUp = 1 << 0,
    kOverUpToIdle = 1 << 1,
    kOverUpToOverDown = 1 << 2,
    kOverDownToOverUp = 1 << 3,  // the mouse button released over the button
    kOutDownToOverDown = 1 << 4,
    kOverDownToOutDown = 1 << 5,
    kOutDownToIdle = 1 << 6,
    kIdleToOverDown = 1 << 7,
    kOverDownToIdle = 1 << 8,
  };

  explicit ButtonCondition(uint16_t eventSet = 0) : events(eventSet) {}

  // The two condition bytes and the actions with their end byte, not the size field.
  void WriteCondition(BitWriter& writer) const;

  // A set of Event bits.
  uint16_t events;
  // 7-bit key code, 0 for none.
  uint8_t keyCode = 0;
};

using ButtonRecordList = std::vector<std::unique_ptr<ButtonRecord>>;
using ButtonConditionList = std::vector<std::unique_ptr<ButtonCondition>>;

// DefineButton2 (code 34): records with colour transforms and condition actions, found
// through two forward offsets that are patched in once the parts they skip are written.
// DefineButton (code 7) is not supported.
class DefineButton2Tag : public SwfTag {
 public:
  DefineButton2Tag() : SwfTag(TagCode::kDefineButton2) {}
  int RequiredVersion() const override { return 3; }
  // Raises SwfError when an offset does not fit its 16-bit field.
  void WriteBody(BitWriter& writer) const override;

  ButtonRecord& AddRecord(uint16_t characterId, uint16_t depth, uint8_t states);
  ButtonCondition& AddCondition(uint16_t events);

  uint16_t id = 0;
  bool trackAsMenu = false;
  ButtonRecordList records;
  ButtonConditionList conditions;
};

}  // namespace clipray
