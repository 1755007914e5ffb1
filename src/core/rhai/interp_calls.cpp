// Calls: of script functions (by name, through function pointers, as
// methods with `this`, typed methods first), of native functions, and the
// interpreter's own `Fn`, `call` and `curry`.

#include <algorithm>

#include "core/rhai/cells.h"
#include "core/rhai/engine_impl.h"
#include "core/rhai/interp_guards.h"
#include "core/rhai/ops.h"

namespace velmoran::rhai {
Value NativeCall::call(const Value& fn_ptr, std::vector<Value> call_args) const {
  if (fn_ptr.kind() != Kind::FnPtr) detail::fail(ErrorKind::MismatchDataType, "expecting a function pointer");
  std::vector<Value*> ptrs;
  for (auto& v : call_args) ptrs.push_back(&v);
  return static_cast<detail::Interp*>(caller)->call_ptr(fn_ptr, ptrs, nullptr, nullptr,
                                                        static_cast<const detail::Program*>(program));
}
Value NativeCall::call_with_this(const Value& fn_ptr, Value& self, std::vector<Value> call_args) const {
  if (fn_ptr.kind() != Kind::FnPtr) detail::fail(ErrorKind::MismatchDataType, "expecting a function pointer");
  std::vector<Value*> ptrs;
  for (auto& v : call_args) ptrs.push_back(&v);
  return static_cast<detail::Interp*>(caller)->call_ptr(fn_ptr, ptrs, &self, nullptr,
                                                        static_cast<const detail::Program*>(program));
}

bool NativeCall::takes(const Value& fn_ptr, std::size_t n) const {
  if (fn_ptr.kind() != Kind::FnPtr) return false;
  std::size_t total = fn_ptr.fn_curried().size() + n;
  auto* prog = static_cast<const detail::Program*>(program);
  if (prog && prog->find(fn_ptr.fn_name(), total)) return true;
  if (auto* g = static_cast<detail::Interp*>(caller)->E.group(fn_ptr.fn_name()))
    for (auto& e : g->entries)
      if (e.params.size() == total) return true;
  return false;
}
}  // namespace velmoran::rhai
namespace velmoran::rhai::detail {

Value Interp::call_native(const NativeGroup* g, const std::string& name, std::span<Value* const> args,
                          const Node* at) {
  if (g) {
    for (const NativeEntry& e : g->entries) {
      if (e.params.size() != args.size()) continue;
      bool match = true;
      for (std::size_t i = 0; i < args.size() && match; ++i) {
        const Param& p = e.params[i];
        const Value& v = *args[i];
        if (p.of == Param::Of::Kind) match = v.kind() == p.kind;
        else if (p.of == Param::Of::HostType) match = v.is_host() && v.host_type() == p.host_type;
      }
      if (!match) continue;
      count_one(at);
      NativeCall call{E.self, args, this, cur_program};
      try {
        Value r = e.fn(call);
        charge_copies(at);
        // Text from the host reaches scripts as valid UTF-8.
        if (!e.pure_builtin && r.is_heap()) make_valid_utf8(r);
        if (r.is_heap() && E.size_limited()) sized(r, at);
        return r;
      } catch (Failure& f) {
        place_error(f, at);
        throw;
      } catch (const std::bad_alloc&) {
        fail(ErrorKind::DataTooLarge, "Out of memory in " + name, at);
      } catch (const std::exception& x) {
        fail(ErrorKind::Runtime, name + ": " + x.what(), at);
      }
    }
  }
  not_found(E, name, args, at);
}

// `Fn`, `call` and `curry` work on the interpreter itself.
bool Interp::intrinsic(const std::string& name, std::span<Value* const> args, Value* self, const Node* at,
                       Value& out, const Program* prog) {
  if (name == "Fn" && args.size() == 1 && args[0]->is_string()) {
    out = Value::fn_ptr(args[0]->as_string());
    return true;
  }
  if (name == "call" && !args.empty() && args[0]->kind() == Kind::FnPtr) {
    out = call_ptr(*args[0], args.subspan(1), self, at, prog);
    return true;
  }
  if (name == "curry" && !args.empty() && args[0]->kind() == Kind::FnPtr) {
    charge(0, args[0]->fn_curried().size(), at);
    Array curried = args[0]->fn_curried();
    for (std::size_t i = 1; i < args.size(); ++i) curried.push_back(*args[i]);
    out = Value::fn_ptr(args[0]->fn_name(), std::move(curried));
    if (E.size_limited()) sized(out, at);
    return true;
  }
  return false;
}

Value Interp::call_ptr(const Value& fp, std::span<Value* const> args, Value* self, const Node* at,
                       const Program* prog) {
  const std::string& name = fp.fn_name();
  const Array& curried = fp.fn_curried();
  std::vector<Value> all(curried.begin(), curried.end());
  for (Value* a : args) all.push_back(*a);
  const FnDef* f = nullptr;
  // A function pointer names a function of the script that made it or a native one.
  if (prog) f = prog->find(name, all.size());
  if (f) return call_fn(f, self, all, nullptr, at);
  std::vector<Value*> ptrs;
  for (auto& v : all) ptrs.push_back(&v);
  Value out;
  if (intrinsic(name, ptrs, self, at, out, prog)) return out;
  cur_program = prog;
  return call_native(E.group(name), name, ptrs, at);
}

Value Interp::call(const Node* n, Frame& fr) {
  if (n->fn && !n->flag) {
    const FnDef* f = n->fn;
    DepthGuard dg(depth, max_depth, n);
    count_one(n);
    StackGuard sg(E, f->slots, n);
    Value* slots = sg.slots();
    std::size_t argc = n->kids.size();
    const std::int32_t* where = f->arg_slots.data();
    Node* const* kids = n->kids.data();
    for (std::size_t i = 0; i < argc; ++i) slots[where[i]] = kids[i]->exec(*this, kids[i], fr);
    if (!f->boxed_params.empty()) [[unlikely]]
      box_params(f, slots);
    Frame inner{slots, nullptr, f};
    VisibleGuard vg(visible, nullptr);
    Value r = f->body->exec(*this, f->body, inner);
    if (flow == Flow::Return) [[unlikely]] {
      r = std::move(ret);
      flow = Flow::None;
    }
    return r;
  }
  return call_slow(n, fr);
}

Value Interp::call_slow(const Node* n, Frame& fr) {
  if (n->flag) {  // through a variable holding a function pointer
    const Value& fp = deref(fr.slots[n->kids[0]->slot]);
    if (fp.kind() == Kind::FnPtr) {
      std::vector<Value> vals;
      for (std::size_t i = 1; i < n->kids.size(); ++i) vals.push_back(eval(n->kids[i], fr));
      std::vector<Value*> ptrs;
      for (auto& v : vals) ptrs.push_back(&v);
      return call_ptr(fp, ptrs, nullptr, n, fr.fn->owner);
    }
  }
  std::size_t first = n->flag ? 1 : 0;
  std::size_t argc = n->kids.size() - first;
  if (!n->resolved) {
    n->fn = fr.fn->owner->find(n->name, argc);
    n->natives = E.group(n->name);
    n->resolved = n->fn || n->natives;
  }
  if (n->fn) {
    const FnDef* f = n->fn;
    DepthGuard dg(depth, max_depth, n);
    count_one(n);
    StackGuard sg(E, f->slots, n);
    Value* slots = sg.slots();
    for (std::size_t i = 0; i < argc; ++i) slots[f->arg_slots[i]] = eval(n->kids[first + i], fr);
    if (!f->boxed_params.empty()) box_params(f, slots);
    Frame inner{slots, nullptr, f};
    VisibleGuard vg(visible, nullptr);
    Value r = block(f->body, inner);
    if (flow == Flow::Return) r = std::move(ret);
    flow = Flow::None;
    return r;
  }
  Value vals[8];
  std::vector<Value> more;
  Value* ptrs_small[8];
  std::vector<Value*> ptrs_more;
  Value** ptrs = ptrs_small;
  if (argc <= 8) {
    for (std::size_t i = 0; i < argc; ++i) {
      vals[i] = eval(n->kids[first + i], fr);
      ptrs_small[i] = &vals[i];
    }
  } else {
    more.reserve(argc);
    for (std::size_t i = 0; i < argc; ++i) more.push_back(eval(n->kids[first + i], fr));
    for (auto& v : more) ptrs_more.push_back(&v);
    ptrs = ptrs_more.data();
  }
  std::span<Value* const> args(ptrs, argc);
  Value out;
  if (n->name == "is_def_var" && argc == 1 && args[0]->is_string()) {
    const std::string& name = args[0]->as_string();
    bool seen = std::find(n->keys.begin(), n->keys.end(), name) != n->keys.end();
    return Value(seen || (visible && visible->find(name)));
  }
  if (n->name == "is_def_fn" && argc == 2 && args[0]->is_string() && args[1]->is_int()) {
    std::int64_t arity = args[1]->as_int();
    return Value(arity >= 0 && fr.fn->owner->find(args[0]->as_string(), static_cast<std::size_t>(arity)) != nullptr);
  }
  if (intrinsic(n->name, args, nullptr, n, out, fr.fn->owner)) return out;
  cur_program = fr.fn->owner;
  return call_native(n->natives ? n->natives : E.group(n->name), n->name, args, n);
}

bool Interp::this_matches(const FnDef* f, const Value& self) const {
  if (f->this_kind == Kind::Custom) return self.is_host() && E.self.type_name(self) == f->this_type;
  return self.kind() == f->this_kind;
}

const FnDef* Interp::find_method(const Node* n, const Program* prog, const Value& self, std::size_t argc) {
  if (!prog->has_typed(n->name)) return n->fn;
  auto [a, b] = prog->by_name.equal_range(n->name);
  for (auto it = a; it != b; ++it)
    if (it->second->typed && it->second->arg_slots.size() == argc && this_matches(it->second, self)) return it->second;
  return n->fn;
}

Value Interp::method(const Node* n, Frame& fr) {
  std::size_t argc = n->kids.size() - 1;
  if (n->flag) {  // `x?.f()`: nothing when x is ()
    Value t;
    if (peek(n->kids[0], fr, t)->is_unit()) return {};
  }
  // Arguments in place for the usual few, on the heap only for long lists.
  constexpr std::size_t kInline = 8;
  Value small_vals[kInline];
  Value* small_ptrs[kInline];
  std::vector<Value> big_vals;
  std::vector<Value*> big_ptrs;
  Value* vals = small_vals;
  Value** ptrs = small_ptrs;
  if (argc + 1 > kInline) {
    big_vals.resize(argc + 1);
    big_ptrs.resize(argc + 1);
    vals = big_vals.data();
    ptrs = big_ptrs.data();
  }
  for (std::size_t i = 0; i < argc; ++i) vals[i + 1] = eval(n->kids[i + 1], fr);
  Value temp;
  Value* root = nullptr;
  const Node* obj_node = n->kids[0];
  Value* obj;
  if (is_place(obj_node)) {
    obj = place(obj_node, fr, temp, &root, false);
  } else {
    vals[0] = eval(obj_node, fr);
    obj = &vals[0];
  }
  // A constant receiver is passed as a copy: a method that changes it fails.
  Value before;
  if (n->constant_target) {
    before = *obj;
    vals[0] = before;
    obj = &vals[0];
    root = nullptr;
  }
  ptrs[0] = obj;
  bool heap_arg = false;
  for (std::size_t i = 1; i <= argc; ++i) {
    ptrs[i] = &vals[i];
    heap_arg |= vals[i].is_heap();
  }
  if (!n->resolved) {
    n->fn = fr.fn->owner->find(n->name, argc);
    n->natives = E.group(n->name);
    n->resolved = n->fn || n->natives || fr.fn->owner->has_typed(n->name);
  }
  charge_copies(n);
  if (obj->kind() == Kind::FnPtr && (n->name == "call" || n->name == "curry")) {
    Value out;
    intrinsic(n->name, {ptrs, argc + 1}, fr.self, n, out, fr.fn->owner);
    return out;
  }
  // `value.call(f, args...)`: F runs with `this` bound to the value.
  if (argc >= 1 && vals[1].kind() == Kind::FnPtr && n->name == "call") {
    Value r = call_ptr(vals[1], {ptrs + 2, argc - 1}, obj, n, fr.fn->owner);
    if (E.size_limited() && obj->is_heap()) sized(root ? *root : *obj, n);
    return r;
  }
  Value r;
  const Program* prog = fr.fn->owner;
  if (const FnDef* target = prog->typed_names.empty() ? n->fn : find_method(n, prog, *obj, argc)) {
    std::span<const Value> args(vals + 1, argc);
    r = call_fn(target, obj, args, nullptr, n);
  } else {
    cur_program = fr.fn->owner;
    r = call_native(n->natives, n->name, {ptrs, argc + 1}, n);
  }
  if (n->constant_target &&
      (obj->kind() != before.kind() || obj->cell_id() != before.cell_id() ||
       (!obj->is_heap() && obj->host_bits() != before.host_bits())))
    fail(ErrorKind::AssignmentToConstant, "cannot change constant '" + n->kids[0]->name + "'", n);
  if (E.size_limited() && obj->is_heap()) {
    sized_length(*obj, n);
    if (heap_arg) sized(root && root != obj ? *root : *obj, n);
  }
  return r;
}

}  // namespace velmoran::rhai::detail
