#include "swf/format/script_actions.h"

#include <cmath>
#include <cstring>

#include "swf/format/output_stream.h"
#include "swf/format/swf_error.h"

namespace clipray {

TSWFPushValue TSWFPushValue::String(std::string text) {
  TSWFPushValue value;
  value.kind = kString;
  value.text = std::move(text);
  return value;
}

TSWFPushValue TSWFPushValue::Number(double number) {
  TSWFPushValue value;
  value.number = number;
  // Negative zero stays a double: as an integer it would lose its sign.
  bool integral = std::isfinite(number) && number == std::trunc(number) && number >= INT32_MIN &&
                  number <= INT32_MAX && !(number == 0 && std::signbit(number));
  value.kind = integral ? kInteger : kDouble;
  return value;
}

TSWFPushValue TSWFPushValue::Boolean(bool flag) {
  TSWFPushValue value;
  value.kind = kBoolean;
  value.index = flag ? 1 : 0;
  return value;
}

TSWFPushValue TSWFPushValue::Null() {
  TSWFPushValue value;
  value.kind = kNull;
  return value;
}

TSWFPushValue TSWFPushValue::Undefined() { return TSWFPushValue(); }

TSWFPushValue TSWFPushValue::Register(uint8_t number) {
  TSWFPushValue value;
  value.kind = kRegister;
  value.index = number;
  return value;
}

TSWFPushValue TSWFPushValue::Constant(uint16_t index) {
  TSWFPushValue value;
  value.kind = index < 256 ? kConstant8 : kConstant16;
  value.index = index;
  return value;
}

void TSWFActionPush::CopyFrom(const TSWFAction& other) {
  TSWFAction::CopyFrom(other);
  Values = dynamic_cast<const TSWFActionPush&>(other).Values;
}

int TSWFActionPush::RequiredVersion() const {
  for (const TSWFPushValue& value : Values) {
    if (value.kind > TSWFPushValue::kFloat) return 5;
  }
  return 4;
}

void TSWFActionPush::EmitActionBody(TBitsEngine& writer) {
  for (const TSWFPushValue& value : Values) {
    writer.PutByte(value.kind);
    switch (value.kind) {
      case TSWFPushValue::kString:
        writer.PutString(value.text, true, false);
        break;
      case TSWFPushValue::kFloat: {
        float single = static_cast<float>(value.number);
        uint32_t bits;
        std::memcpy(&bits, &single, sizeof bits);
        writer.PutUInt32(bits);
        break;
      }
      case TSWFPushValue::kNull:
      case TSWFPushValue::kUndefined:
        break;
      case TSWFPushValue::kRegister:
      case TSWFPushValue::kBoolean:
      case TSWFPushValue::kConstant8:
        writer.PutByte(static_cast<uint8_t>(value.index));
        break;
      case TSWFPushValue::kDouble: {
        // The format stores the high 32 bits first, each half little-endian.
        uint64_t bits;
        std::memcpy(&bits, &value.number, sizeof bits);
        writer.PutUInt32(static_cast<uint32_t>(bits >> 32));
        writer.PutUInt32(static_cast<uint32_t>(bits));
        break;
      }
      case TSWFPushValue::kInteger:
        writer.PutUInt32(static_cast<uint32_t>(static_cast<int32_t>(value.number)));
        break;
      case TSWFPushValue::kConstant16:
        writer.PutUInt16(static_cast<uint16_t>(value.index));
        break;
    }
  }
}

void TSWFActionConstantPool::CopyFrom(const TSWFAction& other) {
  TSWFAction::CopyFrom(other);
  Constants = dynamic_cast<const TSWFActionConstantPool&>(other).Constants;
}

void TSWFActionConstantPool::EmitActionBody(TBitsEngine& writer) {
  if (Constants.size() > UINT16_MAX) {
    throw SwfError("constant pool of " + std::to_string(Constants.size()) +
                   " entries is too long (at most 65535)");
  }
  writer.PutUInt16(static_cast<uint16_t>(Constants.size()));
  for (const std::string& constant : Constants) writer.PutString(constant, true, false);
}

void TSWFActionStoreRegister::CopyFrom(const TSWFAction& other) {
  TSWFAction::CopyFrom(other);
  Number = dynamic_cast<const TSWFActionStoreRegister&>(other).Number;
}

void TSWFActionStoreRegister::EmitActionBody(TBitsEngine& writer) { writer.PutByte(Number); }

void TSWFActionJump::CopyFrom(const TSWFAction& other) {
  TSWFAction::CopyFrom(other);
  BranchOffset = dynamic_cast<const TSWFActionJump&>(other).BranchOffset;
}

void TSWFActionJump::EmitActionBody(TBitsEngine& writer) {
  writer.PutUInt16(static_cast<uint16_t>(BranchOffset));
}

void TSWFActionDefineFunction2::CopyFrom(const TSWFAction& other) {
  TSWFAction::CopyFrom(other);
  const auto& source = dynamic_cast<const TSWFActionDefineFunction2&>(other);
  FunctionName = source.FunctionName;
  RegisterCount = source.RegisterCount;
  Flags = source.Flags;
  Parameters = source.Parameters;
}

void TSWFActionDefineFunction2::EmitAction(TBitsEngine& writer) {
  MemoryStream body;
  TBitsEngine bodyWriter(body);
  Body.EmitActions(bodyWriter);
  if (body.Size() > UINT16_MAX) {
    throw SwfError("function \"" + FunctionName + "\": body of " + std::to_string(body.Size()) +
                   " bytes is too long (at most 65535)");
  }
  codeSize_ = static_cast<uint16_t>(body.Size());
  TSWFAction::EmitAction(writer);
  writer.PutBytes(body.Data(), body.Size());
}

void TSWFActionDefineFunction2::EmitActionBody(TBitsEngine& writer) {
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
