// A small builder of ActionScript 2 byte code: expressions and statements written as C++ calls
// that append the action records of the SWF writer, with branch offsets worked out from the
// byte sizes of the blocks they skip.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "swf/format/actions.h"

namespace clipray::players {

class Code;

// Appends actions that leave one value on the stack.
using Expr = std::function<void(Code&)>;
// Appends actions that leave the stack as they found it.
using Block = std::function<void(Code&)>;

// Builds `script` into `list`, preceded by a constant pool of the texts it pushes more than
// once, which its pushes then refer to by number.
void BuildScript(const Block& script, ActionList& list);

// A run of actions being assembled.
class Code {
 public:
  Code() = default;
  Code(const Code&) = delete;
  Code& operator=(const Code&) = delete;
  Code(Code&&) = default;

  void Add(std::unique_ptr<Action> action) { actions_.push_back(std::move(action)); }
  template <typename Action, typename... Args>
  void Append(Args&&... args) {
    Add(std::make_unique<Action>(std::forward<Args>(args)...));
  }
  // Appends every action of `other`, which is left empty.
  void Splice(Code& other);
  // Bytes the actions take when written.
  size_t ByteSize() const;
  // Hands the actions over to a record's list.
  void MoveInto(ActionList& list);
  // A run for a block inside this one: it pushes texts the same way.
  Code Nested() const;
  // Pushes a text, by its number when the constant pool holds it.
  void PushText(const std::string& text);

  // Statements.
  void Eval(const Expr& value);  // evaluated, the result dropped
  void Set(const std::string& variable, const Expr& value);
  void Local(const std::string& variable, const Expr& value);
  void SetMember(const Expr& object, const std::string& member, const Expr& value);
  void If(const Expr& condition, const Block& then, const Block& otherwise = nullptr);
  void While(const Expr& condition, const Block& body);
  void Return(const Expr& value);
  void Trace(const Expr& value);

 private:
  friend void BuildScript(const Block& script, ActionList& list);

  std::vector<std::unique_ptr<Action>> actions_;
  // Texts of the constant pool in force, by number; none while the script is first measured.
  std::shared_ptr<const std::map<std::string, uint16_t>> pool_;
};

// Values.
Expr Str(const std::string& text);
Expr Num(double value);
Expr Bool(bool value);
Expr Null();
Expr Undefined();
// A variable by name, looked up along the scope chain.
Expr Var(const std::string& name);
// Inside a function: the object it was called on.
Expr This();
// obj.member, obj.method(args...), function(args...), new Class(args...).
Expr Member(const Expr& object, const std::string& member);
Expr Call(const Expr& object, const std::string& method, const std::vector<Expr>& args = {});
Expr CallFunction(const std::string& name, const std::vector<Expr>& args = {});
Expr New(const std::string& className, const std::vector<Expr>& args = {});
// {name: value, ...} and [value, ...].
Expr Object(const std::vector<std::pair<std::string, Expr>>& fields);
Expr Array(const std::vector<Expr>& items);
// An anonymous function whose parameters are named local variables and whose `this` is
// This(). A body that ends without Return answers undefined.
Expr Function(const std::vector<std::string>& parameters, const Block& body);
// Milliseconds since the movie started, and the type name of a value.
Expr Time();
Expr TypeOf(const Expr& value);

// Operators: arithmetic, comparison (true or false), logic (both sides are evaluated).
Expr operator+(const Expr& a, const Expr& b);
Expr operator-(const Expr& a, const Expr& b);
Expr operator*(const Expr& a, const Expr& b);
Expr operator/(const Expr& a, const Expr& b);
Expr operator<(const Expr& a, const Expr& b);
Expr operator>(const Expr& a, const Expr& b);
Expr operator!(const Expr& a);
Expr operator&&(const Expr& a, const Expr& b);
Expr operator||(const Expr& a, const Expr& b);
Expr Equals(const Expr& a, const Expr& b);
// condition ? a : b
Expr Choose(const Expr& condition, const Expr& a, const Expr& b);

}  // namespace clipray::players
