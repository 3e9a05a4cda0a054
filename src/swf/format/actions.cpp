/*
 * Serializes action records and lists. Write emits the code byte and, for codes of 0x80 and above,
 * first renders the payload into a separate MemoryStream so that its 16-bit length can be written
 * before it. Length repeats that rendering to report the size without writing anything. ActionList
 * owns its actions and writes them in order, leaving the end byte to the caller.
 */
#include "swf/format/actions.h"

#include <algorithm>
#include <cstdio>

#include "swf/format/output_stream.h"
#include "swf/format/swf_error.h"

namespace clipray {
namespace {

// Codes from 0x80 on carry a length and a payload: kGotoFrame (0x81) has one, kStop (0x07) does
// not.
bool HasPayload(ActionCode code) { return static_cast<uint8_t>(code) >= 0x80; }

}  // namespace

void Action::WritePayload(BitWriter& /*writer*/) const {}

void Action::WritePayloadInto(MemoryStream& payload) const {
  BitWriter payloadWriter(payload);
  WritePayload(payloadWriter);
  // Zero-fills a trailing partial byte so that Size counts it; a payload ending mid-byte would
  // otherwise lose its last bits.
  payloadWriter.FinishByte(true);
  if (payload.Size() > UINT16_MAX) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(code_));
    throw SwfError(std::string("action ") + code + ": payload of " +
                   std::to_string(payload.Size()) + " bytes is too long (at most 65535)");
  }
}

void Action::Write(BitWriter& writer) const {
  writer.PutByte(static_cast<uint8_t>(code_));
  if (!HasPayload(code_)) return;
  MemoryStream payload;
  WritePayloadInto(payload);
  // The cast cannot truncate, since WritePayloadInto has already thrown for sizes above 65535.
  const auto length = static_cast<uint16_t>(payload.Size());
  writer.PutUInt16(length);
  writer.PutBytes(payload.Data(), length);
}

uint16_t Action::Length() const {
  if (!HasPayload(code_)) return 0;
  MemoryStream payload;
  WritePayloadInto(payload);
  return static_cast<uint16_t>(payload.Size());
}

Action& ActionList::Add(std::unique_ptr<Action> action) {
  actions_.push_back(std::move(action));
  return *actions_.back();
}

int ActionList::RequiredVersion() const {
  int version = 0;
  // Starts from 0, so an empty list answers 0 and callers must apply their own floor.
  for (const auto& action : actions_) version = std::max(version, action->RequiredVersion());
  return version;
}

void ActionList::Write(BitWriter& writer) const {
  for (const auto& action : actions_) action->Write(writer);
}

void GetUrlAction::WritePayload(BitWriter& writer) const {
  writer.PutCString(url);
  writer.PutCString(target);
}

void GotoFrameAction::WritePayload(BitWriter& writer) const { writer.PutUInt16(frame); }

}  // namespace clipray
