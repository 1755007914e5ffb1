// The evaluator: walks the nodes with frame slots on one value stack,
// integer arithmetic checked, one operation counted per statement, loop
// iteration and call, each against the run's budget with one compare.

#include <algorithm>
#include <cmath>

#include "core/rhai/cells.h"
#include "core/rhai/engine_impl.h"
#include "core/rhai/interp_guards.h"
#include "core/rhai/ops.h"

namespace velmoran::rhai::detail {

void fail(ErrorKind kind, std::string message, const Node* at) {
  // A runtime error reaches `catch` as its text, like a thrown string.
  Value thrown = kind == ErrorKind::Runtime ? Value(message) : Value();
  throw Failure{Error{kind, std::move(message), at ? at->line : 0, at ? at->column : 0, std::move(thrown)}};
}

std::string arg_kinds(const Engine::Impl& E, std::span<Value* const> args) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    out += E.self.type_name(*args[i]);
  }
  return out;
}

void not_found(const Engine::Impl& E, const std::string& name, std::span<Value* const> args, const Node* at) {
  fail(ErrorKind::FunctionNotFound, "Function not found: " + name + " (" + arg_kinds(E, args) + ")", at);
}

namespace {

constexpr std::size_t kStackValues = 1 << 16;
// Whatever the configured limit, calls nest no deeper than this, so that a
// recursion cannot exhaust the native stack.
constexpr std::uint32_t kHardCallDepth = 256;

Value float_op(Bin op, double a, double b, bool* ok) {
  switch (op) {
    case Bin::Add: return Value(a + b);
    case Bin::Sub: return Value(a - b);
    case Bin::Mul: return Value(a * b);
    case Bin::Div: return Value(a / b);
    case Bin::Mod: return Value(std::fmod(a, b));
    case Bin::Pow: return Value(std::pow(a, b));
    case Bin::Eq: return Value(a == b);
    case Bin::Ne: return Value(a != b);
    case Bin::Lt: return Value(a < b);
    case Bin::Le: return Value(a <= b);
    case Bin::Gt: return Value(a > b);
    case Bin::Ge: return Value(a >= b);
    default: *ok = false; return {};
  }
}

template <typename T>
Value compare(Bin op, const T& a, const T& b) {
  switch (op) {
    case Bin::Eq: return Value(a == b);
    case Bin::Ne: return Value(a != b);
    case Bin::Lt: return Value(a < b);
    case Bin::Le: return Value(a <= b);
    case Bin::Gt: return Value(a > b);
    default: return Value(a >= b);
  }
}

}  // namespace

Interp::Interp(Engine::Impl& e, Scope* s)
    : E(e),
      scope(s),
      visible(s),
      max_ops(e.limits.max_operations ? e.limits.max_operations : UINT64_MAX),
      max_depth(e.limits.max_call_depth && e.limits.max_call_depth < kHardCallDepth ? e.limits.max_call_depth
                                                                                    : kHardCallDepth) {
  if (E.stack.empty()) E.stack.resize(kStackValues);
  saved_refs = current_refs;
  current_refs = &E.refs;
  // Copies the host made between runs are not this run's to pay.
  if (E.runs++ == 0) copied_bytes = copied_elements = 0;
}

Interp::~Interp() {
  current_refs = saved_refs;
  // Between runs, with no script of this engine going on: free closure cycles
  // once enough captured cells were made.
  if (--E.runs == 0 && E.refs.created >= E.refs.next_collection) collect_ref_cycles(E.refs);
}

void Interp::too_many_ops(const Node* at) {
  fail(ErrorKind::TooManyOperations, "Too many operations: more than " + std::to_string(max_ops), at);
}

Value Interp::run_main(const Program& prog, std::vector<Value>& frame_out) {
  StackGuard sg(E, prog.main.slots, prog.main.body);
  Frame fr{sg.slots(), nullptr, &prog.main};
  Value r = block(prog.main.body, fr);
  if (flow == Flow::Return) r = std::move(ret);
  flow = Flow::None;
  frame_out.assign(fr.slots, fr.slots + prog.main.slots);
  return r;
}

Value Interp::call_fn(const FnDef* f, Value* self, std::span<const Value> args, Scope* visible, const Node* at) {
  DepthGuard dg(depth, max_depth, at);
  count_one(at);
  StackGuard sg(E, f->slots, at);
  Value* slots = sg.slots();
  for (std::size_t i = 0; i < args.size(); ++i) slots[f->arg_slots[i]] = args[i];
  if (!f->boxed_params.empty()) box_params(f, slots);
  Frame fr{slots, self, f};
  // A function the host calls sees the host's scope; one a script calls sees
  // only its parameters, `this` and the globals; a closure what its caller sees.
  VisibleGuard vg(this->visible, f->is_closure ? this->visible : visible);
  // The variables the body defined stay in the caller's scope, also when it failed.
  auto leave_variables = [&] {
    if (visible)
      for (auto& [name, slot] : f->top_lets)
        if (!slots[slot].is_unit()) visible->assign(name, deref(slots[slot]));  // unit: its `let` never ran
  };
  Value r;
  try {
    r = block(f->body, fr);
  } catch (...) {
    leave_variables();
    throw;
  }
  if (flow == Flow::Return) r = std::move(ret);
  flow = Flow::None;
  leave_variables();
  return r;
}

Value Interp::block(const Node* n, Frame& fr) {
  if (n->kind != N::Block) return eval(n, fr);
  Value last;
  for (const Node* s : n->kids) {
    count(s);
    last = eval(s, fr);
    if (flow != Flow::None) return last;
  }
  return last;
}

const Value& Interp::dynamic(const Node* n) {
  if (visible)
    if (const Value* v = visible->find(n->name)) return *v;
  if (n->flag) {  // a script function's bare name is a pointer to it
    missing_ = Value::fn_ptr(n->name);
    return missing_;
  }
  fail(ErrorKind::VariableNotFound, "Variable not found: " + n->name, n);
}

bool Interp::test_slow(const Node* n, Frame& fr, const char* what) {
  if (n->kind == N::Binary && is_compare(n->op)) {
    Value ta, tb;
    const Value* a = operand(n->kids[0], fr, ta);
    const Value* b = operand(n->kids[1], fr, tb);
    if (a->is_int() && b->is_int()) return compare_bool(n->op, a->as_int(), b->as_int());
    return truthy(binary(n->op, *a, *b, n), n, what);
  }
  return truthy(eval(n, fr), n, what);
}

// The frequent node kinds; the others are in eval_cold.
Value Interp::eval_switch(const Node* n, Frame& fr) {
  switch (n->kind) {
    case N::Const: return n->value;
    case N::Local: return fr.slots[n->slot];
    case N::Binary: {
      Value ta, tb;
      const Value* a = operand(n->kids[0], fr, ta);
      const Value* b = operand(n->kids[1], fr, tb);
      if (a->is_int() && b->is_int()) return int_op(n->op, a->as_int(), b->as_int(), n);
      return binary(n->op, *a, *b, n);
    }
    case N::Call: return call(n, fr);
    case N::If:
      if (test(n->kids[0], fr, "'if'")) return block(n->kids[1], fr);
      if (n->kids.size() > 2) return block(n->kids[2], fr);
      return {};
    case N::While:
      while (true) {
        count_iteration(n);
        if (!test(n->kids[0], fr, "'while'")) break;
        block(n->kids[1], fr);
        if (leaves_loop()) return loop_value();
      }
      return {};
    case N::OpAssign:
      if (n->kids[0]->kind == N::Local) {
        Value r = eval(n->kids[1], fr);
        Value& t = fr.slots[n->kids[0]->slot];
        if (t.is_int() && r.is_int()) {
          t.set_int(int_op(n->op, t.as_int(), r.as_int(), n).as_int());
          return {};
        }
        return assign_with(n, fr, std::move(r));
      }
      return assign(n, fr);
    case N::Assign:
      if (n->kids[0]->kind == N::Local) {
        fr.slots[n->kids[0]->slot] = eval(n->kids[1], fr);
        return {};
      }
      return assign(n, fr);
    case N::Let:
      fr.slots[n->slot] = n->kids.empty() ? Value() : eval(n->kids[0], fr);
      if (n->boxed) fr.slots[n->slot] = Value::ref_cell(std::move(fr.slots[n->slot]));
      return {};
    case N::Block: return block(n, fr);
    case N::Index: {
      if (n->flag) return eval_cold(n, fr);
      Value tb, ti;
      const Value* base = operand(n->kids[0], fr, tb);
      const Value* idx = operand(n->kids[1], fr, ti);
      if (base->is_array() && idx->is_int()) {
        const Array& a = base->as_array();
        std::uint64_t i = static_cast<std::uint64_t>(idx->as_int());
        if (i < a.size()) return a[i];
      }
      return index_get(*base, *idx, n);
    }
    default: return eval_cold(n, fr);
  }
}

Value Interp::eval_cold(const Node* n, Frame& fr) {
  switch (n->kind) {
    case N::Const: return n->value;
    case N::Local: return fr.slots[n->slot];
    case N::Boxed: return fr.slots[n->slot].ref_target();
    case N::Dynamic: return dynamic(n);
    case N::This:
      if (!fr.self) fail(ErrorKind::VariableNotFound, "'this' is not bound here", n);
      return *fr.self;
    case N::GlobalConst: {
      const Program* prog = fr.fn->owner;
      auto it = prog->constants.find(n->name);
      if (it != prog->constants.end()) return it->second;
      if (scope)
        if (const Value* v = scope->find(n->name)) return *v;
      fail(ErrorKind::VariableNotFound, "Variable not found: global::" + n->name, n);
    }
    case N::ModuleVar: return n->value;
    case N::Interp: {
      std::string out;
      for (const Node* k : n->kids) {
        Value v = k->kind == N::Const ? k->value : block(k, fr);
        if (flow != Flow::None) return {};
        if (v.is_string()) out += v.as_string();
        else out += text(v, false, n);
      }
      Value r(std::move(out));
      sized_length(r, n);
      return r;
    }
    case N::ArrayLit: {
      Array items;
      items.reserve(n->kids.size());
      for (const Node* k : n->kids) items.push_back(eval(k, fr));
      Value r(std::move(items));
      if (E.size_limited()) sized(r, n);
      return r;
    }
    case N::MapLit: {
      Map m;
      for (std::size_t i = 0; i < n->kids.size(); ++i) m.insert_or_assign(n->keys[i], eval(n->kids[i], fr));
      Value r(std::move(m));
      if (E.size_limited()) sized(r, n);
      return r;
    }
    case N::Neg: {
      Value v = eval(n->kids[0], fr);
      if (v.is_int()) {
        if (v.as_int() == INT64_MIN) fail(ErrorKind::Arithmetic, "Negation overflow: -" + std::to_string(v.as_int()), n);
        return Value(-v.as_int());
      }
      if (v.is_float()) return Value(-v.as_float());
      Value* a = &v;
      if (auto* g = E.group("-")) return call_native(g, "-", {&a, 1}, n);
      not_found(E, "-", {&a, 1}, n);
    }
    case N::Not: return Value(!truthy(eval(n->kids[0], fr), n, "'!'"));
    case N::Binary: {
      Value a = eval(n->kids[0], fr);
      Value b = eval(n->kids[1], fr);
      if (a.is_int() && b.is_int()) return int_op(n->op, a.as_int(), b.as_int(), n);
      return binary(n->op, a, b, n);
    }
    case N::And: return Value(truthy(eval(n->kids[0], fr), n, "'&&'") && truthy(eval(n->kids[1], fr), n, "'&&'"));
    case N::Or: return Value(truthy(eval(n->kids[0], fr), n, "'||'") || truthy(eval(n->kids[1], fr), n, "'||'"));
    case N::Coalesce: {
      Value a = eval(n->kids[0], fr);
      return a.is_unit() ? eval(n->kids[1], fr) : a;
    }
    case N::RangeLit: {
      Value a = eval(n->kids[0], fr), b = eval(n->kids[1], fr);
      if (!a.is_int() || !b.is_int()) fail(ErrorKind::MismatchDataType, "a range takes integers", n);
      return Value::range(a.as_int(), b.as_int(), n->flag);
    }
    case N::In: {
      Value a = eval(n->kids[0], fr);
      Value b = eval(n->kids[1], fr);
      switch (b.kind()) {
        case Kind::Array: {
          const Array& items = b.as_array();
          for (std::size_t i = 0; i < items.size(); ++i)
            if (equal(a, items[i], n)) {
              charge(0, i, n);
              return Value(true);
            }
          charge(0, items.size(), n);
          return Value(false);
        }
        case Kind::Map:
          if (a.is_string()) return Value(b.as_map().count(a.as_string()) > 0);
          if (a.kind() == Kind::Char) {
            std::string k;
            append_utf8(k, a.as_char());
            return Value(b.as_map().count(k) > 0);
          }
          break;
        case Kind::String:
          if (a.is_string() || a.kind() == Kind::Char) {
            std::string k;
            if (a.kind() == Kind::Char) append_utf8(k, a.as_char());
            const std::string& needle = a.is_string() ? a.as_string() : k;
            charge(b.as_string().size(), 0, n);
            return Value(find_text(b.as_string(), needle, 0) != std::string::npos);
          }
          break;
        case Kind::Range:
          if (a.is_int()) return Value(range_contains(b, a.as_int()));
          break;
        case Kind::Blob:
          if (a.is_int()) {
            charge(b.as_blob().size(), 0, n);
            const Blob& bytes = b.as_blob();
            return Value(std::find(bytes.begin(), bytes.end(), a.as_int()) != bytes.end());
          }
          break;
        default: break;
      }
      Value* args[] = {&b, &a};
      if (auto* g = E.group("contains")) return call_native(g, "contains", args, n);
      not_found(E, "in", args, n);
    }
    case N::Index: {
      Value temp;
      const Value* base = peek(n->kids[0], fr, temp);
      if (n->flag && base->is_unit()) return {};
      Value idx = eval(n->kids[1], fr);
      return index_get(*base, idx, n);
    }
    case N::Prop: {
      Value temp;
      const Value* base = peek(n->kids[0], fr, temp);
      if (n->flag && base->is_unit()) return {};
      if (base->is_map()) {
        auto it = base->as_map().find(n->name);
        return it == base->as_map().end() ? Value() : it->second;
      }
      Value copy = *base;
      return prop_get(copy, n->name, n);
    }
    case N::Call: return call(n, fr);
    case N::ModuleCall: {
      const FnDef* f = n->module->program->find(n->name, n->kids.size());
      std::vector<Value> args;
      for (const Node* k : n->kids) args.push_back(eval(k, fr));
      if (!f || f->is_private) {
        std::vector<Value*> ptrs;
        for (auto& a : args) ptrs.push_back(&a);
        not_found(E, n->name, ptrs, n);
      }
      return call_fn(f, nullptr, args, nullptr, n);
    }
    case N::Method: return method(n, fr);
    case N::FnLit: {
      // A long run that keeps making closures frees their cycles as it goes:
      // what the run holds (its frames, its values in flight) counts as held.
      if (E.refs.created >= E.refs.next_collection) collect_ref_cycles(E.refs);
      // Each capture is the shared cell of the variable it names.
      Array captured;
      for (const Node* k : n->kids) captured.push_back(fr.slots[k->slot]);
      Value fp = Value::fn_ptr(n->name, std::move(captured));
      if (E.size_limited() && !n->kids.empty()) sized(fp, n);
      return fp;
    }
    case N::Assign:
    case N::OpAssign: return assign(n, fr);
    case N::Let: {
      Value v = n->kids.empty() ? Value() : eval(n->kids[0], fr);
      fr.slots[n->slot] = n->boxed ? Value::ref_cell(std::move(v)) : std::move(v);
      return {};
    }
    case N::If: {
      if (truthy(eval(n->kids[0], fr), n, "'if'")) return block(n->kids[1], fr);
      if (n->kids.size() > 2) return block(n->kids[2], fr);
      return {};
    }
    case N::Switch: return switch_expr(n, fr);
    case N::While:
      while (true) {
        count_iteration(n);
        if (!truthy(eval(n->kids[0], fr), n, "'while'")) break;
        block(n->kids[1], fr);
        if (leaves_loop()) return loop_value();
      }
      return {};
    case N::Loop:
      while (true) {
        count_iteration(n);
        block(n->kids[0], fr);
        if (leaves_loop()) return loop_value();
      }
    case N::Do:
      while (true) {
        count_iteration(n);
        block(n->kids[0], fr);
        if (leaves_loop()) return loop_value();
        if (truthy(eval(n->kids[1], fr), n, "'do'") == n->flag) break;
      }
      return {};
    case N::For: return for_loop(n, fr);
    case N::Block: {
      Value r = block(n, fr);
      return r;
    }
    case N::Return:
      ret = n->kids.empty() ? Value() : eval(n->kids[0], fr);
      if (flow == Flow::None) flow = Flow::Return;
      return {};
    case N::Break:
      brk = n->kids.empty() ? Value() : eval(n->kids[0], fr);
      if (flow == Flow::None) flow = Flow::Break;
      return {};
    case N::Continue: flow = Flow::Continue; return {};
    case N::Throw: {
      if (n->flag && !caught.empty()) throw Failure{caught.back()};
      Value v = n->kids.empty() ? Value() : eval(n->kids[0], fr);
      std::string message = v.is_unit() ? "Runtime error" : text(v, false, n);
      if (message.empty()) message = text(v, true, n);
      Failure f{Error{ErrorKind::Runtime, std::move(message), n->line, n->column, v}};
      throw f;
    }
    case N::Try: return try_catch(n, fr);
    case N::Nop: return {};
  }
  return {};
}

Value Interp::binary(Bin op, const Value& a, const Value& b, const Node* at) {
  Kind ka = a.kind(), kb = b.kind();
  if ((ka == Kind::Float || ka == Kind::Int) && (kb == Kind::Float || kb == Kind::Int)) {
    double x = ka == Kind::Int ? static_cast<double>(a.as_int()) : a.as_float();
    double y = kb == Kind::Int ? static_cast<double>(b.as_int()) : b.as_float();
    bool ok = true;
    Value r = float_op(op, x, y, &ok);
    if (ok) return r;
  } else if (op == Bin::Add && (ka == Kind::String || kb == Kind::String)) {
    std::string out = ka == Kind::String ? a.as_string() : (ka == Kind::Unit ? "" : text(a, false, at));
    out += kb == Kind::String ? b.as_string() : (kb == Kind::Unit ? "" : text(b, false, at));
    charge(out.size(), 0, at);
    Value r(std::move(out));
    sized_length(r, at);
    return r;
  } else if (ka == kb) {
    switch (ka) {
      case Kind::String:
        if (is_compare(op)) {
          if (a.cell_id() == b.cell_id()) return compare(op, 0, 0);
          charge(std::min(a.as_string().size(), b.as_string().size()), 0, at);
          return compare(op, a.as_string(), b.as_string());
        }
        break;
      case Kind::Char:
        if (is_compare(op)) return compare(op, a.as_char(), b.as_char());
        if (op == Bin::Add) {
          std::string out;
          append_utf8(out, a.as_char());
          append_utf8(out, b.as_char());
          return Value(std::move(out));
        }
        break;
      case Kind::Bool:
        if (op == Bin::Eq || op == Bin::Ne) return compare(op, a.as_bool(), b.as_bool());
        if (op == Bin::BitAnd) return Value(a.as_bool() && b.as_bool());
        if (op == Bin::BitOr) return Value(a.as_bool() || b.as_bool());
        if (op == Bin::BitXor) return Value(a.as_bool() != b.as_bool());
        break;
      case Kind::Array:
        if (op == Bin::Add) {
          if (E.limits.max_elements && a.as_array().size() + b.as_array().size() > E.limits.max_elements)
            fail(ErrorKind::DataTooLarge, "Array is too large", at);
          charge(0, a.as_array().size() + b.as_array().size(), at);
          Array out = a.as_array();
          out.insert(out.end(), b.as_array().begin(), b.as_array().end());
          Value r(std::move(out));
          if (E.size_limited()) sized(r, at);
          return r;
        }
        break;
      case Kind::Blob:
        if (op == Bin::Add) {
          if (E.limits.max_text_bytes && a.as_blob().size() + b.as_blob().size() > E.limits.max_text_bytes)
            fail(ErrorKind::DataTooLarge, "BLOB is too large", at);
          charge(a.as_blob().size() + b.as_blob().size(), 0, at);
          Blob out = a.as_blob();
          out.insert(out.end(), b.as_blob().begin(), b.as_blob().end());
          return Value::blob(std::move(out));
        }
        break;
      case Kind::Map:
        if (op == Bin::Add) {
          charge(0, a.as_map().size() + b.as_map().size(), at);
          Map out = a.as_map();
          for (auto& [k, v] : b.as_map()) out.insert_or_assign(k, v);
          Value r(std::move(out));
          if (E.size_limited()) sized(r, at);
          return r;
        }
        break;
      default: break;
    }
  }
  if (op == Bin::Eq || op == Bin::Ne) {
    bool eq = equal(a, b, at);
    if (ka == kb || !(a.is_host() || b.is_host()) || !E.group(bin_symbol(op)))
      return Value(op == Bin::Eq ? eq : !eq);
  }
  Value* args[] = {const_cast<Value*>(&a), const_cast<Value*>(&b)};
  if (auto* g = E.group(bin_symbol(op))) return call_native(g, bin_symbol(op), args, at);
  if (is_compare(op) && ka != kb) return Value(false);
  not_found(E, bin_symbol(op), args, at);
}

Value Interp::index_get(const Value& base, const Value& idx, const Node* at) {
  switch (base.kind()) {
    case Kind::Array: {
      if (!idx.is_int()) fail(ErrorKind::MismatchDataType, "an array index must be an integer", at);
      const Array& a = base.as_array();
      std::int64_t i = idx.as_int(), n = static_cast<std::int64_t>(a.size());
      std::int64_t k = i < 0 ? n + i : i;
      if (k < 0 || k >= n)
        fail(ErrorKind::ArrayBounds,
             "Array index " + std::to_string(i) + " out of bounds: only " + std::to_string(n) + " elements", at);
      return a[static_cast<std::size_t>(k)];
    }
    case Kind::Map: {
      if (!idx.is_string()) fail(ErrorKind::MismatchDataType, "an object map index must be a string", at);
      auto it = base.as_map().find(idx.as_string());
      return it == base.as_map().end() ? Value() : it->second;
    }
    case Kind::Blob: {
      if (!idx.is_int()) fail(ErrorKind::MismatchDataType, "a BLOB index must be an integer", at);
      const Blob& b = base.as_blob();
      std::int64_t i = idx.as_int(), n = static_cast<std::int64_t>(b.size());
      std::int64_t k = i < 0 ? n + i : i;
      if (k < 0 || k >= n)
        fail(ErrorKind::ArrayBounds, "BLOB index " + std::to_string(i) + " out of bounds: only " + std::to_string(n) + " bytes", at);
      return Value(static_cast<std::int64_t>(b[static_cast<std::size_t>(k)]));
    }
    case Kind::String: {
      if (!idx.is_int()) fail(ErrorKind::MismatchDataType, "a string index must be an integer", at);
      Value s = base;
      Value i = idx;
      Value* args[] = {&s, &i};
      return call_native(E.group("get"), "get", args, at);
    }
    default: {
      Value b = base, i = idx;
      Value* args[] = {&b, &i};
      if (auto* g = E.group("index$get")) return call_native(g, "index$get", args, at);
      fail(ErrorKind::MismatchDataType, "a value of type " + std::string(E.self.type_name(base)) + " cannot be indexed",
           at);
    }
  }
}

Value Interp::prop_get(Value& base, const std::string& name, const Node* at) {
  if (base.is_map()) {
    auto it = base.as_map().find(name);
    return it == base.as_map().end() ? Value() : it->second;
  }
  std::string getter = "get$" + name;
  auto takes_base = [&](const NativeEntry& e) {
    if (e.params.size() != 1) return false;
    const Param& p = e.params[0];
    if (p.of == Param::Of::Kind) return p.kind == base.kind();
    if (p.of == Param::Of::HostType) return base.is_host() && base.host_type() == p.host_type;
    return true;
  };
  if (auto* g = E.group(getter); g && std::any_of(g->entries.begin(), g->entries.end(), takes_base)) {
    Value* args[] = {&base};
    return call_native(g, getter, args, at);
  }
  // A library function of the value alone reads as a property too (`x.is_odd`).
  if (auto* g = E.group(name)) {
    for (const NativeEntry& e : g->entries) {
      if (!e.pure_builtin || !takes_base(e) || e.params[0].of == Param::Of::HostType) continue;
      Value* args[] = {&base};
      return call_native(g, name, args, at);
    }
  }
  fail(ErrorKind::PropertyNotFound, "Unknown property '" + name + "' of a value of type " +
                                        std::string(E.self.type_name(base)), at);
}

const Value* Interp::peek(const Node* n, Frame& fr, Value& temp) {
  if (n->kind == N::Local) return &fr.slots[n->slot];
  if (n->kind == N::This && fr.self) return fr.self;
  temp = eval(n, fr);
  return &temp;
}

// The storage a place expression names, writable (shared contents are
// copied first). *ROOT receives the outermost value the path starts from.
Value* Interp::place(const Node* n, Frame& fr, Value& temp, Value** root, bool create) {
  switch (n->kind) {
    case N::Local: return *root = &fr.slots[n->slot];
    case N::Boxed: return *root = &fr.slots[n->slot].ref_target();
    case N::Dynamic: {
      Value* v = visible ? visible->find(n->name) : nullptr;
      if (!v) fail(ErrorKind::VariableNotFound, "Variable not found: " + n->name, n);
      if (visible->is_constant(n->name))
        fail(ErrorKind::AssignmentToConstant, "cannot change constant '" + n->name + "'", n);
      return *root = v;
    }
    case N::This:
      if (!fr.self) fail(ErrorKind::VariableNotFound, "'this' is not bound here", n);
      return *root = fr.self;
    case N::Index: {
      Value idx = eval(n->kids[1], fr);
      Value* base = place(n->kids[0], fr, temp, root, create);
      if (n->flag && base->is_unit()) {
        missing_ = Value();
        return &missing_;
      }
      if (base->kind() == Kind::Blob) {
        // A byte of a BLOB: a copy, written back by the assignment.
        str_char_ = index_get(*base, idx, n);
        std::int64_t len = static_cast<std::int64_t>(base->as_blob().size());
        str_owner_ = base;
        str_index_ = static_cast<std::size_t>(idx.as_int() < 0 ? len + idx.as_int() : idx.as_int());
        return &str_char_;
      }
      if (base->is_string()) {
        // A character of a string: a copy, written back by the assignment.
        if (!idx.is_int()) fail(ErrorKind::MismatchDataType, "a string index must be an integer", n);
        Value i = idx;
        Value s = *base;
        Value* args[] = {&s, &i};
        str_char_ = call_native(E.group("get"), "get", args, n);
        std::int64_t len = static_cast<std::int64_t>(count_chars(base->as_string()));
        std::int64_t k = idx.as_int() < 0 ? len + idx.as_int() : idx.as_int();
        str_owner_ = base;
        str_index_ = static_cast<std::size_t>(k);
        return &str_char_;
      }
      if (base->is_array()) {
        if (!idx.is_int()) fail(ErrorKind::MismatchDataType, "an array index must be an integer", n);
        Array& a = base->array_mut();
        std::int64_t i = idx.as_int(), len = static_cast<std::int64_t>(a.size());
        std::int64_t k = i < 0 ? len + i : i;
        if (k < 0 || k >= len)
          fail(ErrorKind::ArrayBounds,
               "Array index " + std::to_string(i) + " out of bounds: only " + std::to_string(len) + " elements", n);
        return &a[static_cast<std::size_t>(k)];
      }
      if (base->is_map()) {
        if (!idx.is_string()) fail(ErrorKind::MismatchDataType, "an object map index must be a string", n);
        if (!create && !base->as_map().count(idx.as_string())) {
          missing_ = Value();
          return &missing_;
        }
        Map& m = base->map_mut();
        auto it = m.find(idx.as_string());
        if (it == m.end()) {
          if (E.limits.max_elements && m.size() + 1 > E.limits.max_elements)
            fail(ErrorKind::DataTooLarge, "Object map is too large", n);
          it = m.emplace(idx.as_string(), Value()).first;
        }
        return &it->second;
      }
      fail(ErrorKind::MismatchDataType,
           "a value of type " + std::string(E.self.type_name(*base)) + " cannot be changed by index", n);
    }
    case N::Prop: {
      Value* base = place(n->kids[0], fr, temp, root, create);
      if (n->flag && base->is_unit()) {
        missing_ = Value();
        return &missing_;
      }
      if (base->is_map()) {
        if (!create && !base->as_map().count(n->name)) {
          missing_ = Value();
          return &missing_;
        }
        Map& m = base->map_mut();
        auto it = m.find(n->name);
        if (it == m.end()) {
          if (E.limits.max_elements && m.size() + 1 > E.limits.max_elements)
            fail(ErrorKind::DataTooLarge, "Object map is too large", n);
          it = m.emplace(n->name, Value()).first;
        }
        return &it->second;
      }
      if (!create) {  // a host type's property, read through its getter
        Value got = prop_get(*base, n->name, n);
        temp = std::move(got);
        return &temp;
      }
      fail(ErrorKind::PropertyNotFound, "Unknown property '" + n->name + "' of a value of type " +
                                            std::string(E.self.type_name(*base)), n);
    }
    default:
      temp = eval(n, fr);
      return *root = &temp;
  }
}

Value Interp::assign(const Node* n, Frame& fr) { return assign_with(n, fr, eval(n->kids[1], fr)); }

Value Interp::assign_with(const Node* n, Frame& fr, Value rhs) {
  const Node* target = n->kids[0];
  // A host type's property goes through its setter.
  if (target->kind == N::Prop) {
    Value t0;
    Value* r0;
    Value* obj = place(target->kids[0], fr, t0, &r0);
    if (!obj->is_map()) {
      Value v = rhs;
      if (n->kind == N::OpAssign) v = binary(n->op, prop_get(*obj, target->name, target), rhs, n);
      std::string setter = "set$" + target->name;
      auto* g = E.group(setter);
      Value* args[] = {obj, &v};
      if (!g) fail(ErrorKind::PropertyNotFound, "Cannot set property '" + target->name + "' of a value of type " +
                                                    std::string(E.self.type_name(*obj)), target);
      call_native(g, setter, args, target);
      return {};
    }
  }
  Value temp;
  Value* root = nullptr;
  str_owner_ = nullptr;
  Value* slot = place(target, fr, temp, &root);
  charge_copies(n);
  if (slot == &str_char_ && str_owner_) {
    Value* owner = str_owner_;
    str_owner_ = nullptr;
    Value c = n->kind == N::Assign ? std::move(rhs) : binary(n->op, str_char_, rhs, n);
    if (owner->kind() == Kind::Blob) {
      if (!c.is_int()) fail(ErrorKind::MismatchDataType, "a BLOB's byte can only be set to an integer", n);
      owner->blob_mut()[str_index_] = static_cast<std::uint8_t>(c.as_int());
      charge_copies(n);
      return {};
    }
    if (c.kind() != Kind::Char)
      fail(ErrorKind::MismatchDataType, "a string's character can only be set to a character", n);
    set_char(owner->string_mut(), str_index_, c.as_char());
    charge_copies(n);
    return {};
  }
  if (n->kind == N::Assign) {
    *slot = std::move(rhs);
  } else if (slot->is_int() && rhs.is_int()) {
    *slot = int_op(n->op, slot->as_int(), rhs.as_int(), n);
  } else if (slot->is_string() && n->op == Bin::Add) {
    charge(rhs.is_string() ? rhs.as_string().size() : 0, 0, n);
    std::string& s = slot->string_mut();
    if (rhs.is_string()) s += rhs.as_string();
    else if (!rhs.is_unit()) s += text(rhs, false, n);
    sized_length(*slot, n);
  } else if (slot->is_array() && n->op == Bin::Add && rhs.is_array()) {
    Array& a = slot->array_mut();
    if (E.limits.max_elements && a.size() + rhs.as_array().size() > E.limits.max_elements)
      fail(ErrorKind::DataTooLarge, "Array is too large", n);
    charge(0, rhs.as_array().size(), n);
    a.insert(a.end(), rhs.as_array().begin(), rhs.as_array().end());
  } else if (slot->kind() == Kind::Blob && n->op == Bin::Add && (rhs.kind() == Kind::Blob || rhs.is_int())) {
    std::size_t add = rhs.is_int() ? 1 : rhs.as_blob().size();
    if (E.limits.max_text_bytes && slot->as_blob().size() + add > E.limits.max_text_bytes)
      fail(ErrorKind::DataTooLarge, "BLOB is too large", n);
    charge(add, 0, n);
    Blob& b = slot->blob_mut();
    if (rhs.is_int()) b.push_back(static_cast<std::uint8_t>(rhs.as_int()));
    else b.insert(b.end(), rhs.as_blob().begin(), rhs.as_blob().end());
  } else if (slot->is_array() && n->op == Bin::Add) {  // `+=` of one element appends it
    if (E.limits.max_elements && slot->as_array().size() + 1 > E.limits.max_elements)
      fail(ErrorKind::DataTooLarge, "Array is too large", n);
    slot->array_mut().push_back(std::move(rhs));
  } else {
    *slot = binary(n->op, *slot, rhs, n);
  }
  if (E.size_limited() && root != slot && slot->is_heap()) sized(*root, n);
  return {};
}

}  // namespace velmoran::rhai::detail
