#include "swf/format/actions.h"

#include <algorithm>
#include <cstdio>

#include "swf/format/output_stream.h"
#include "swf/format/swf_error.h"

namespace clipray {

void TSWFAction::CopyFrom(const TSWFAction& other) {
  ActionCode = other.ActionCode;
  Length = other.Length;
}

void TSWFAction::EmitActionBody(TBitsEngine& /*writer*/) {}

void TSWFAction::EmitAction(TBitsEngine& writer) {
  writer.PutByte(ActionCode);
  if (ActionCode < 0x80) return;
  MemoryStream payload;
  TBitsEngine payloadWriter(payload);
  EmitActionBody(payloadWriter);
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

TSWFAction& TSWFActionList::Add(std::unique_ptr<TSWFAction> action) {
  actions_.push_back(std::move(action));
  return *actions_.back();
}

int TSWFActionList::ActionsRequiredVersion() const {
  int version = 0;
  for (const auto& action : actions_) version = std::max(version, action->RequiredVersion());
  return version;
}

void TSWFActionList::EmitActions(TBitsEngine& writer) const {
  for (const auto& action : actions_) action->EmitAction(writer);
}

void TSWFActionGetUrl::CopyFrom(const TSWFAction& other) {
  TSWFAction::CopyFrom(other);
  const auto& source = dynamic_cast<const TSWFActionGetUrl&>(other);
  URL = source.URL;
  Target = source.Target;
}

void TSWFActionGetUrl::EmitActionBody(TBitsEngine& writer) {
  writer.PutString(URL, true, true);
  writer.PutString(Target, true, false);
}

void TSWFActionGotoFrame::CopyFrom(const TSWFAction& other) {
  TSWFAction::CopyFrom(other);
  Frame = dynamic_cast<const TSWFActionGotoFrame&>(other).Frame;
}

void TSWFActionGotoFrame::EmitActionBody(TBitsEngine& writer) { writer.PutUInt16(Frame); }

}  // namespace clipray
