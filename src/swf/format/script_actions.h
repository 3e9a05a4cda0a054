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
class TSWFStackAction : public TSWFAction {
 public:
  TSWFStackAction() : TSWFAction(Code) {}
  int RequiredVersion() const override { return Version; }
};

// Variables and members: names and objects come from the stack.
using TSWFActionGetVariable = TSWFStackAction<0x1C, 4>;
using TSWFActionSetVariable = TSWFStackAction<0x1D, 4>;
using TSWFActionDefineLocal = TSWFStackAction<0x3C, 5>;
using TSWFActionGetMember = TSWFStackAction<0x4E, 5>;
using TSWFActionSetMember = TSWFStackAction<0x4F, 5>;
// Calls and objects.
using TSWFActionCallFunction = TSWFStackAction<0x3D, 5>;
using TSWFActionCallMethod = TSWFStackAction<0x52, 5>;
using TSWFActionNewObject = TSWFStackAction<0x40, 5>;
using TSWFActionInitObject = TSWFStackAction<0x43, 5>;
using TSWFActionInitArray = TSWFStackAction<0x42, 5>;
using TSWFActionReturn = TSWFStackAction<0x3E, 5>;
using TSWFActionTypeOf = TSWFStackAction<0x44, 5>;
// The stack itself.
using TSWFActionPop = TSWFStackAction<0x17, 4>;
using TSWFActionPushDuplicate = TSWFStackAction<0x4C, 5>;
// Arithmetic.
using TSWFActionAdd2 = TSWFStackAction<0x47, 5>;
using TSWFActionSubtract = TSWFStackAction<0x0B, 4>;
using TSWFActionMultiply = TSWFStackAction<0x0C, 4>;
using TSWFActionDivide = TSWFStackAction<0x0D, 4>;
using TSWFActionModulo = TSWFStackAction<0x3F, 5>;
using TSWFActionIncrement = TSWFStackAction<0x50, 5>;
using TSWFActionDecrement = TSWFStackAction<0x51, 5>;
// Comparison and logic.
using TSWFActionEquals2 = TSWFStackAction<0x49, 5>;
using TSWFActionStrictEquals = TSWFStackAction<0x66, 6>;
using TSWFActionLess2 = TSWFStackAction<0x48, 5>;
using TSWFActionGreater = TSWFStackAction<0x67, 6>;
using TSWFActionAnd = TSWFStackAction<0x10, 4>;
using TSWFActionOr = TSWFStackAction<0x11, 4>;
using TSWFActionNot = TSWFStackAction<0x12, 4>;
// The rest: milliseconds since the movie started, and a line to the debug log.
using TSWFActionGetTime = TSWFStackAction<0x34, 4>;
using TSWFActionTrace = TSWFStackAction<0x26, 4>;

// One value of a Push: text, number, boolean, null, undefined, register, or an entry of the
// constant pool.
struct TSWFPushValue {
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

  static TSWFPushValue String(std::string text);
  // An integral value within 32 bits becomes an integer, anything else a double.
  static TSWFPushValue Number(double value);
  static TSWFPushValue Boolean(bool value);
  static TSWFPushValue Null();
  static TSWFPushValue Undefined();
  static TSWFPushValue Register(uint8_t number);
  // Constant8 for the first 256 entries, Constant16 beyond.
  static TSWFPushValue Constant(uint16_t index);

  Kind kind = kUndefined;
  std::string text;
  double number = 0;
  // Boolean, register number or constant index.
  uint32_t index = 0;
};

// Push (0x96): values onto the stack, in order.
class TSWFActionPush : public TSWFAction {
 public:
  TSWFActionPush() : TSWFAction(0x96) {}
  explicit TSWFActionPush(std::vector<TSWFPushValue> values)
      : TSWFAction(0x96), Values(std::move(values)) {}
  void CopyFrom(const TSWFAction& other) override;
  // 4 for text and floats, 5 once a value needs the later types.
  int RequiredVersion() const override;
  // Raises SwfError for text holding a zero byte.
  void EmitActionBody(TBitsEngine& writer) override;

  std::vector<TSWFPushValue> Values;
};

// ConstantPool (0x88): the texts that Push refers to by index until the next pool.
class TSWFActionConstantPool : public TSWFAction {
 public:
  TSWFActionConstantPool() : TSWFAction(0x88) {}
  explicit TSWFActionConstantPool(std::vector<std::string> constants)
      : TSWFAction(0x88), Constants(std::move(constants)) {}
  void CopyFrom(const TSWFAction& other) override;
  int RequiredVersion() const override { return 5; }
  // Raises SwfError for more than 65535 entries.
  void EmitActionBody(TBitsEngine& writer) override;

  std::vector<std::string> Constants;
};

// StoreRegister (0x87): copies the top of the stack into a register, leaving it there.
class TSWFActionStoreRegister : public TSWFAction {
 public:
  explicit TSWFActionStoreRegister(uint8_t number = 0) : TSWFAction(0x87), Number(number) {}
  void CopyFrom(const TSWFAction& other) override;
  int RequiredVersion() const override { return 5; }
  void EmitActionBody(TBitsEngine& writer) override;

  uint8_t Number;
};

// Jump (0x99) and If (0x9D, taken when the popped value is true): BranchOffset bytes from the
// end of this record.
class TSWFActionJump : public TSWFAction {
 public:
  explicit TSWFActionJump(int16_t branchOffset = 0) : TSWFActionJump(0x99, branchOffset) {}
  void CopyFrom(const TSWFAction& other) override;
  int RequiredVersion() const override { return 4; }
  void EmitActionBody(TBitsEngine& writer) override;

  int16_t BranchOffset;

 protected:
  TSWFActionJump(uint8_t code, int16_t branchOffset)
      : TSWFAction(code), BranchOffset(branchOffset) {}
};

class TSWFActionIf : public TSWFActionJump {
 public:
  explicit TSWFActionIf(int16_t branchOffset = 0) : TSWFActionJump(0x9D, branchOffset) {}
};

// DefineFunction2 (0x8E): a function with its parameters, registers and preload flags. The
// body's actions follow the record; its CodeSize counts their bytes. With a name the function
// is stored in that variable, without one it is pushed onto the stack.
class TSWFActionDefineFunction2 : public TSWFAction {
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

  TSWFActionDefineFunction2() : TSWFAction(0x8E) {}
  // Copies the name, registers, flags and parameters; actions cannot be copied, so the body
  // is left as it is.
  void CopyFrom(const TSWFAction& other) override;
  int RequiredVersion() const override { return 7; }
  // The record, then the body. Raises SwfError when the body or the record is too long.
  void EmitAction(TBitsEngine& writer) override;
  void EmitActionBody(TBitsEngine& writer) override;

  std::string FunctionName;
  uint8_t RegisterCount = 0;
  uint16_t Flags = 0;
  std::vector<Parameter> Parameters;
  TSWFActionList Body;

 private:
  uint16_t codeSize_ = 0;
};

}  // namespace clipray
