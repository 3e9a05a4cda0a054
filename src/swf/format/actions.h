// Action records (the byte code run by DoAction tags and button conditions) and action lists.
//
// A new action derives from Action, passes its ActionCode to the constructor and, for codes
// of 0x80 and above, writes its payload in WritePayload; Write adds the code and the payload
// length. RequiredVersion answers the lowest SWF version that knows the action.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "swf/format/bit_writer.h"
#include "swf/format/output_stream.h"

namespace clipray {

// The action codes this writer knows; from 0x80 on an action has a payload.
enum class ActionCode : uint8_t {
  kNextFrame = 0x04,
  kPreviousFrame = 0x05,
  kPlay = 0x06,
  kStop = 0x07,
  kToggleQuality = 0x08,
  kStopSounds = 0x09,
  kSubtract = 0x0B,
  kMultiply = 0x0C,
  kDivide = 0x0D,
  kAnd = 0x10,
  kOr = 0x11,
  kNot = 0x12,
  kPop = 0x17,
  kGetVariable = 0x1C,
  kSetVariable = 0x1D,
  kTrace = 0x26,
  kGetTime = 0x34,
  kDefineLocal = 0x3C,
  kCallFunction = 0x3D,
  kReturn = 0x3E,
  kModulo = 0x3F,
  kNewObject = 0x40,
  kInitArray = 0x42,
  kInitObject = 0x43,
  kTypeOf = 0x44,
  kAdd2 = 0x47,
  kLess2 = 0x48,
  kEquals2 = 0x49,
  kPushDuplicate = 0x4C,
  kGetMember = 0x4E,
  kSetMember = 0x4F,
  kIncrement = 0x50,
  kDecrement = 0x51,
  kCallMethod = 0x52,
  kStrictEquals = 0x66,
  kGreater = 0x67,
  kGotoFrame = 0x81,
  kGetUrl = 0x83,
  kStoreRegister = 0x87,
  kConstantPool = 0x88,
  kDefineFunction2 = 0x8E,
  kPush = 0x96,
  kJump = 0x99,
  kIf = 0x9D,
};

// One action record: its code and, from code 0x80 on, a 16-bit length and a payload.
class Action {
 public:
  explicit Action(ActionCode code) : code_(code) {}
  virtual ~Action() = default;
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;

  ActionCode Code() const { return code_; }
  virtual int RequiredVersion() const { return 3; }
  // The whole record. Raises SwfError for a payload longer than 65535 bytes.
  virtual void Write(BitWriter& writer) const;
  // The length of the payload as Write writes it.
  uint16_t Length() const;

 protected:
  // The payload only; empty here.
  virtual void WritePayload(BitWriter& writer) const;

 private:
  // The payload in a buffer of its own; raises SwfError when it is too long for its length
  // field.
  void WritePayloadInto(MemoryStream& payload) const;

  ActionCode code_;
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
  template <typename A, typename... Args>
  A& Append(Args&&... args) {
    auto action = std::make_unique<A>(std::forward<Args>(args)...);
    A& added = *action;
    Add(std::move(action));
    return added;
  }
  size_t Count() const { return actions_.size(); }
  Action& Item(size_t index) const { return *actions_.at(index); }
  // The largest RequiredVersion of the actions, 0 for an empty list.
  int RequiredVersion() const;
  // Every action in order (no end byte).
  void Write(BitWriter& writer) const;

 private:
  std::vector<std::unique_ptr<Action>> actions_;
};

// GetURL (0x83): loads `url` into the window or frame `target`.
class GetUrlAction : public Action {
 public:
  GetUrlAction() : Action(ActionCode::kGetUrl) {}
  GetUrlAction(const std::string& address, const std::string& window)
      : Action(ActionCode::kGetUrl), url(address), target(window) {}

  std::string url;
  std::string target;

 protected:
  void WritePayload(BitWriter& writer) const override;
};

// GotoFrame (0x81): goes to a frame index.
class GotoFrameAction : public Action {
 public:
  explicit GotoFrameAction(uint16_t frameIndex = 0)
      : Action(ActionCode::kGotoFrame), frame(frameIndex) {}

  uint16_t frame;

 protected:
  void WritePayload(BitWriter& writer) const override;
};

// The actions without payload: their code alone.
class NextFrameAction : public Action {
 public:
  NextFrameAction() : Action(ActionCode::kNextFrame) {}
};

class PreviousFrameAction : public Action {
 public:
  PreviousFrameAction() : Action(ActionCode::kPreviousFrame) {}
};

class PlayAction : public Action {
 public:
  PlayAction() : Action(ActionCode::kPlay) {}
};

class StopAction : public Action {
 public:
  StopAction() : Action(ActionCode::kStop) {}
};

class ToggleQualityAction : public Action {
 public:
  ToggleQualityAction() : Action(ActionCode::kToggleQuality) {}
};

class StopSoundsAction : public Action {
 public:
  StopSoundsAction() : Action(ActionCode::kStopSounds) {}
};

}  // namespace clipray
