#pragma once
// The engine's state and the evaluator (internal).

#include <map>
#include <utility>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/rhai/cells.h"
#include "core/rhai/internal.h"

namespace velmoran::rhai {

struct Engine::Impl {
  explicit Impl(Engine& e) : self(e) {}
  Engine& self;
  Limits limits;
  std::function<void(std::string_view)> print_sink, debug_sink;
  struct HostType {
    std::string name;
    HostTypeHooks hooks;
  };
  std::vector<HostType> types;  // id - 1
  std::unordered_map<std::string, detail::NativeGroup> natives;
  std::filesystem::path module_folder = ".";
  std::map<std::string, std::shared_ptr<const detail::Module>> modules;
  std::map<std::string, std::string> failed_modules;  // path -> the error, until forget_modules
  std::set<std::string> loading;
  // While a script compiles: how deep compiles nest (modules compile inside)
  // and the operations the imported modules' top levels spent.
  std::uint32_t compile_depth = 0;
  std::uint64_t compile_ops = 0;
  bool registering_builtins = false;
  std::mt19937_64 rng{std::random_device{}()};
  // The cells of the variables closures captured, and how many runs are going on.
  detail::RefRegistry refs;
  std::uint32_t runs = 0;
  // Cycles left at the end are freed; cells the host still holds outlive the registry.
  ~Impl() {
    modules.clear();
    detail::collect_ref_cycles(refs);
    detail::detach_refs(refs);
  }
  // The value stack of script function frames, shared by nested runs.
  std::vector<Value> stack;
  std::size_t sp = 0;

  const detail::NativeGroup* group(std::string_view name) const {
    auto it = natives.find(std::string(name));
    return it == natives.end() ? nullptr : &it->second;
  }
  // Throws DataTooLarge when V or its contents pass the size limits.
  // Returns how many values it went through.
  std::size_t check_size(const Value& v) const;
  // The same for the length of V alone (cheap, after an element was added).
  void check_length(const Value& v) const;
  // The text forms (`print` with DEBUG false, `debug` with true) and `==`
  // as scripts see them: past the size limits they fail with DataTooLarge.
  // COMPARED, when not null, grows by the nested elements compared.
  std::string text(const Value& v, bool debug) const;
  bool equal(const Value& a, const Value& b, std::size_t* compared = nullptr) const;
  bool size_limited() const { return limits.max_elements || limits.max_text_bytes || limits.max_nesting; }
  std::shared_ptr<const detail::Module> load_module(const std::string& path, std::uint32_t line, std::uint32_t column);
};

namespace detail {

// The work one operation pays for, beyond its own step: copying, scanning or
// building this many text bytes or elements.
// (Measured so that a call within the game's 10,000 operations stays within
// a few milliseconds whatever it does: a search of text runs at about 2.5 ns a
// byte, a sort or a copy of values at 30 to 60 ns an element.)
inline constexpr std::size_t kBytesPerOperation = 128;
inline constexpr std::size_t kElementsPerOperation = 4;
inline constexpr std::size_t kMeasuredPerOperation = 64;

// A value as a script sees it: the contents of a variable's shared cell.
inline const Value& deref(const Value& v) { return v.kind() == Kind::Ref ? v.ref_target() : v; }

struct Frame {
  Value* slots;
  Value* self;  // `this`, or null
  const FnDef* fn;
};

class Interp {
 public:
  Interp(Engine::Impl& e, Scope* scope);
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;
  detail::RefRegistry* saved_refs;
  Engine::Impl& E;
  Scope* scope;    // the caller's scope: `global::` names and the host's call
  // Whose variables a name the script does not declare is looked up in: the
  // caller's scope for the top level and for a function the host calls; none
  // inside the functions the script calls itself (closures see what their
  // caller sees).
  Scope* visible;
  std::uint64_t ops = 0, max_ops;
  std::uint32_t depth = 0, max_depth;
  enum class Flow : std::uint8_t { None, Break, Continue, Return } flow = Flow::None;
  // After a loop body ran: true when the loop ends here (a break, which is
  // consumed, or a return, which stays for the caller); a continue is consumed.
  bool leaves_loop() {
    if (flow == Flow::None) return false;
    if (flow == Flow::Return) return true;
    const bool stop = flow == Flow::Break;
    flow = Flow::None;
    return stop;
  }
  Value ret;
  Value brk;  // the value of the last `break`, the value of its loop
  Value loop_value() { return std::exchange(brk, Value()); }
  // The errors the enclosing catch blocks caught, innermost last (`throw;` throws it again).
  std::vector<Error> caught;
  // A string's character as a place (`s[i] = 'c'`): the string it belongs to and its position.
  Value str_char_;
  Value* str_owner_ = nullptr;
  std::size_t str_index_ = 0;
  const Program* cur_program = nullptr;  // whose functions a function pointer names

  Value run_main(const Program& prog, std::vector<Value>& frame_out);
  Value call_fn(const FnDef* fn, Value* self, std::span<const Value> args, Scope* visible, const Node* at);
  Value call_ptr(const Value& fp, std::span<Value* const> args, Value* self, const Node* at, const Program* prog);
  Value eval(const Node* n, Frame& fr) { return n->exec(*this, n, fr); }
  Value eval_switch(const Node* n, Frame& fr);
  Value eval_cold(const Node* n, Frame& fr);
  // The size checks, with the position of the node that grew the value.
  // Measuring is work too: one operation for each kMeasuredPerOperation values gone through.
  void sized(const Value& v, const Node* at) {
    std::size_t visited;
    try {
      visited = E.check_size(v);
    } catch (Failure& f) {
      place_error(f, at);
      throw;
    }
    if (visited >= kMeasuredPerOperation) charge(0, visited / kMeasuredPerOperation * kElementsPerOperation, at);
  }
  void sized_length(const Value& v, const Node* at) {
    try {
      E.check_length(v);
    } catch (Failure& f) {
      place_error(f, at);
      throw;
    }
  }
  // The engine's text form and equality, failures placed at AT.
  std::string text(const Value& v, bool debug, const Node* at) {
    try {
      return E.text(v, debug);
    } catch (Failure& f) {
      place_error(f, at);
      throw;
    }
  }
  bool equal(const Value& a, const Value& b, const Node* at) {
    try {
      std::size_t compared = 0;
      bool eq = E.equal(a, b, &compared);
      charge(0, compared, at);
      return eq;
    } catch (Failure& f) {
      place_error(f, at);
      throw;
    }
  }
  static void place_error(Failure& f, const Node* at) {
    if (f.error.line == 0 && at) {
      f.error.line = at->line;
      f.error.column = at->column;
    }
  }
  void count(const Node* at) {
    ops += at->weight;
    if (ops > max_ops) [[unlikely]]
      too_many_ops(at);
  }
  void count_iteration(const Node* loop) {
    ops += loop->iteration_weight;
    if (ops > max_ops) [[unlikely]]
      too_many_ops(loop);
  }
  void count_one(const Node* at) {
    if (++ops > max_ops) [[unlikely]]
      too_many_ops(at);
  }
  // Work that grows with the size of a value costs operations in proportion:
  // one per KiB of text and per 1,000 elements scanned, copied or built.
  void charge(std::size_t bytes, std::size_t elements, const Node* at) {
    ops += bytes / kBytesPerOperation + elements / kElementsPerOperation;
    if (ops > max_ops) [[unlikely]]
      too_many_ops(at);
  }
  // Charges the copies that writes into shared values made since the last time.
  void charge_copies(const Node* at) {
    if (copied_bytes | copied_elements) [[unlikely]] {
      std::size_t b = copied_bytes, e = copied_elements;
      copied_bytes = copied_elements = 0;
      charge(b, e, at);
    }
  }
  [[noreturn]] void too_many_ops(const Node* at);
  Value block(const Node* n, Frame& fr);
  bool test(const Node* n, Frame& fr, const char* what) { return n->test(*this, n, fr); }
  bool test_slow(const Node* n, Frame& fr, const char* what);
  const Value* operand(const Node* n, Frame& fr, Value& temp) {
    if (n->kind == N::Local) return &fr.slots[n->slot];
    if (n->kind == N::Const) return &n->value;
    temp = eval(n, fr);
    return &temp;
  }
  Value binary(Bin op, const Value& a, const Value& b, const Node* at);
  // CREATE: a missing map entry is added (assignments), or stands for () (method calls).
  Value* place(const Node* n, Frame& fr, Value& temp, Value** root, bool create = true);
  Value missing_;
  const Value* peek(const Node* n, Frame& fr, Value& temp);
  Value index_get(const Value& base, const Value& idx, const Node* at);
  Value prop_get(Value& base, const std::string& name, const Node* at);
  Value assign(const Node* n, Frame& fr);
  // The assignment N with its right side evaluated already.
  Value assign_with(const Node* n, Frame& fr, Value rhs);
  Value call(const Node* n, Frame& fr);
  Value call_slow(const Node* n, Frame& fr);
  Value method(const Node* n, Frame& fr);
  Value invoke_script(const FnDef* f, const Node* args_from, std::size_t first_arg, Frame& fr, Value* self,
                      Value* const* extra, std::size_t extra_n);
  Value call_native(const NativeGroup* g, const std::string& name, std::span<Value* const> args, const Node* at);
  bool intrinsic(const std::string& name, std::span<Value* const> args, Value* self, const Node* at, Value& out,
                 const Program* prog);
  Value for_loop(const Node* n, Frame& fr);
  // Puts the parameters a closure captures into shared cells (on entry to F).
  static void box_params(const FnDef* f, Value* slots) {
    for (std::int32_t s : f->boxed_params) slots[s] = Value::ref_cell(std::move(slots[s]));
  }
  // The script function a method call reaches for this receiver (typed methods first), or null.
  const FnDef* find_method(const Node* n, const Program* prog, const Value& self, std::size_t argc);
  bool this_matches(const FnDef* f, const Value& self) const;
  Value switch_expr(const Node* n, Frame& fr);
  Value try_catch(const Node* n, Frame& fr);
  const Value& dynamic(const Node* n);
};

std::string arg_kinds(const Engine::Impl& E, std::span<Value* const> args);
[[noreturn]] void not_found(const Engine::Impl& E, const std::string& name, std::span<Value* const> args,
                            const Node* at);
void register_stdlib(Engine& engine);
void register_stdlib_more(Engine& engine);
// Whether X is one of the values the range R goes through.
inline bool range_contains(const Value& r, std::int64_t x) {
  std::int64_t lo = r.range_start(), hi = r.range_end(), step = r.range_step();
  if (step == 1) return x >= lo && (r.range_inclusive() ? x <= hi : x < hi);
  bool inside = step > 0 ? (x >= lo && x < hi) : (x <= lo && x > hi);
  return inside && (static_cast<__int128>(x) - lo) % step == 0;
}

}  // namespace detail
}  // namespace velmoran::rhai
