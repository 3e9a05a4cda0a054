// The ActionScript 2 byte code records: stack pushes, the constant pool, variables and members,
// calls, objects, functions, branches, and the arithmetic, comparison and logic operators.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "swf/format/actions.h"

namespace clipray {

// An action without payload whose code and SWF version are fixed by its type.
template <ActionCode kCode, int kVersion>
class StackAction : public Action {
 public:
  StackAction() : Action(kCode) {}
  int RequiredVersion() const override { return kVersion; }
};

// Variables and members: names and objects come from the stack.
using GetVariableAction = StackAction<ActionCode::kGetVariable, 4>;
using SetVariableAction = StackAction<ActionCode::kSetVariable, 4>;
using DefineLocalAction = StackAction<ActionCode::kDefineLocal, 5>;
using GetMemberAction = StackAction<ActionCode::kGetMember, 5>;
using SetMemberAction = StackAction<ActionCode::kSetMember, 5>;
// Calls and objects.
using CallFunctionAction = StackAction<ActionCode::kCallFunction, 5>;
using CallMethodAction = StackAction<ActionCode::kCallMethod, 5>;
using NewObjectAction = StackAction<ActionCode::kNewObject, 5>;
using InitObjectAction = StackAction<ActionCode::kInitObject, 5>;
using InitArrayAction = StackAction<ActionCode::kInitArray, 5>;
using ReturnAction = StackAction<ActionCode::kReturn, 5>;
using TypeOfAction = StackAction<ActionCode::kTypeOf, 5>;
// The stack itself.
using PopAction = StackAction<ActionCode::kPop, 4>;
using PushDuplicateAction = StackAction<ActionCode::kPushDuplicate, 5>;
// Arithmetic.
using Add2Action = StackAction<ActionCode::kAdd2, 5>;
using SubtractAction = StackAction<ActionCode::kSubtract, 4>;
using MultiplyAction = StackAction<ActionCode::kMultiply, 4>;
using DivideAction = StackAction<ActionCode::kDivide, 4>;
using ModuloAction = StackAction<ActionCode::kModulo, 5>;
using IncrementAction = StackAction<ActionCode::kIncrement, 5>;
using DecrementAction = StackAction<ActionCode::kDecrement, 5>;
// Comparison and logic.
using Equals2Action = StackAction<ActionCode::kEquals2, 5>;
using StrictEqualsAction = StackAction<ActionCode::kStrictEquals, 6>;
using Less2Action = StackAction<ActionCode::kLess2, 5>;
using GreaterAction = StackAction<ActionCode::kGreater, 6>;
using AndAction = StackAction<ActionCode::kAnd, 4>;
using OrAction = StackAction<ActionCode::kOr, 4>;
using NotAction = StackAction<ActionCode::kNot, 4>;
// The rest: milliseconds since the movie started, and a line to the debug log.
using GetTimeAction = StackAction<ActionCode::kGetTime, 4>;
using TraceAction = StackAction<ActionCode::kTrace, 4>;

// One value of a Push: text, number, boolean, null, undefined, register, or an entry of the
// constant pool.
struct PushValue {
  // The type byte written before the value.
  enum class Kind : uint8_t {
    kString = 0,
    kFloat = 1,
    kNull = 2,
    kUndefined = 3,
    kRegister = 4,
    kBoolean = 5,
    kDouble = 6,
    kInteger = 7,
    kConstant8 = 8,
    kConstant16 = 9,
  };

  static PushValue String(std::string text);
  // An integral value within 32 bits becomes an integer, anything else a double.
  static PushValue Number(double value);
  static PushValue Boolean(bool value);
  static PushValue Null();
  static PushValue Undefined();
  static PushValue Register(uint8_t number);
  // Constant8 for the first 256 entries, Constant16 beyond.
  static PushValue Constant(uint16_t index);

  Kind kind = Kind::kUndefined;
  std::string text;
  double number = 0;
  // Boolean, register number or constant index.
  uint32_t index = 0;
};

// Push (0x96): values onto the stack, in order.
class PushAction : public Action {
 public:
  PushAction() : Action(ActionCode::kPush) {}
  explicit PushAction(std::vector<PushValue> pushed)
      : Action(ActionCode::kPush), values(std::move(pushed)) {}
  // 4 for text and floats, 5 once a value needs the later types.
  int RequiredVersion() const override;

  std::vector<PushValue> values;

 protected:
  // Raises SwfError for text holding a zero byte.
  void WritePayload(BitWriter& writer) const override;
};

// ConstantPool (0x88): the texts that Push refers to by index until the next pool.
class ConstantPoolAction : public Action {
 public:
  ConstantPoolAction() : Action(ActionCode::kConstantPool) {}
  explicit ConstantPoolAction(std::vector<std::string> pool)
      : Action(ActionCode::kConstantPool), constants(std::move(pool)) {}
  int RequiredVersion() const override { return 5; }

  std::vector<std::string> constants;

 protected:
  // Raises SwfError for more than 65535 entries.
  void WritePayload(BitWriter& writer) const override;
};

// StoreRegister (0x87): copies the top of the stack into a register, leaving it there.
class StoreRegisterAction : public Action {
 public:
  explicit StoreRegisterAction(uint8_t number = 0)
      : Action(ActionCode::kStoreRegister), registerNumber(number) {}
  int RequiredVersion() const override { return 5; }

  uint8_t registerNumber;

 protected:
  void WritePayload(BitWriter& writer) const override;
};

// Jump (0x99) and If (0x9D, taken when the popped value is true): branchOffset bytes from the
// end of this record.
class JumpAction : public Action {
 public:
  explicit JumpAction(int16_t offset = 0) : JumpAction(ActionCode::kJump, offset) {}
  int RequiredVersion() const override { return 4; }

  int16_t branchOffset;

 protected:
  JumpAction(ActionCode code, int16_t offset) : Action(code), branchOffset(offset) {}
  void WritePayload(BitWriter& writer) const override;
};

class IfAction : public JumpAction {
 public:
  explicit IfAction(int16_t offset = 0) : JumpAction(ActionCode::kIf, offset) {}
};

// DefineFunction2 (0x8E): a function with its parameters, registers and preload flags. The
// body's actions follow the record; its CodeSize counts their bytes. With a name the function
// is stored in that variable, without one it is pushed onto the stack.
class DefineFunction2Action : public Action {
 public:
  // Bits of the two flag bytes, in file order.
  enum Flag : uint16_t {
    kPreloadParent = 0x8000,
    kPreloadRoot = 0x4000,
    kSuppressSuper = 0x2000,
    kPreloadSuper = 0x1000,
    kSuppressArguments = 0x0800,
    kPreloadArguments = 0x0400,
    kSuppressThis = 0x0200,
    kPreloadThis = 0x0100,
    kPreloadGlobal = 0x0001,
  };
  struct Parameter {
    // 0: the parameter is a named local variable instead of a register.
    uint8_t reg;
    std::string name;
  };

  DefineFunction2Action() : Action(ActionCode::kDefineFunction2) {}
  int RequiredVersion() const override { return 7; }
  // The record, then the body. Raises SwfError when the body or the record is too long.
  void Write(BitWriter& writer) const override;

  std::string name;
  uint8_t registerCount = 0;
  // A set of Flag bits.
  uint16_t flags = 0;
  std::vector<Parameter> parameters;
  ActionList body;

 protected:
  void WritePayload(BitWriter& writer) const override;

 private:
  // The body's actions in a buffer of their own; raises SwfError when they are too long.
  void WriteBodyInto(MemoryStream& bytes) const;
};

}  // namespace clipray
