// Scripted actions of the movie builder: a list of actions written as a DoAction tag (frame
// actions) or run by a button condition, and the link button itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "swf/format/actions.h"
#include "swf/format/button_tags.h"
#include "swf/movie/flash_object.h"

namespace clipray {

class TFlashShape;

// An ordered list of actions: its own (frame actions), or one that it borrows (the actions of
// a button condition).
class TFlashActionScript : public TFlashObject {
 public:
  // With no list the script makes an empty one of its own.
  explicit TFlashActionScript(TFlashMovie* movie, TSWFActionList* borrowed = nullptr);

  // 1 for no actions, else the largest of 1 and the actions' versions.
  int RequiredVersion() const override;
  // A DoAction of the actions; no actions give 01 03 00.
  void EmitTag(TBitsEngine& writer) override;

  // Works on `actions` from now on; the caller keeps it.
  void UseActions(TSWFActionList& actions) { actions_ = &actions; }
  TSWFActionList& Actions() { return *actions_; }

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
  std::unique_ptr<TSWFActionList> ownedActions_;
  TSWFActionList* actions_;
};

// A DefineButton2 character: button records that show shapes in the button's states, and
// condition actions.
class TFlashButton : public TFlashVisualObject {
 public:
  TFlashButton(TFlashMovie* movie, bool trackAsMenu);

  int RequiredVersion() const override { return 3; }
  void EmitTag(TBitsEngine& writer) override;
  // The button record carries the id too.
  void SetCharacterId(uint16_t id) override;

  // Shows `shape` at `depth` in `states` (TSWFButtonRecord::StateFlag bits), with an identity
  // colour transform; records are kept in call order.
  TSWFButtonRecord& AddRecord(const TFlashShape& shape, uint8_t states, uint16_t depth);
  // The first condition action whose events include `condition` (a single
  // TSWFButtonCondAction::EventFlag); without one, a new one for just that event when `create`
  // is on, else nullptr.
  TSWFButtonCondAction* CondAction(uint16_t condition, bool create);
  // The actions run when the mouse button is released over the button.
  TFlashActionScript& Actions();

  TSWFDefineButton2& ButtonRecord() { return record_; }

 private:
  TSWFDefineButton2 record_;
  TFlashActionScript script_;
};

}  // namespace clipray
