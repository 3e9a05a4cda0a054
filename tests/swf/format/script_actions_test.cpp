/*
 * Checks the byte form and required SWF version of the ActionScript action records. Cases build
 * each action through a factory, write it through Emitted, a fresh BitWriter over a memory stream,
 * and compare spaced hex. The tables cover one-byte stack actions, Push with its typed values,
 * records with a length and payload, DefineFunction2 with its trailing body, and DoAction as the
 * tag that carries a list of actions. The last tests check that a NUL inside a string and lengths
 * beyond sixteen bits throw SwfError, and how FileAttributes flags set bytes and version.
 */
#include "swf/format/script_actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "swf/format/control_tags.h"
#include "swf/format/swf_error.h"
#include "swf_bytes.h"

namespace clipray {
namespace {

using testing::Tag;
using testing::Written;

using V = PushValue;

struct ActionCase {
  const char* what;
  std::function<std::unique_ptr<Action>()> make;
  std::string bytes;
  int requiredVersion;
};

// Wraps make_unique in a factory so a table row can name an action type without writing its own
// lambda.
template <typename A>
std::function<std::unique_ptr<A>()> Make() {
  return [] { return std::make_unique<A>(); };
}

// The lambda captures the values by copy, so each call of the factory builds a new PushAction from
// the same list.
std::function<std::unique_ptr<Action>()> Push(std::vector<V> values) {
  return [values] { return std::make_unique<PushAction>(values); };
}

std::string Emitted(Action& action) {
  return Written([&](BitWriter& w) { action.Write(w); });
}

TEST(ScriptActions, StackActionsAreTheirCodeAlone) {
  const ActionCase cases[] = {
      {"GetVariable", Make<GetVariableAction>(), "1C", 4},
      {"SetVariable", Make<SetVariableAction>(), "1D", 4},
      {"DefineLocal", Make<DefineLocalAction>(), "3C", 5},
      {"GetMember", Make<GetMemberAction>(), "4E", 5},
      {"SetMember", Make<SetMemberAction>(), "4F", 5},
      {"CallFunction", Make<CallFunctionAction>(), "3D", 5},
      {"CallMethod", Make<CallMethodAction>(), "52", 5},
      {"NewObject", Make<NewObjectAction>(), "40", 5},
      {"InitObject", Make<InitObjectAction>(), "43", 5},
      {"InitArray", Make<InitArrayAction>(), "42", 5},
      {"Return", Make<ReturnAction>(), "3E", 5},
      {"TypeOf", Make<TypeOfAction>(), "44", 5},
      {"Pop", Make<PopAction>(), "17", 4},
      {"PushDuplicate", Make<PushDuplicateAction>(), "4C", 5},
      {"Add2", Make<Add2Action>(), "47", 5},
      {"Subtract", Make<SubtractAction>(), "0B", 4},
      {"Multiply", Make<MultiplyAction>(), "0C", 4},
      {"Divide", Make<DivideAction>(), "0D", 4},
      {"Modulo", Make<ModuloAction>(), "3F", 5},
      {"Increment", Make<IncrementAction>(), "50", 5},
      {"Decrement", Make<DecrementAction>(), "51", 5},
      {"Equals2", Make<Equals2Action>(), "49", 5},
      {"StrictEquals", Make<StrictEqualsAction>(), "66", 6},
      {"Less2", Make<Less2Action>(), "48", 5},
      {"Greater", Make<GreaterAction>(), "67", 6},
      {"And", Make<AndAction>(), "10", 4},
      {"Or", Make<OrAction>(), "11", 4},
      {"Not", Make<NotAction>(), "12", 4},
      {"GetTime", Make<GetTimeAction>(), "34", 4},
      {"Trace", Make<TraceAction>(), "26", 4},
  };
  // Codes below 0x80 carry no length field, so each of these actions writes its code byte alone.
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto action = c.make();
    EXPECT_EQ(Emitted(*action), c.bytes);
    EXPECT_EQ(action->RequiredVersion(), c.requiredVersion);
  }
}

TEST(ScriptActions, PushWritesEachValueWithItsType) {
  // Each value is a type byte and its data, behind code 96 and a little-endian payload length.
  // "ab" is type 0 with a NUL end, length 4. Whole numbers within 32 bits are type 7 integers;
  // other numbers, negative zero included, are type 6 doubles written as two little-endian words
  // with the high word first, so 1.5 gives "00 00 F8 3F 00 00 00 00". A constant index over 255 no
  // longer fits type 8 and becomes type 9 with two bytes. Only strings and an empty Push keep
  // version 4.
  const ActionCase cases[] = {
      {"string", Push({V::String("ab")}), "96 04 00 00 61 62 00", 4},
      {"empty string", Push({V::String("")}), "96 02 00 00 00", 4},
      {"integer", Push({V::Number(100)}), "96 05 00 07 64 00 00 00", 5},
      {"negative integer", Push({V::Number(-2)}), "96 05 00 07 FE FF FF FF", 5},
      {"double, high word first", Push({V::Number(1.5)}), "96 09 00 06 00 00 F8 3F 00 00 00 00", 5},
      {"negative zero stays a double", Push({V::Number(-0.0)}),
       "96 09 00 06 00 00 00 80 00 00 00 00", 5},
      {"beyond 32 bits is a double", Push({V::Number(4294967296.0)}),
       "96 09 00 06 00 00 F0 41 00 00 00 00", 5},
      {"true and false", Push({V::Boolean(true), V::Boolean(false)}), "96 04 00 05 01 05 00", 5},
      {"null and undefined", Push({V::Null(), V::Undefined()}), "96 02 00 02 03", 5},
      {"register", Push({V::Register(3)}), "96 02 00 04 03", 5},
      {"constant 8", Push({V::Constant(255)}), "96 02 00 08 FF", 5},
      {"constant 16", Push({V::Constant(256)}), "96 03 00 09 00 01", 5},
      {"several in order", Push({V::Number(0), V::String("x")}), "96 08 00 07 00 00 00 00 00 78 00",
       5},
      {"nothing", Push({}), "96 00 00", 4},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto action = c.make();
    EXPECT_EQ(Emitted(*action), c.bytes);
    EXPECT_EQ(action->RequiredVersion(), c.requiredVersion);
  }
}

TEST(ScriptActions, PushFloatIsSinglePrecision) {
  // The float kind is set by hand; it writes type 1 and a four-byte single, 1.0 as "00 00 80 3F",
  // and stays at version 4.
  V value;
  value.kind = V::Kind::kFloat;
  value.number = 1.0;
  PushAction push({value});
  EXPECT_EQ(Emitted(push), "96 05 00 01 00 00 80 3F");
  EXPECT_EQ(push.RequiredVersion(), 4);
  // Length is the payload length field, the type byte plus four data bytes, and excludes the code
  // and the length field itself.
  EXPECT_EQ(push.Length(), 5);
}

TEST(ScriptActions, PayloadRecords) {
  // ConstantPool writes a 16-bit count and then each string with its NUL end, so {"ns", "play"} is
  // 2 + 3 + 5 = 10 bytes; jump and branch offsets are signed 16-bit, so -5 is FB FF and 300 is 2C
  // 01.
  const ActionCase cases[] = {
      {"ConstantPool",
       [] {
         return std::make_unique<ConstantPoolAction>(std::vector<std::string>{"ns", "play"});
       },
       "88 0A 00 02 00 6E 73 00 70 6C 61 79 00", 5},
      {"empty ConstantPool", Make<ConstantPoolAction>(), "88 02 00 00 00", 5},
      {"StoreRegister", [] { return std::make_unique<StoreRegisterAction>(2); }, "87 01 00 02", 5},
      {"Jump forward", [] { return std::make_unique<JumpAction>(10); }, "99 02 00 0A 00", 4},
      {"Jump back", [] { return std::make_unique<JumpAction>(-5); }, "99 02 00 FB FF", 4},
      {"If", [] { return std::make_unique<IfAction>(300); }, "9D 02 00 2C 01", 4},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto action = c.make();
    EXPECT_EQ(Emitted(*action), c.bytes);
    EXPECT_EQ(action->RequiredVersion(), c.requiredVersion);
  }
}

TEST(ScriptActions, DefineFunction2PutsItsBodyAfterTheRecord) {
  DefineFunction2Action function;
  function.name = "f";
  function.registerCount = 3;
  function.flags = DefineFunction2Action::kPreloadThis | DefineFunction2Action::kSuppressArguments |
                   DefineFunction2Action::kPreloadGlobal;
  // Each pair is a register and then a name; register 0 for "b" appears in the expected bytes as
  // "00 62 00".
  function.parameters = {{2, "a"}, {0, "b"}};
  function.body.Append<PushAction>(std::vector<V>{V::Register(2)});
  function.body.Append<ReturnAction>();
  // Name, two parameters, three registers, flags 09 01, the parameters, CodeSize 6; then the
  // six bytes of the body.
  EXPECT_EQ(Emitted(function),
            "8E 0F 00 66 00 02 00 03 09 01 02 61 00 00 62 00 06 00 96 02 00 04 02 3E");
  // The length 0x0F covers the record alone: name 2, parameter count 2, register count 1, flags 2,
  // parameters 3 + 3, code size 2; the six body bytes follow outside it.
  EXPECT_EQ(function.Length(), 0x0F);
  EXPECT_EQ(function.RequiredVersion(), 7);
}

TEST(ScriptActions, AnonymousFunctionWithEmptyBody) {
  DefineFunction2Action function;
  // With no name, parameters, flags or body, the record still writes eight fixed bytes: a lone NUL
  // for the name, then zero counts, flags and code size.
  EXPECT_EQ(Emitted(function), "8E 08 00 00 00 00 00 00 00 00 00");
}

TEST(ScriptActions, DoActionTakesTheHighestVersionOfItsActions) {
  DoActionTag action;
  action.Actions().Append<PushAction>(std::vector<V>{V::String("t")});
  action.Actions().Append<TraceAction>();
  // "08 03" is DoAction, code 12, with length 8: the Push of "t" (6 bytes), Trace (1) and a
  // closing zero byte that the tag adds after its actions.
  EXPECT_EQ(Tag(action), "08 03 96 03 00 00 74 00 26 00");
  EXPECT_EQ(action.RequiredVersion(), 4);
  // The tag reports the highest version among its actions, so appending a DefineFunction2 raises
  // it from 4 to 7.
  action.Actions().Append<DefineFunction2Action>();
  EXPECT_EQ(action.RequiredVersion(), 7);
}

TEST(ScriptActions, RefusesWhatTheFormatCannotHold) {
  // Strings are written with a NUL end, so a string holding a NUL byte cannot be stored.
  PushAction push({V::String(std::string("a\0b", 3))});
  EXPECT_THROW(Emitted(push), SwfError);

  DefineFunction2Action function;
  function.name = "big";
  // 70000 string bytes cannot be stated in a sixteen-bit length field, whose largest value is
  // 65535, so writing throws with a message containing "too long".
  function.body.Append<PushAction>(std::vector<V>{V::String(std::string(70000, 'x'))});
  try {
    Emitted(function);
    ADD_FAILURE() << "no error";
  } catch (const SwfError& error) {
    EXPECT_NE(std::string(error.what()).find("too long"), std::string::npos) << error.what();
  }
}

TEST(ScriptActions, FileAttributes) {
  FileAttributesTag attributes;
  // "44 11" is code 69 with length 4, and the flags sit in the first body byte.
  EXPECT_EQ(Tag(attributes), "44 11 00 00 00 00");
  EXPECT_EQ(attributes.RequiredVersion(), 8);
  attributes.useNetwork = true;
  attributes.hasMetadata = true;
  EXPECT_EQ(Tag(attributes), "44 11 11 00 00 00");
  // ActionScript 3 adds 0x08 to the flags, 0x11 becoming 0x19, and raises the required version
  // from 8 to 9.
  attributes.actionScript3 = true;
  EXPECT_EQ(Tag(attributes), "44 11 19 00 00 00");
  EXPECT_EQ(attributes.RequiredVersion(), 9);
}

}  // namespace
}  // namespace clipray
