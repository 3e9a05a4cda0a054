// Action records (the byte code run by DoAction tags and button conditions) and action lists.
//
// A new action derives from Action, passes its ActionCode to the constructor and, for codes
// of 0x80 and above, writes its payload in WritePayload; Write adds the code and the
// payload length. RequiredVersion answers the lowest SWF version that knows the action.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "swf/format/bit_writer.h"

namespace clipray {

// One action record: its code and, from code 0x80 on, a 16-bit length and a payload.
class Action {
 public:
  explicit Action(uint8_t actionCode) : ActionCode(actionCode) {}
  virtual ~Action() = default;
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;

  // Copies the fields of another action of the same class.
  virtual void CopyFrom(const Action& other);
  virtual int RequiredVersion() const { return 3; }
  // The payload only; empty here.
  virtual void WritePayload(BitWriter& writer);
  // The whole record. Raises SwfError for a payload longer than 65535 bytes.
  virtual void Write(BitWriter& writer);

  uint8_t ActionCode;
  // Length of the last written payload.
  uint16_t Length = 0;
};

// An ordered list of actions that owns them.
class ActionList {
 public:
  ActionList() = default;
  virtual ~ActionList() = default;
  ActionList(const ActionList&) = delete;
  ActionList& operator=(const ActionList&) = delete;

  Action& Add(std::unique_ptr<Action> action);
  // Creates an action in place and appends it: list.Append<StopAction>().
  template <typename Action, typename... Args>
  Action& Append(Args&&... args) {
    auto action = std::make_unique<Action>(std::forward<Args>(args)...);
    Action& added = *action;
    Add(std::move(action));
    return added;
  }
  size_t Count() const { return actions_.size(); }
  Action& Item(size_t index) const { return *actions_.at(index); }
  // The largest RequiredVersion of the actions, 0 for an empty list.
  int RequiredVersion() const;
  // Every action in order with Write (no end byte).
  void Write(BitWriter& writer) const;

 private:
  std::vector<std::unique_ptr<Action>> actions_;
};

// GetURL (0x83): loads URL into the window or frame Target.
class GetUrlAction : public Action {
 public:
  GetUrlAction() : Action(0x83) {}
  GetUrlAction(const std::string& url, const std::string& target)
      : Action(0x83), URL(url), Target(target) {}
  void CopyFrom(const Action& other) override;
  void WritePayload(BitWriter& writer) override;

  std::string URL;
  std::string Target;
};

// GotoFrame (0x81): goes to a frame index.
class GotoFrameAction : public Action {
 public:
  explicit GotoFrameAction(uint16_t frame = 0) : Action(0x81), Frame(frame) {}
  void CopyFrom(const Action& other) override;
  void WritePayload(BitWriter& writer) override;

  uint16_t Frame;
};

// The actions without payload: their code alone.
class NextFrameAction : public Action {
 public:
  NextFrameAction() : Action(0x04) {}
};

class PreviousFrameAction : public Action {
 public:
  PreviousFrameAction() : Action(0x05) {}
};

class PlayAction : public Action {
 public:
  PlayAction() : Action(0x06) {}
};

class StopAction : public Action {
 public:
  StopAction() : Action(0x07) {}
};

class ToggleQualityAction : public Action {
 public:
  ToggleQualityAction() : Action(0x08) {}
};

class StopSoundsAction : public Action {
 public:
  StopSoundsAction() : Action(0x09) {}
};

}  // namespace clipray
