/*
 * Builds action lists and the link button. An ActionScript owns a fresh list or points at one lent
 * to it, and each Add call appends one action to the list it currently uses. ButtonCharacter keeps
 * a DefineButton2 record whose id follows the character id. It adds shape records and finds or
 * creates condition actions. Actions points its script at the release-over condition, so added
 * actions land in the button tag.
 */
#include "swf/movie/movie_actions.h"

#include <algorithm>

#include "swf/format/control_tags.h"
#include "swf/movie/shape_character.h"

namespace clipray {

ActionScript::ActionScript(MovieBuilder* movie, ActionList* borrowed) : BuilderObject(movie) {
  // With no list lent, the script owns one, so actions_ is never null; the unique_ptr keeps it
  // alive for the script's lifetime.
  if (!borrowed) {
    ownedActions_ = std::make_unique<ActionList>();
    borrowed = ownedActions_.get();
  }
  actions_ = borrowed;
}

// The max with 1 keeps an empty list at version 1.
int ActionScript::RequiredVersion() const { return std::max(1, actions_->RequiredVersion()); }

void ActionScript::Write(BitWriter& writer) const {
  DoActionTag doAction(*actions_);
  doAction.Write(writer);
}

void ActionScript::AddGetURL(const std::string& url, const std::string& target) {
  actions_->Append<GetUrlAction>(url, target);
}

void ActionScript::AddGotoFrame(uint16_t frame) { actions_->Append<GotoFrameAction>(frame); }

void ActionScript::AddNextFrame() { actions_->Append<NextFrameAction>(); }
void ActionScript::AddPreviousFrame() { actions_->Append<PreviousFrameAction>(); }
void ActionScript::AddPlay() { actions_->Append<PlayAction>(); }
void ActionScript::AddStop() { actions_->Append<StopAction>(); }
void ActionScript::AddToggleQuality() { actions_->Append<ToggleQualityAction>(); }
void ActionScript::AddStopSounds() { actions_->Append<StopSoundsAction>(); }

ButtonCharacter::ButtonCharacter(MovieBuilder* movie, bool trackAsMenu)
    : VisualCharacter(movie), script_(movie) {
  record_.trackAsMenu = trackAsMenu;
}

void ButtonCharacter::Write(BitWriter& writer) const { record_.Write(writer); }

void ButtonCharacter::SetCharacterId(uint16_t id) {
  VisualCharacter::SetCharacterId(id);
  record_.id = id;
}

ButtonRecord& ButtonCharacter::AddRecord(const ShapeCharacter& shape, uint8_t states,
                                         uint16_t depth) {
  ButtonRecord& record = record_.AddRecord(shape.CharacterId(), depth, states);
  record.PlacementColorTransform();
  return record;
}

ButtonCondition* ButtonCharacter::Condition(uint16_t condition, bool create) {
  for (auto& action : record_.conditions) {
    // A bit test, so a condition covering several events matches any of them; the first match
    // wins.
    if (action->events & condition) return action.get();
  }
  return create ? &record_.AddCondition(condition) : nullptr;
}

ActionScript& ButtonCharacter::Actions() {
  // With create on, Condition never returns null here; the list is borrowed from the button's
  // record.
  script_.UseActions(*Condition(ButtonCondition::kOverDownToOverUp, true));
  return script_;
}

}  // namespace clipray
