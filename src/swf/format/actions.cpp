#include "swf/format/actions.h"

#include <algorithm>
#include <cstdio>

#include "swf/format/output_stream.h"
#include "swf/format/swf_error.h"

namespace clipray {

void Action::CopyFrom(const Action& other) {
  ActionCode = other.ActionCode;
  Length = other.Length;
}

void Action::WritePayload(BitWriter& /*writer*/) {}

void Action::Write(BitWriter& writer) {
  writer.PutByte(ActionCode);
  if (ActionCode < 0x80) return;
  MemoryStream payload;
  BitWriter payloadWriter(payload);
  WritePayload(payloadWriter);
  payloadWriter.FinishByte(true);
  if (payload.Size() > UINT16_MAX) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", ActionCode);
    throw SwfError(std::string("action ") + code + ": payload of " +
                   std::to_string(payload.Size()) + " bytes is too long (at most 65535)");
  }
  Length = static_cast<uint16_t>(payload.Size());
  writer.PutUInt16(Length);
  writer.PutBytes(payload.Data(), Length);
}

Action& ActionList::Add(std::unique_ptr<Action> action) {
  actions_.push_back(std::move(action));
  return *actions_.back();
}

int ActionList::RequiredVersion() const {
  int version = 0;
  for (const auto& action : actions_) version = std::max(version, action->RequiredVersion());
  return version;
}

void ActionList::Write(BitWriter& writer) const {
  for (const auto& action : actions_) action->Write(writer);
}

void GetUrlAction::CopyFrom(const Action& other) {
  Action::CopyFrom(other);
  const auto& source = dynamic_cast<const GetUrlAction&>(other);
  URL = source.URL;
  Target = source.Target;
}

void GetUrlAction::WritePayload(BitWriter& writer) {
  writer.PutString(URL, true, true);
  writer.PutString(Target, true, false);
}

void GotoFrameAction::CopyFrom(const Action& other) {
  Action::CopyFrom(other);
  Frame = dynamic_cast<const GotoFrameAction&>(other).Frame;
}

void GotoFrameAction::WritePayload(BitWriter& writer) { writer.PutUInt16(Frame); }

}  // namespace clipray
