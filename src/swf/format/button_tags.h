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
  enum StateFlag : uint8_t { kUp = 1, kDown = 2, kOver = 4, kHitTest = 8 };

  explicit ButtonRecord(uint16_t id) : ID(id) {}

  // Created on first use with alpha; turns the has-colour-transform flag on.
  ColorTransform& PlacementColorTransform();
  bool HasColorTransform() const { return colorTransform_.has_value(); }
  // Created on first use (identity).
  Matrix& PlacementMatrix();
  void SetBlendMode(uint8_t mode);
  void CopyRecord(const ButtonRecord& other);
  void Write(BitWriter& writer);

  // A set of StateFlag bits.
  uint8_t State = 0;
  uint16_t ID;
  uint16_t Depth = 0;

 private:
  uint8_t blendMode_ = 0;
  bool hasBlendMode_ = false;
  std::optional<ColorTransform> colorTransform_;
  std::optional<Matrix> matrix_;
};

// The actions a button runs on the transitions of Event or on KeyCode; it is itself the list.
class ButtonCondition : public ActionList {
 public:
  enum EventFlag : uint16_t {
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

  explicit ButtonCondition(uint16_t event = 0) : Event(event) {}

  // The two condition bytes and the actions with their end byte, not the size field.
  void WriteCondition(BitWriter& writer) const;

  // A set of EventFlag bits.
  uint16_t Event;
  // 7-bit key code, 0 for none.
  uint8_t KeyCode = 0;
};

using ButtonRecordList = std::vector<std::unique_ptr<ButtonRecord>>;
using ButtonConditionList = std::vector<std::unique_ptr<ButtonCondition>>;

// Base of the button tags: id and button records. DefineButton (code 7) is not supported.
class ButtonTag : public SwfTag {
 public:
  int RequiredVersion() const override { return 3; }

  ButtonRecord& AddButtonRecord(uint16_t id, uint16_t depth, uint8_t states);

  uint16_t ID = 0;
  ButtonRecordList ButtonRecords;

 protected:
  using SwfTag::SwfTag;
};

// DefineButton2 (code 34): records with colour transforms and condition actions, found
// through two forward offsets that are patched in once the parts they skip are written.
class DefineButton2Tag : public ButtonTag {
 public:
  DefineButton2Tag() : ButtonTag(34) {}
  // Raises SwfError when an offset does not fit its 16-bit field.
  void WriteBody(BitWriter& writer) override;

  ButtonCondition& AddCondAction(uint16_t event);

  bool TrackAsMenu = false;
  ButtonConditionList CondActions;
};

}  // namespace clipray
