// Scripted actions of the movie builder: a list of actions written as a DoAction tag (frame
// actions) or run by a button condition, and the link button itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "swf/format/actions.h"
#include "swf/format/button_tags.h"
#include "swf/movie/characters.h"

namespace clipray {

class ShapeCharacter;

// An ordered list of actions: its own (frame actions), or one that it borrows (the actions of
// a button condition).
class ActionScript : public BuilderObject {
 public:
  // With no list the script makes an empty one of its own.
  explicit ActionScript(MovieBuilder* movie, ActionList* borrowed = nullptr);

  // 1 for no actions, else the largest of 1 and the actions' versions.
  int RequiredVersion() const override;
  // A DoAction of the actions; no actions give 01 03 00.
  void Write(BitWriter& writer) const override;

  // Works on `actions` from now on; the caller keeps it.
  void UseActions(ActionList& actions) { actions_ = &actions; }
  ActionList& Actions() { return *actions_; }

  // Loads `url` into the browser window or frame `target`.
  void AddGetURL(const std::string& url, const std::string& target);
  void AddGotoFrame(uint16_t frame);
  void AddNextFrame();
  void AddPreviousFrame();
  void AddPlay();
  void AddStop();
  void AddToggleQuality();
  void AddStopSounds();

 private:
  std::unique_ptr<ActionList> ownedActions_;
  ActionList* actions_;
};

// A DefineButton2 character: button records that show shapes in the button's states, and
// condition actions.
class ButtonCharacter : public VisualCharacter {
 public:
  ButtonCharacter(MovieBuilder* movie, bool trackAsMenu);

  int RequiredVersion() const override { return 3; }
  void Write(BitWriter& writer) const override;
  // The button record carries the id too.
  void SetCharacterId(uint16_t id) override;

  // Shows `shape` at `depth` in `states` (ButtonRecord::State bits), with an identity
  // colour transform; records are kept in call order.
  ButtonRecord& AddRecord(const ShapeCharacter& shape, uint8_t states, uint16_t depth);
  // The first condition action whose events include `condition` (a single
  // ButtonCondition::Event); without one, a new one for just that event when `create`
  // is on, else nullptr.
  ButtonCondition* Condition(uint16_t condition, bool create);
  // The actions run when the mouse button is released over the button.
  ActionScript& Actions();

  DefineButton2Tag& DefineTag() { return record_; }

 private:
  DefineButton2Tag record_;
  ActionScript script_;
};

}  // namespace clipray
