/*
 * Checks that the script builder turns statements and expressions into the expected SWF action
 * bytes. Each case is a Block run on a Code, moved into an ActionList, and written as spaced hex
 * text through testing::Written. The helper also checks that Code's own ByteSize agrees with what
 * was written. The last test goes through BuildScript instead, which puts texts pushed more than
 * once into a constant pool.
 */
#include "players/script_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "swf/format/output_stream.h"
#include "swf/format/script_actions.h"
#include "swf/format/swf_bytes.h"

namespace clipray::players {
namespace {

// The size is taken from the Code before its actions are moved into the list, then compared with
// the length actually written.
std::string Bytes(const Block& block) {
  Code code;
  block(code);
  ActionList list;
  size_t size = code.ByteSize();
  code.MoveInto(list);
  std::string written = clipray::testing::Written([&](BitWriter& w) { list.Write(w); });
  // The hex text has two digits and a space for each byte except the last, so n bytes take 3n-1
  // characters: "96 03" is 5 characters, and (5+1)/3 gives 2.
  EXPECT_EQ(written.empty() ? 0 : (written.size() + 1) / 3, size);
  return written;
}

// Pieces of byte code that the cases are made of.
const std::string kVarC = "96 03 00 00 63 00 1C";    // c
const std::string kOne = "96 05 00 07 01 00 00 00";  // 1
const std::string kTwo = "96 05 00 07 02 00 00 00";  // 2

// Holds a label for SCOPED_TRACE, the code to build, and the hex text it must produce.
struct BuilderCase {
  const char* what;
  Block block;
  std::string bytes;
};

TEST(ScriptBuilder, StatementsAndExpressions) {
  const BuilderCase cases[] = {
      {"if: skips the block when the condition is false",
       [](Code& c) { c.If(Var("c"), [](Code& d) { d.Eval(Num(1)); }); },
       kVarC + " 12 9D 02 00 09 00 " + kOne + " 17"},
      {"if and else: a jump over the else block ends the then block",
       [](Code& c) {
         c.If(
             Var("c"), [](Code& d) { d.Eval(Num(1)); }, [](Code& d) { d.Eval(Num(2)); });
       },
       kVarC + " 12 9D 02 00 0E 00 " + kOne + " 17 99 02 00 09 00 " + kTwo + " 17"},
      {"while: the jump goes back to the test",
       [](Code& c) { c.While(Var("c"), [](Code& d) { d.Eval(Num(1)); }); },
       kVarC + " 12 9D 02 00 0E 00 " + kOne + " 17 99 02 00 E5 FF"},
      {"choose: the true value sits after the jump",
       [](Code& c) { c.Eval(Choose(Var("c"), Num(1), Num(2))); },
       kVarC + " 9D 02 00 0D 00 " + kTwo + " 99 02 00 08 00 " + kOne + " 17"},
      {"method call: arguments last first, their count, the object, the name",
       [](Code& c) {
         // The push of the argument count is written out in full; its bytes are the same as kTwo.
         c.Eval(Call(Var("c"), "m", {Num(1), Num(2)}));
       },
       kTwo + " " + kOne + " 96 05 00 07 02 00 00 00 " + kVarC + " 96 03 00 00 6D 00 52 17"},
      {"variable and member assignment",
       [](Code& c) {
         c.Set("a", Num(1));
         c.SetMember(Var("c"), "b", Num(2));
       },
       "96 03 00 00 61 00 " + kOne + " 1D " + kVarC + " 96 03 00 00 62 00 " + kTwo + " 4F"},
      {"function: a named parameter, `this` in register 1",
       [](Code& c) { c.Eval(Function({"a"}, [](Code& d) { d.Return(Var("a")); })); },
       "8E 0B 00 00 01 00 02 01 00 00 61 00 08 00 96 03 00 00 61 00 1C 3E 17"},
      {"object: name and value pairs, then their count",
       [](Code& c) {
         c.Eval(Object({{"x", Num(1)}}));
       },
       "96 03 00 00 78 00 " + kOne + " " + kOne + " 43 17"},
  };
  for (const BuilderCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Bytes(c.block), c.bytes);
  }
}

TEST(ScriptBuilder, TextsPushedMoreThanOnceGoIntoTheConstantPool) {
  ActionList list;
  // Here "c" is pushed four times (the assigned name, the assigned value, the if test and the
  // function's return) and "once" only once, so only "c" enters the pool.
  BuildScript(
      [](Code& c) {
        c.Set("c", Var("c"));
        c.If(Var("c"), [](Code& d) { d.Eval(Str("once")); });
        c.Eval(Function({}, [](Code& d) { d.Return(Var("c")); }));
      },
      list);
  std::string bytes = clipray::testing::Written([&](BitWriter& w) { list.Write(w); });
  // The pool holds "c" alone; every push of it, in the function too, is constant 0, and the
  // branch offsets are those of the shorter pushes.
  EXPECT_EQ(bytes,
            "88 04 00 01 00 63 00 "                 // ConstantPool ["c"]
            "96 02 00 08 00 96 02 00 08 00 1C 1D "  // c = c
            "96 02 00 08 00 1C 12 9D 02 00 0A 00 "  // if (c)
            "96 06 00 00 6F 6E 63 65 00 17 "        // "once";
            "8E 08 00 00 00 00 02 01 00 07 00 "     // function () {
            "96 02 00 08 00 1C 3E 17");             // return c; }
}

}  // namespace
}  // namespace clipray::players
