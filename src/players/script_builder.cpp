/*
 * Turns C++ expression and statement calls into AVM1 action records: each Expr or Block is a
 * function that appends records to a Code run, and composite forms call their parts in stack
 * order. Branching forms first build their inner blocks in separate nested runs and measure them
 * by writing them to a counting stream. They then splice those blocks in after a branch record
 * whose offset skips the measured bytes. BuildScript runs the whole script twice: once without a
 * pool to count pushed texts, then with a constant pool so repeated texts are pushed by number.
 * Nested runs share that pool, so a block has the same size when measured as when spliced.
 */
#include "players/script_builder.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "swf/format/output_stream.h"
#include "swf/format/script_actions.h"

namespace clipray::players {

namespace {

using V = PushValue;

// `this` is preloaded into the first register of every function.
constexpr uint8_t kThisRegister = 1;

// Each value gets its own Push record rather than being merged into a neighbouring one.
void Push(Code& code, V value) { code.Append<PushAction>(std::vector<V>{std::move(value)}); }

// Branch offsets are signed 16-bit, so a block over 32767 bytes cannot be skipped; building stops
// with length_error instead of wrapping.
int16_t Offset(size_t bytes) {
  if (bytes > INT16_MAX) throw std::length_error("script block too long for a branch");
  return static_cast<int16_t>(bytes);
}

// Jump and If records are five bytes.
constexpr size_t kBranchSize = 5;

// Pushes `a` and then `b`, so `a` lies beneath `b` when the operator pops them; for operator- this
// computes a - b.
Expr Binary(const Expr& a, const Expr& b, const std::function<void(Code&)>& op) {
  return [a, b, op](Code& code) {
    a(code);
    b(code);
    op(code);
  };
}

// Arguments are pushed last first, then their count.
void PushArguments(Code& code, const std::vector<Expr>& args) {
  // Reversed so the first argument ends up nearest the top once the count is pushed; f(x, y)
  // pushes y, x, then 2.
  for (auto it = args.rbegin(); it != args.rend(); ++it) (*it)(code);
  Push(code, V::Number(static_cast<double>(args.size())));
}

}  // namespace

// Counts the texts that Push records (also inside function bodies) put on the stack.
void CountTexts(const ActionList& list, std::map<std::string, int>& uses) {
  // Only string-kind values count. In the first pass there is no pool, so every text is a string
  // push. Function bodies are built from Nested runs and use the same pool, which is why they are
  // searched too.
  for (size_t i = 0; i < list.Count(); ++i) {
    Action& action = list.Item(i);
    if (auto* push = dynamic_cast<PushAction*>(&action)) {
      for (const V& value : push->values) {
        if (value.kind == V::Kind::kString) ++uses[value.text];
      }
    } else if (auto* function = dynamic_cast<DefineFunction2Action*>(&action)) {
      CountTexts(function->body, uses);
    }
  }
}

void BuildScript(const Block& script, ActionList& list) {
  ActionList plain;
  {
    Code code;
    // The script runs again below; this pass only supplies texts to count, and `plain` is then
    // discarded.
    script(code);
    code.MoveInto(plain);
  }
  std::map<std::string, int> uses;
  CountTexts(plain, uses);
  // Texts pushed more than once go into the pool, the most used first.
  std::vector<std::pair<int, std::string>> shared;
  for (const auto& [text, count] : uses) {
    // Counts are negated so the ascending sort puts the most used text first, ties in text order;
    // {"a":2, "b":5, "c":1} gives [(-5,"b"), (-2,"a")], and "c" is left out as pushed once.
    if (count > 1) shared.emplace_back(-count, text);
  }
  std::sort(shared.begin(), shared.end());
  // Pool indexes are 16-bit, so texts past 65535 entries stay as plain string pushes.
  if (shared.size() > UINT16_MAX) shared.resize(UINT16_MAX);
  auto pool = std::make_shared<std::map<std::string, uint16_t>>();
  std::vector<std::string> constants;
  for (const auto& [count, text] : shared) {
    // The index is the text's position in `constants`, so the map and the pool record agree.
    pool->emplace(text, static_cast<uint16_t>(constants.size()));
    constants.push_back(text);
  }
  Code code;
  // Set before the second run, so every Nested run made during it inherits the pool.
  code.pool_ = pool;
  script(code);
  // The pool record goes ahead of the code so it is in force before any push refers to it; none is
  // written when no text repeats.
  if (!constants.empty()) list.Add(std::make_unique<ConstantPoolAction>(constants));
  code.MoveInto(list);
}

// Sharing the pool makes a nested block push texts exactly as they will appear once spliced, so
// its measured ByteSize stays correct.
Code Code::Nested() const {
  Code nested;
  nested.pool_ = pool_;
  return nested;
}

void Code::PushText(const std::string& text) {
  // With no pool (the counting pass) or an unpooled text, the text is pushed as a string.
  if (pool_) {
    auto entry = pool_->find(text);
    if (entry != pool_->end()) {
      Push(*this, V::Constant(entry->second));
      return;
    }
  }
  Push(*this, V::String(text));
}

void Code::Splice(Code& other) {
  for (auto& action : other.actions_) actions_.push_back(std::move(action));
  other.actions_.clear();
}

size_t Code::ByteSize() const {
  // Sizes come from actually writing the records, so pool-number pushes and string pushes are
  // measured as they really are.
  CountingStream stream;
  BitWriter writer(stream);
  for (const auto& action : actions_) action->Write(writer);
  return stream.Size();
}

void Code::MoveInto(ActionList& list) {
  for (auto& action : actions_) list.Add(std::move(action));
  actions_.clear();
}

void Code::Eval(const Expr& value) {
  value(*this);
  // Pop drops the result so the statement leaves the stack as it found it.
  Append<PopAction>();
}

void Code::Set(const std::string& variable, const Expr& value) {
  // The name goes beneath the value because SetVariable pops the value first, then the name.
  PushText(variable);
  value(*this);
  Append<SetVariableAction>();
}

void Code::Local(const std::string& variable, const Expr& value) {
  PushText(variable);
  value(*this);
  Append<DefineLocalAction>();
}

void Code::SetMember(const Expr& object, const std::string& member, const Expr& value) {
  object(*this);
  PushText(member);
  value(*this);
  Append<SetMemberAction>();
}

void Code::If(const Expr& condition, const Block& then, const Block& otherwise) {
  Code thenCode = Nested();
  then(thenCode);
  Code elseCode = Nested();
  if (otherwise) otherwise(elseCode);
  // Both blocks are built and measured before the condition is appended, because the If record
  // needs their sizes.
  size_t elseSize = elseCode.ByteSize();
  condition(*this);
  // Not inverts the test so the If record jumps when the condition is false. With a 12-byte then
  // and an 8-byte else, the If offset is 17, skipping the then block and the 5-byte Jump. The Jump
  // offset of 8 then skips the else. Offsets count from the end of the branch record.
  Append<NotAction>();
  Append<IfAction>(Offset(thenCode.ByteSize() + (elseSize > 0 ? kBranchSize : 0)));
  Splice(thenCode);
  if (elseSize > 0) {
    Append<JumpAction>(Offset(elseSize));
    Splice(elseCode);
  }
}

void Code::While(const Expr& condition, const Block& body) {
  Code test = Nested();
  condition(test);
  test.Append<NotAction>();
  Code bodyCode = Nested();
  body(bodyCode);
  size_t bodySize = bodyCode.ByteSize();
  // Covers test, If, body and Jump. A 10-byte test and 20-byte body give 40: the If skips 25 bytes
  // to leave, and the Jump goes back 40 from its own end to the start of the test.
  size_t loopSize = test.ByteSize() + kBranchSize + bodySize + kBranchSize;
  Splice(test);
  Append<IfAction>(Offset(bodySize + kBranchSize));
  Splice(bodyCode);
  // Offset checks the size before negation, so the negated value fits in int16.
  Append<JumpAction>(static_cast<int16_t>(-Offset(loopSize)));
}

void Code::Return(const Expr& value) {
  value(*this);
  Append<ReturnAction>();
}

void Code::Trace(const Expr& value) {
  value(*this);
  Append<TraceAction>();
}

Expr Str(const std::string& text) {
  return [text](Code& code) { code.PushText(text); };
}

Expr Num(double value) {
  return [value](Code& code) { Push(code, V::Number(value)); };
}

Expr Bool(bool value) {
  return [value](Code& code) { Push(code, V::Boolean(value)); };
}

Expr Null() {
  return [](Code& code) { Push(code, V::Null()); };
}

Expr Undefined() {
  return [](Code& code) { Push(code, V::Undefined()); };
}

Expr Var(const std::string& name) {
  return [name](Code& code) {
    code.PushText(name);
    code.Append<GetVariableAction>();
  };
}

Expr This() {
  // Register 1 holds `this` only inside a function built by Function, which sets the preload flag.
  return [](Code& code) { Push(code, V::Register(kThisRegister)); };
}

Expr Member(const Expr& object, const std::string& member) {
  return [object, member](Code& code) {
    object(code);
    code.PushText(member);
    code.Append<GetMemberAction>();
  };
}

Expr Call(const Expr& object, const std::string& method, const std::vector<Expr>& args) {
  return [object, method, args](Code& code) {
    PushArguments(code, args);
    object(code);
    code.PushText(method);
    code.Append<CallMethodAction>();
  };
}

Expr CallFunction(const std::string& name, const std::vector<Expr>& args) {
  return [name, args](Code& code) {
    PushArguments(code, args);
    code.PushText(name);
    code.Append<CallFunctionAction>();
  };
}

Expr New(const std::string& className, const std::vector<Expr>& args) {
  return [className, args](Code& code) {
    PushArguments(code, args);
    code.PushText(className);
    code.Append<NewObjectAction>();
  };
}

// Name and value pairs are pushed in field order, then the pair count for InitObject.
Expr Object(const std::vector<std::pair<std::string, Expr>>& fields) {
  return [fields](Code& code) {
    for (const auto& [name, value] : fields) {
      code.PushText(name);
      value(code);
    }
    Push(code, V::Number(static_cast<double>(fields.size())));
    code.Append<InitObjectAction>();
  };
}

Expr Array(const std::vector<Expr>& items) {
  return [items](Code& code) {
    // Items are pushed in reverse with their count, the same layout as call arguments.
    PushArguments(code, items);
    code.Append<InitArrayAction>();
  };
}

Expr Function(const std::vector<std::string>& parameters, const Block& body) {
  return [parameters, body](Code& code) {
    auto function = std::make_unique<DefineFunction2Action>();
    // Register 1 receives `this` through the preload flag. Parameters given register 0 are not
    // placed in registers and are reached as named local variables.
    function->registerCount = kThisRegister + 1;
    function->flags = DefineFunction2Action::kPreloadThis;
    for (const std::string& name : parameters) function->parameters.push_back({0, name});
    Code bodyCode = code.Nested();
    body(bodyCode);
    // The body keeps the shared pool's numbering; CountTexts recurses into it so its texts were
    // counted.
    bodyCode.MoveInto(function->body);
    code.Add(std::move(function));
  };
}

Expr Time() {
  return [](Code& code) { code.Append<GetTimeAction>(); };
}

Expr TypeOf(const Expr& value) {
  return [value](Code& code) {
    value(code);
    code.Append<TypeOfAction>();
  };
}

Expr operator+(const Expr& a, const Expr& b) {
  return Binary(a, b, [](Code& code) { code.Append<Add2Action>(); });
}

Expr operator-(const Expr& a, const Expr& b) {
  return Binary(a, b, [](Code& code) { code.Append<SubtractAction>(); });
}

Expr operator*(const Expr& a, const Expr& b) {
  return Binary(a, b, [](Code& code) { code.Append<MultiplyAction>(); });
}

Expr operator/(const Expr& a, const Expr& b) {
  return Binary(a, b, [](Code& code) { code.Append<DivideAction>(); });
}

Expr operator<(const Expr& a, const Expr& b) {
  return Binary(a, b, [](Code& code) { code.Append<Less2Action>(); });
}

Expr operator>(const Expr& a, const Expr& b) {
  return Binary(a, b, [](Code& code) { code.Append<GreaterAction>(); });
}

Expr operator!(const Expr& a) {
  return [a](Code& code) {
    a(code);
    code.Append<NotAction>();
  };
}

Expr operator&&(const Expr& a, const Expr& b) {
  return Binary(a, b, [](Code& code) { code.Append<AndAction>(); });
}

Expr operator||(const Expr& a, const Expr& b) {
  return Binary(a, b, [](Code& code) { code.Append<OrAction>(); });
}

Expr Equals(const Expr& a, const Expr& b) {
  return Binary(a, b, [](Code& code) { code.Append<Equals2Action>(); });
}

Expr Choose(const Expr& condition, const Expr& a, const Expr& b) {
  return [condition, a, b](Code& code) {
    Code first = code.Nested();
    a(first);
    Code second = code.Nested();
    b(second);
    size_t firstSize = first.ByteSize();
    // No Not here. A true condition jumps over `b` and its Jump into `a`, while a false one falls
    // into `b` and then jumps past `a`. For example, a 6-byte `a` and a 9-byte `b` give an If
    // offset of 14 and a Jump offset of 6.
    condition(code);
    code.Append<IfAction>(Offset(second.ByteSize() + kBranchSize));
    code.Splice(second);
    code.Append<JumpAction>(Offset(firstSize));
    code.Splice(first);
  };
}

}  // namespace clipray::players
