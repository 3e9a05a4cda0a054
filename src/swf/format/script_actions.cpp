/*
 * Serializes ActionScript byte-code records through a BitWriter. PushValue factories pick the type
 * byte for each value, PushAction writes each value as that byte plus its payload, and
 * RequiredVersion reports the SWF version a record needs. DefineFunction2Action serializes its
 * body into a separate MemoryStream twice: once in Write, to append it after the record, and once
 * in WritePayload, to learn CodeSize. Both paths raise SwfError for a body over 65535 bytes.
 */
#include "swf/format/script_actions.h"

#include <cmath>
#include <cstring>

#include "swf/format/output_stream.h"
#include "swf/format/swf_error.h"

namespace clipray {

PushValue PushValue::String(std::string text) {
  PushValue value;
  value.kind = Kind::kString;
  value.text = std::move(text);
  return value;
}

PushValue PushValue::Number(double number) {
  PushValue value;
  value.number = number;
  // Negative zero stays a double: as an integer it would lose its sign.
  bool integral = std::isfinite(number) && number == std::trunc(number) && number >= INT32_MIN &&
                  number <= INT32_MAX && !(number == 0 && std::signbit(number));
  // 3.0 becomes kInteger, while 3.5, 2147483648 and NaN stay kDouble; number is kept either way,
  // because the integer form is written from it.
  value.kind = integral ? Kind::kInteger : Kind::kDouble;
  return value;
}

PushValue PushValue::Boolean(bool flag) {
  PushValue value;
  value.kind = Kind::kBoolean;
  value.index = flag ? 1 : 0;
  return value;
}

PushValue PushValue::Null() {
  PushValue value;
  value.kind = Kind::kNull;
  return value;
}

PushValue PushValue::Undefined() { return PushValue(); }

PushValue PushValue::Register(uint8_t number) {
  PushValue value;
  value.kind = Kind::kRegister;
  value.index = number;
  return value;
}

PushValue PushValue::Constant(uint16_t index) {
  PushValue value;
  // Index 255 still fits the one-byte form; 256 needs the two-byte form.
  value.kind = index < 256 ? Kind::kConstant8 : Kind::kConstant16;
  value.index = index;
  return value;
}

int PushAction::RequiredVersion() const {
  for (const PushValue& value : values) {
    // Kinds compare by their type byte, so anything after kFloat, from null onward, needs version
    // 5; an empty push needs 4.
    if (value.kind > PushValue::Kind::kFloat) return 5;
  }
  return 4;
}

void PushAction::WritePayload(BitWriter& writer) const {
  using Kind = PushValue::Kind;
  for (const PushValue& value : values) {
    writer.PutByte(static_cast<uint8_t>(value.kind));
    switch (value.kind) {
      case Kind::kString:
        writer.PutCString(value.text);
        break;
      case Kind::kFloat: {
        // None of the factories produces kFloat; a value given that kind directly is narrowed to
        // single precision before its bits are written.
        float single = static_cast<float>(value.number);
        uint32_t bits;
        std::memcpy(&bits, &single, sizeof bits);
        writer.PutUInt32(bits);
        break;
      }
      case Kind::kNull:
      case Kind::kUndefined:
        break;
      case Kind::kRegister:
      case Kind::kBoolean:
      case Kind::kConstant8:
        // Boolean stores 0 or 1, a register number is a uint8_t, and Constant picks this form only
        // below 256, so one byte holds each.
        writer.PutByte(static_cast<uint8_t>(value.index));
        break;
      case Kind::kDouble: {
        // The format stores the high 32 bits first, each half little-endian.
        uint64_t bits;
        // 1.0 has the bits 0x3FF0000000000000, written as 0x3FF00000 and then 0x00000000.
        std::memcpy(&bits, &value.number, sizeof bits);
        writer.PutUInt32(static_cast<uint32_t>(bits >> 32));
        writer.PutUInt32(static_cast<uint32_t>(bits));
        break;
      }
      case Kind::kInteger:
        // Going through int32_t keeps a negative integer's two's-complement bits: -1 becomes
        // 0xFFFFFFFF.
        writer.PutUInt32(static_cast<uint32_t>(static_cast<int32_t>(value.number)));
        break;
      case Kind::kConstant16:
        writer.PutUInt16(static_cast<uint16_t>(value.index));
        break;
    }
  }
}

void ConstantPoolAction::WritePayload(BitWriter& writer) const {
  if (constants.size() > UINT16_MAX) {
    throw SwfError("constant pool of " + std::to_string(constants.size()) +
                   " entries is too long (at most 65535)");
  }
  writer.PutUInt16(static_cast<uint16_t>(constants.size()));
  for (const std::string& constant : constants) writer.PutCString(constant);
}

void StoreRegisterAction::WritePayload(BitWriter& writer) const { writer.PutByte(registerNumber); }

void JumpAction::WritePayload(BitWriter& writer) const {
  // A negative offset is written as its two's-complement bits: -5 becomes 0xFFFB.
  writer.PutUInt16(static_cast<uint16_t>(branchOffset));
}

void DefineFunction2Action::WriteBodyInto(MemoryStream& bytes) const {
  // The body gets a writer of its own over the buffer, so its bytes can be counted apart from the
  // record.
  BitWriter bodyWriter(bytes);
  body.Write(bodyWriter);
  if (bytes.Size() > UINT16_MAX) {
    throw SwfError("function \"" + name + "\": body of " + std::to_string(bytes.Size()) +
                   " bytes is too long (at most 65535)");
  }
}

void DefineFunction2Action::Write(BitWriter& writer) const {
  MemoryStream bytes;
  // The body is serialized first, so a body that is too long raises before any byte of the record
  // reaches writer.
  WriteBodyInto(bytes);
  Action::Write(writer);
  writer.PutBytes(bytes.Data(), bytes.Size());
}

void DefineFunction2Action::WritePayload(BitWriter& writer) const {
  if (parameters.size() > UINT16_MAX) {
    throw SwfError("function \"" + name + "\" has too many parameters");
  }
  // CodeSize: the length of the body that follows the record.
  MemoryStream bytes;
  WriteBodyInto(bytes);
  writer.PutCString(name);
  writer.PutUInt16(static_cast<uint16_t>(parameters.size()));
  writer.PutByte(registerCount);
  // The high byte goes first: kPreloadParent lands in the first flag byte and kPreloadGlobal in
  // the second.
  writer.PutByte(static_cast<uint8_t>(flags >> 8));
  writer.PutByte(static_cast<uint8_t>(flags));
  for (const Parameter& parameter : parameters) {
    writer.PutByte(parameter.reg);
    writer.PutCString(parameter.name);
  }
  writer.PutUInt16(static_cast<uint16_t>(bytes.Size()));
}

}  // namespace clipray
