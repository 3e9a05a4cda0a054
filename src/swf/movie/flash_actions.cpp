/*
 * Lets builder objects carry ActionScript. A script collects actions in a list, which it either
 * owns or borrows, and writes them as one DoAction tag. A button writes its own button record,
 * whose character id follows the button's. Actions() points the button's script at the record's
 * conditional action for one event, so that the Add methods fill that action.
 */
#include "swf/movie/flash_actions.h"

#include <algorithm>

#include "swf/format/control_tags.h"
#include "swf/movie/flash_shape.h"

namespace clipray {

TFlashActionScript::TFlashActionScript(TFlashMovie* movie, TSWFActionList* borrowed)
    : TFlashObject(movie) {
  // Without a borrowed list the script creates and owns one; a borrowed list must outlive the
  // script.
  if (!borrowed) {
    ownedActions_ = std::make_unique<TSWFActionList>();
    borrowed = ownedActions_.get();
  }
  actions_ = borrowed;
}

int TFlashActionScript::RequiredVersion() const {
  // Never less than 1, even when the list reports a lower version.
  return std::max(1, actions_->ActionsRequiredVersion());
}

void TFlashActionScript::EmitTag(TBitsEngine& writer) {
  // A new DoAction tag wraps the list on each write, so actions added later appear in the next
  // write.
  TSWFDoAction doAction(*actions_);
  doAction.EmitTag(writer);
}

void TFlashActionScript::AddGetURL(const std::string& url, const std::string& target) {
  actions_->Append<TSWFActionGetUrl>(url, target);
}

void TFlashActionScript::AddGotoFrame(uint16_t frame) {
  actions_->Append<TSWFActionGotoFrame>(frame);
}

void TFlashActionScript::AddNextFrame() { actions_->Append<TSWFActionNextFrame>(); }
void TFlashActionScript::AddPreviousFrame() { actions_->Append<TSWFActionPreviousFrame>(); }
void TFlashActionScript::AddPlay() { actions_->Append<TSWFActionPlay>(); }
void TFlashActionScript::AddStop() { actions_->Append<TSWFActionStop>(); }
void TFlashActionScript::AddToggleQuality() { actions_->Append<TSWFActionToggleQuality>(); }
void TFlashActionScript::AddStopSounds() { actions_->Append<TSWFActionStopSounds>(); }

TFlashButton::TFlashButton(TFlashMovie* movie, bool trackAsMenu)
    : TFlashVisualObject(movie), script_(movie) {
  record_.TrackAsMenu = trackAsMenu;
}

void TFlashButton::EmitTag(TBitsEngine& writer) { record_.EmitTag(writer); }

void TFlashButton::SetCharacterId(uint16_t id) {
  TFlashVisualObject::SetCharacterId(id);
  // The id is copied into the button record because the record writes it, not this object.
  record_.ID = id;
}

TSWFButtonRecord& TFlashButton::AddRecord(const TFlashShape& shape, uint8_t states,
                                          uint16_t depth) {
  // AddButtonRecord takes depth before states, the reverse of this method's parameters.
  TSWFButtonRecord& record = record_.AddButtonRecord(shape.CharacterId(), depth, states);
  record.ColorTransform();
  return record;
}

TSWFButtonCondAction* TFlashButton::CondAction(uint16_t condition, bool create) {
  for (auto& action : record_.CondActions) {
    // Matches the first action sharing any bit with condition, not only an exact match; a
    // condition with two bits finds an action that has either one.
    if (action->Event & condition) return action.get();
  }
  // With create false, a missing action gives nullptr.
  return create ? &record_.AddCondAction(condition) : nullptr;
}

TFlashActionScript& TFlashButton::Actions() {
  // Passing true ensures a non-null action. Each call points the script at the action for
  // kOverDownToOverUp, so actions added afterwards go into it.
  script_.UseActions(*CondAction(TSWFButtonCondAction::kOverDownToOverUp, true));
  return script_;
}

}  // namespace clipray
