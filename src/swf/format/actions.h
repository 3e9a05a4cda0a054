// Action records (the byte code run by DoAction tags and button conditions) and action lists.
//
// A new action derives from TSWFAction, passes its ActionCode to the constructor and, for codes
// of 0x80 and above, writes its payload in EmitActionBody; EmitAction adds the code and the
// payload length. RequiredVersion answers the lowest SWF version that knows the action.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "swf/format/bits_engine.h"

namespace clipray {

// One action record: its code and, from code 0x80 on, a 16-bit length and a payload.
class TSWFAction {
 public:
  explicit TSWFAction(uint8_t actionCode) : ActionCode(actionCode) {}
  virtual ~TSWFAction() = default;
  TSWFAction(const TSWFAction&) = delete;
  TSWFAction& operator=(const TSWFAction&) = delete;

  // Copies the fields of another action of the same class.
  virtual void CopyFrom(const TSWFAction& other);
  virtual int RequiredVersion() const { return 3; }
  // The payload only; empty here.
  virtual void EmitActionBody(TBitsEngine& writer);
  // The whole record. Raises SwfError for a payload longer than 65535 bytes.
  virtual void EmitAction(TBitsEngine& writer);

  uint8_t ActionCode;
  // Length of the last written payload.
  uint16_t Length = 0;
};

// An ordered list of actions that owns them.
class TSWFActionList {
 public:
  TSWFActionList() = default;
  virtual ~TSWFActionList() = default;
  TSWFActionList(const TSWFActionList&) = delete;
  TSWFActionList& operator=(const TSWFActionList&) = delete;

  TSWFAction& Add(std::unique_ptr<TSWFAction> action);
  // Creates an action in place and appends it: list.Append<TSWFActionStop>().
  template <typename Action, typename... Args>
  Action& Append(Args&&... args) {
    auto action = std::make_unique<Action>(std::forward<Args>(args)...);
    Action& added = *action;
    Add(std::move(action));
    return added;
  }
  size_t Count() const { return actions_.size(); }
  TSWFAction& Item(size_t index) const { return *actions_.at(index); }
  // The largest RequiredVersion of the actions, 0 for an empty list.
  int ActionsRequiredVersion() const;
  // Every action in order with EmitAction (no end byte).
  void EmitActions(TBitsEngine& writer) const;

 private:
  std::vector<std::unique_ptr<TSWFAction>> actions_;
};

// GetURL (0x83): loads URL into the window or frame Target.
class TSWFActionGetUrl : public TSWFAction {
 public:
  TSWFActionGetUrl() : TSWFAction(0x83) {}
  TSWFActionGetUrl(const std::string& url, const std::string& target)
      : TSWFAction(0x83), URL(url), Target(target) {}
  void CopyFrom(const TSWFAction& other) override;
  void EmitActionBody(TBitsEngine& writer) override;

  std::string URL;
  std::string Target;
};

// GotoFrame (0x81): goes to a frame index.
class TSWFActionGotoFrame : public TSWFAction {
 public:
  explicit TSWFActionGotoFrame(uint16_t frame = 0) : TSWFAction(0x81), Frame(frame) {}
  void CopyFrom(const TSWFAction& other) override;
  void EmitActionBody(TBitsEngine& writer) override;

  uint16_t Frame;
};

// The actions without payload: their code alone.
class TSWFActionNextFrame : public TSWFAction {
 public:
  TSWFActionNextFrame() : TSWFAction(0x04) {}
};

class TSWFActionPreviousFrame : public TSWFAction {
 public:
  TSWFActionPreviousFrame() : TSWFAction(0x05) {}
};

class TSWFActionPlay : public TSWFAction {
 public:
  TSWFActionPlay() : TSWFAction(0x06) {}
};

class TSWFActionStop : public TSWFAction {
 public:
  TSWFActionStop() : TSWFAction(0x07) {}
};

class TSWFActionToggleQuality : public TSWFAction {
 public:
  TSWFActionToggleQuality() : TSWFAction(0x08) {}
};

class TSWFActionStopSounds : public TSWFAction {
 public:
  TSWFActionStopSounds() : TSWFAction(0x09) {}
};

}  // namespace clipray
