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
template <uint8_t Code, int Version>
class StackAction : public Action {
 public:
  StackAction() : Action(Code) {}
  int RequiredVersion() const override { return Version; }
};

// Variables and members: names and objects come from the stack.
using GetVariableAction = StackAction<0x1C, 4>;
using SetVariableAction = StackAction<0x1D, 4>;
using DefineLocalAction = StackAction<0x3C, 5>;
using GetMemberAction = StackAction<0x4E, 5>;
using SetMemberAction = StackAction<0x4F, 5>;
// Calls and objects.
using CallFunctionAction = StackAction<0x3D, 5>;
using CallMethodAction = StackAction<0x52, 5>;
using NewObjectAction = StackAction<0x40, 5>;
using InitObjectAction = StackAction<0x43, 5>;
using InitArrayAction = StackAction<0x42, 5>;
using ReturnAction = StackAction<0x3E, 5>;
using TypeOfAction = StackAction<0x44, 5>;
// The stack itself.
using PopAction = StackAction<0x17, 4>;
using PushDuplicateAction = StackAction<0x4C, 5>;
// Arithmetic.
using Add2Action = StackAction<0x47, 5>;
using SubtractAction = StackAction<0x0B, 4>;
using MultiplyAction = StackAction<0x0C, 4>;
using DivideAction = StackAction<0x0D, 4>;
using ModuloAction = StackAction<0x3F, 5>;
using IncrementAction = StackAction<0x50, 5>;
using DecrementAction = StackAction<0x51, 5>;
// Comparison and logic.
using Equals2Action = StackAction<0x49, 5>;
using StrictEqualsAction = StackAction<0x66, 6>;
using Less2Action = StackAction<0x48, 5>;
using GreaterAction = StackAction<0x67, 6>;
using AndAction = StackAction<0x10, 4>;
using OrAction = StackAction<0x11, 4>;
using NotAction = StackAction<0x12, 4>;
// The rest: milliseconds since the movie started, and a line to the debug log.
using GetTimeAction = StackAction<0x34, 4>;
using TraceAction = StackAction<0x26, 4>;

// One value of a Push: text, number, boolean, null, undefined, register, or an entry of the
// constant pool.
struct PushValue {
  enum Kind : uint8_t {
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

  Kind kind = kUndefined;
  std::string text;
  double number = 0;
  // Boolean, register number or constant index.
  uint32_t index = 0;
};

// Push (0x96): values onto the stack, in order.
class PushAction : public Action {
 public:
  PushAction() : Action(0x96) {}
  explicit PushAction(std::vector<PushValue> values) : Action(0x96), Values(std::move(values)) {}
  void CopyFrom(const Action& other) override;
  // 4 for text and floats, 5 once a value needs the later types.
  int RequiredVersion() const override;
  // Raises SwfError for text holding a zero byte.
  void WritePayload(BitWriter& writer) override;

  std::vector<PushValue> Values;
};

// ConstantPool (0x88): the texts that Push refers to by index until the next pool.
class ConstantPoolAction : public Action {
 public:
  ConstantPoolAction() : Action(0x88) {}
  explicit ConstantPoolAction(std::vector<std::string> constants)
      : Action(0x88), Constants(std::move(constants)) {}
  void CopyFrom(const Action& other) override;
  int RequiredVersion() const override { return 5; }
  // Raises SwfError for more than 65535 entries.
  void WritePayload(BitWriter& writer) override;

  std::vector<std::string> Constants;
};

// StoreRegister (0x87): copies the top of the stack into a register, leaving it there.
class StoreRegisterAction : public Action {
 public:
  explicit StoreRegisterAction(uint8_t number = 0) : Action(0x87), Number(number) {}
  void CopyFrom(const Action& other) override;
  int RequiredVersion() const override { return 5; }
  void WritePayload(BitWriter& writer) override;

  uint8_t Number;
};

// Jump (0x99) and If (0x9D, taken when the popped value is true): BranchOffset bytes from the
// end of this record.
class JumpAction : public Action {
 public:
  explicit JumpAction(int16_t branchOffset = 0) : JumpAction(0x99, branchOffset) {}
  void CopyFrom(const Action& other) override;
  int RequiredVersion() const override { return 4; }
  void WritePayload(BitWriter& writer) override;

  int16_t BranchOffset;

 protected:
  JumpAction(uint8_t code, int16_t branchOffset) : Action(code), BranchOffset(branchOffset) {}
};

class IfAction : public JumpAction {
 public:
  explicit IfAction(int16_t branchOffset = 0) : JumpAction(0x9D, branchOffset) {}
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

  DefineFunction2Action() : Action(0x8E) {}
  // Copies the name, registers, flags and parameters; actions cannot be copied, so the body
  // is left as it is.
  void CopyFrom(const Action& other) override;
  int RequiredVersion() const override { return 7; }
  // The record, then the body. Raises SwfError when the body or the record is too long.
  void Write(BitWriter& writer) override;
  void WritePayload(BitWriter& writer) override;

  std::string FunctionName;
  uint8_t RegisterCount = 0;
  uint16_t Flags = 0;
  std::vector<Parameter> Parameters;
  ActionList Body;

 private:
  uint16_t codeSize_ = 0;
};

}  // namespace clipray
