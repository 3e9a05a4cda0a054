#include "swf/format/script_actions.h"

#include <cmath>
#include <cstring>

#include "swf/format/output_stream.h"
#include "swf/format/swf_error.h"

namespace clipray {

PushValue PushValue::String(std::string text) {
  PushValue value;
  value.kind = kString;
  value.text = std::move(text);
  return value;
}

PushValue PushValue::Number(double number) {
  PushValue value;
  value.number = number;
  // Negative zero stays a double: as an integer it would lose its sign.
  bool integral = std::isfinite(number) && number == std::trunc(number) && number >= INT32_MIN &&
                  number <= INT32_MAX && !(number == 0 && std::signbit(number));
  value.kind = integral ? kInteger : kDouble;
  return value;
}

PushValue PushValue::Boolean(bool flag) {
  PushValue value;
  value.kind = kBoolean;
  value.index = flag ? 1 : 0;
  return value;
}

PushValue PushValue::Null() {
  PushValue value;
  value.kind = kNull;
  return value;
}

PushValue PushValue::Undefined() { return PushValue(); }

PushValue PushValue::Register(uint8_t number) {
  PushValue value;
  value.kind = kRegister;
  value.index = number;
  return value;
}

PushValue PushValue::Constant(uint16_t index) {
  PushValue value;
  value.kind = index < 256 ? kConstant8 : kConstant16;
  value.index = index;
  return value;
}

void PushAction::CopyFrom(const Action& other) {
  Action::CopyFrom(other);
  Values = dynamic_cast<const PushAction&>(other).Values;
}

int PushAction::RequiredVersion() const {
  for (const PushValue& value : Values) {
    if (value.kind > PushValue::kFloat) return 5;
  }
  return 4;
}

void PushAction::WritePayload(BitWriter& writer) {
  for (const PushValue& value : Values) {
    writer.PutByte(value.kind);
    switch (value.kind) {
      case PushValue::kString:
        writer.PutString(value.text, true, false);
        break;
      case PushValue::kFloat: {
        float single = static_cast<float>(value.number);
        uint32_t bits;
        std::memcpy(&bits, &single, sizeof bits);
        writer.PutUInt32(bits);
        break;
      }
      case PushValue::kNull:
      case PushValue::kUndefined:
        break;
      case PushValue::kRegister:
      case PushValue::kBoolean:
      case PushValue::kConstant8:
        writer.PutByte(static_cast<uint8_t>(value.index));
        break;
      case PushValue::kDouble: {
        // The format stores the high 32 bits first, each half little-endian.
        uint64_t bits;
        std::memcpy(&bits, &value.number, sizeof bits);
        writer.PutUInt32(static_cast<uint32_t>(bits >> 32));
        writer.PutUInt32(static_cast<uint32_t>(bits));
        break;
      }
      case PushValue::kInteger:
        writer.PutUInt32(static_cast<uint32_t>(static_cast<int32_t>(value.number)));
        break;
      case PushValue::kConstant16:
        writer.PutUInt16(static_cast<uint16_t>(value.index));
        break;
    }
  }
}

void ConstantPoolAction::CopyFrom(const Action& other) {
  Action::CopyFrom(other);
  Constants = dynamic_cast<const ConstantPoolAction&>(other).Constants;
}

void ConstantPoolAction::WritePayload(BitWriter& writer) {
  if (Constants.size() > UINT16_MAX) {
    throw SwfError("constant pool of " + std::to_string(Constants.size()) +
                   " entries is too long (at most 65535)");
  }
  writer.PutUInt16(static_cast<uint16_t>(Constants.size()));
  for (const std::string& constant : Constants) writer.PutString(constant, true, false);
}

void StoreRegisterAction::CopyFrom(const Action& other) {
  Action::CopyFrom(other);
  Number = dynamic_cast<const StoreRegisterAction&>(other).Number;
}

void StoreRegisterAction::WritePayload(BitWriter& writer) { writer.PutByte(Number); }

void JumpAction::CopyFrom(const Action& other) {
  Action::CopyFrom(other);
  BranchOffset = dynamic_cast<const JumpAction&>(other).BranchOffset;
}

void JumpAction::WritePayload(BitWriter& writer) {
  writer.PutUInt16(static_cast<uint16_t>(BranchOffset));
}

void DefineFunction2Action::CopyFrom(const Action& other) {
  Action::CopyFrom(other);
  const auto& source = dynamic_cast<const DefineFunction2Action&>(other);
  FunctionName = source.FunctionName;
  RegisterCount = source.RegisterCount;
  Flags = source.Flags;
  Parameters = source.Parameters;
}

void DefineFunction2Action::Write(BitWriter& writer) {
  MemoryStream body;
  BitWriter bodyWriter(body);
  Body.Write(bodyWriter);
  if (body.Size() > UINT16_MAX) {
    throw SwfError("function \"" + FunctionName + "\": body of " + std::to_string(body.Size()) +
                   " bytes is too long (at most 65535)");
  }
  codeSize_ = static_cast<uint16_t>(body.Size());
  Action::Write(writer);
  writer.PutBytes(body.Data(), body.Size());
}

void DefineFunction2Action::WritePayload(BitWriter& writer) {
  if (Parameters.size() > UINT16_MAX) {
    throw SwfError("function \"" + FunctionName + "\" has too many parameters");
  }
  writer.PutString(FunctionName, true, false);
  writer.PutUInt16(static_cast<uint16_t>(Parameters.size()));
  writer.PutByte(RegisterCount);
  writer.PutByte(static_cast<uint8_t>(Flags >> 8));
  writer.PutByte(static_cast<uint8_t>(Flags));
  for (const Parameter& parameter : Parameters) {
    writer.PutByte(parameter.reg);
    writer.PutString(parameter.name, true, false);
  }
  writer.PutUInt16(codeSize_);
}

}  // namespace clipray
