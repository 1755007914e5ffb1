// Routines for the frequent node shapes: each one does its whole node
// without the general dispatch, and falls back to it for uncommon kinds.

#include <algorithm>

#include "core/rhai/engine_impl.h"
#include "core/rhai/ops.h"

namespace velmoran::rhai::detail {
namespace {

Value ex_switch(Interp& I, const Node* n, Frame& fr) { return I.eval_switch(n, fr); }
Value ex_const(Interp&, const Node* n, Frame&) { return n->value; }
Value ex_local(Interp&, const Node* n, Frame& fr) { return fr.slots[n->slot]; }

template <bool LeftLocal, bool RightConst>
Value ex_binary(Interp& I, const Node* n, Frame& fr) {
  if constexpr (LeftLocal && RightConst) {
    const Value& a = fr.slots[n->kids[0]->slot];
    const Value& b = n->kids[1]->value;
    if (a.is_int() && b.is_int()) [[likely]]
      return int_op(n->op, a.as_int(), b.as_int(), n);
    return I.binary(n->op, a, b, n);
  } else {
    Value ta, tb;
    const Value* a = LeftLocal ? &fr.slots[n->kids[0]->slot] : I.operand(n->kids[0], fr, ta);
    const Value* b = RightConst ? &n->kids[1]->value : I.operand(n->kids[1], fr, tb);
    if (a->is_int() && b->is_int()) [[likely]]
      return int_op(n->op, a->as_int(), b->as_int(), n);
    return I.binary(n->op, *a, *b, n);
  }
}

bool t_generic(Interp& I, const Node* n, Frame& fr) { return I.test_slow(n, fr, "a condition"); }

template <bool LeftLocal, bool RightConst>
bool t_compare(Interp& I, const Node* n, Frame& fr) {
  if constexpr (LeftLocal && RightConst) {
    const Value& a = fr.slots[n->kids[0]->slot];
    const Value& b = n->kids[1]->value;
    if (a.is_int() && b.is_int()) [[likely]]
      return compare_bool(n->op, a.as_int(), b.as_int());
  }
  Value ta, tb;
  const Value* a = LeftLocal ? &fr.slots[n->kids[0]->slot] : I.operand(n->kids[0], fr, ta);
  const Value* b = RightConst ? &n->kids[1]->value : I.operand(n->kids[1], fr, tb);
  if (a->is_int() && b->is_int()) [[likely]]
    return compare_bool(n->op, a->as_int(), b->as_int());
  return truthy(I.binary(n->op, *a, *b, n), n, "a condition");
}

bool t_local(Interp&, const Node* n, Frame& fr) { return truthy(fr.slots[n->slot], n, "a condition"); }

Value ex_block(Interp& I, const Node* n, Frame& fr) {
  Value last;
  for (const Node* s : n->kids) {
    I.count(s);
    last = s->exec(I, s, fr);
    if (I.flow != Interp::Flow::None) [[unlikely]]
      return last;
  }
  return last;
}

Value ex_block1(Interp& I, const Node* n, Frame& fr) {
  const Node* s = n->kids[0];
  I.count(s);
  return s->exec(I, s, fr);
}

Value ex_if(Interp& I, const Node* n, Frame& fr) {
  const Node* const* k = n->kids.data();
  if (k[0]->test(I, k[0], fr)) return k[1]->exec(I, k[1], fr);
  if (n->kids.size() > 2) return k[2]->exec(I, k[2], fr);
  return {};
}

Value ex_while(Interp& I, const Node* n, Frame& fr) {
  const Node* cond = n->kids[0];
  const Node* body = n->kids[1];
  while (true) {
    I.count_iteration(n);
    if (!cond->test(I, cond, fr)) break;
    body->exec(I, body, fr);
    if (I.flow != Interp::Flow::None) [[unlikely]] {
      if (I.flow == Interp::Flow::Return) return {};
      bool stop = I.flow == Interp::Flow::Break;
      I.flow = Interp::Flow::None;
      if (stop) return I.loop_value();
    }
  }
  return {};
}

template <bool RightConst>
Value ex_opassign_local(Interp& I, const Node* n, Frame& fr) {
  Value tr;
  const Value* r = RightConst ? &n->kids[1]->value : I.operand(n->kids[1], fr, tr);
  Value& t = fr.slots[n->kids[0]->slot];
  if (t.is_int() && r->is_int()) [[likely]] {
    t.set_int(int_op(n->op, t.as_int(), r->as_int(), n).as_int());
    return {};
  }
  return I.assign_with(n, fr, *r);
}

Value ex_assign_local(Interp& I, const Node* n, Frame& fr) {
  fr.slots[n->kids[0]->slot] = I.eval(n->kids[1], fr);
  return {};
}

// `local[index] = value` on an array, the index a variable or a literal.
Value ex_assign_local_index(Interp& I, const Node* n, Frame& fr) {
  const Node* target = n->kids[0];
  Value v = I.eval(n->kids[1], fr);
  Value* base = &fr.slots[target->kids[0]->slot];
  const Node* index = target->kids[1];
  const Value& idx = index->kind == N::Local ? fr.slots[index->slot] : index->value;
  if (base->is_array() && idx.is_int() && !v.is_heap() && !base->is_shared_cell()) {
    std::uint64_t i = static_cast<std::uint64_t>(idx.as_int());
    if (i < base->as_array().size()) {
      base->array_mut()[i] = std::move(v);
      return {};
    }
  }
  return I.assign_with(n, fr, std::move(v));
}

Value ex_let(Interp& I, const Node* n, Frame& fr) {
  fr.slots[n->slot] = n->kids.empty() ? Value() : I.eval(n->kids[0], fr);
  return {};
}

Value ex_index(Interp& I, const Node* n, Frame& fr) {
  Value tb, ti;
  const Value* base = I.operand(n->kids[0], fr, tb);
  const Value* idx = I.operand(n->kids[1], fr, ti);
  if (base->is_array() && idx->is_int()) {
    const Array& a = base->as_array();
    std::uint64_t i = static_cast<std::uint64_t>(idx->as_int());
    if (i < a.size()) return a[i];
  }
  return I.index_get(*base, *idx, n);
}

// The entry NAME of the map BASE, or null; remembered in N for the next
// lookup in the same map while its layout stays.
const std::pair<const std::string, Value>* map_entry(const Node* n, const Value& base, const std::string& name) {
  if (n->cache_cell == base.cell_id() && n->cache_version == base.map_version()) return n->cache_entry;
  const Map& m = base.as_map();
  auto it = m.find(name);
  n->cache_cell = base.cell_id();
  n->cache_version = base.map_version();
  n->cache_entry = it == m.end() ? nullptr : &*it;
  return n->cache_entry;
}

// `local.name` of an object map.
Value ex_prop_local(Interp& I, const Node* n, Frame& fr) {
  const Value& base = fr.slots[n->kids[0]->slot];
  if (base.is_map()) {
    const auto* e = map_entry(n, base, n->name);
    return e ? e->second : Value();
  }
  return I.eval_cold(n, fr);
}

// `local.name = value` and `local.name op= value` on an entry an unshared
// object map has already, the value inline (no size to check).
template <bool Compound>
Value ex_assign_local_prop(Interp& I, const Node* n, Frame& fr) {
  const Node* target = n->kids[0];
  Value v = I.eval(n->kids[1], fr);
  Value& base = fr.slots[target->kids[0]->slot];
  if (base.is_map() && !base.is_shared_cell() && !v.is_heap()) {
    // Only the entry's value changes, not the map's layout: no new version.
    if (const auto* e = map_entry(target, base, target->name)) {
      Value& slot = const_cast<Value&>(e->second);
      if constexpr (!Compound) {
        slot = std::move(v);
        return {};
      } else if (slot.is_int() && v.is_int()) {
        slot.set_int(int_op(n->op, slot.as_int(), v.as_int(), n).as_int());
        return {};
      }
    }
  }
  return I.assign_with(n, fr, std::move(v));
}

Value ex_call(Interp& I, const Node* n, Frame& fr) { return I.call(n, fr); }
Value ex_cold(Interp& I, const Node* n, Frame& fr) { return I.eval_cold(n, fr); }

// Sets the weights of N and of every node below it, each node visited once,
// and returns the nodes N's evaluation counts itself (blocks, loops and
// calls count their own). The parser bounds the depth of the tree.
std::uint32_t weigh(Node* n) {
  std::uint32_t below = 0;
  for (Node* k : n->kids) below += weigh(k);
  std::uint32_t own;
  switch (n->kind) {
    case N::Block: case N::While: case N::Loop: case N::Do: case N::For: case N::FnLit: case N::Try:
    case N::Nop: own = 0; break;
    case N::If: case N::Switch: own = 1 + n->kids[0]->weight_self; break;
    case N::Call: case N::Method: case N::ModuleCall: own = below; break;
    default: own = 1 + below; break;
  }
  n->weight_self = own;
  n->weight = std::max<std::uint32_t>(1, own);
  if (n->kind == N::While) n->iteration_weight = 1 + n->kids[0]->weight_self;
  if (n->kind == N::Do) n->iteration_weight = 1 + n->kids[1]->weight_self;
  return own;
}

}  // namespace

void specialize(Program& prog) {
  weigh(prog.main.body);
  for (auto& fn : prog.fns) weigh(fn->body);
  for (auto& owned : prog.nodes) {
    Node* n = owned.get();
    n->exec = ex_switch;
    n->test = t_generic;
    auto local = [](const Node* k) { return k->kind == N::Local; };
    auto konst = [](const Node* k) { return k->kind == N::Const; };
    switch (n->kind) {
      case N::Const: n->exec = ex_const; break;
      case N::Local:
        n->exec = ex_local;
        n->test = t_local;
        break;
      case N::Binary: {
        bool l = local(n->kids[0]), c = konst(n->kids[1]);
        n->exec = l ? (c ? ex_binary<true, true> : ex_binary<true, false>)
                    : (c ? ex_binary<false, true> : ex_binary<false, false>);
        if (is_compare(n->op))
          n->test = l ? (c ? t_compare<true, true> : t_compare<true, false>)
                      : (c ? t_compare<false, true> : t_compare<false, false>);
        break;
      }
      case N::Block: n->exec = n->kids.size() == 1 ? ex_block1 : ex_block; break;
      case N::If: n->exec = ex_if; break;
      case N::While: n->exec = ex_while; break;
      case N::OpAssign:
        if (local(n->kids[0])) n->exec = konst(n->kids[1]) ? ex_opassign_local<true> : ex_opassign_local<false>;
        else if (n->kids[0]->kind == N::Prop && !n->kids[0]->flag && local(n->kids[0]->kids[0]))
          n->exec = ex_assign_local_prop<true>;
        break;
      case N::Prop:
        if (!n->flag && local(n->kids[0])) n->exec = ex_prop_local;
        break;
      case N::Assign:
        if (local(n->kids[0])) n->exec = ex_assign_local;
        else if (n->kids[0]->kind == N::Prop && !n->kids[0]->flag && local(n->kids[0]->kids[0]))
          n->exec = ex_assign_local_prop<false>;
        else if (n->kids[0]->kind == N::Index && local(n->kids[0]->kids[0]) &&
                 (local(n->kids[0]->kids[1]) || konst(n->kids[0]->kids[1])))
          n->exec = ex_assign_local_index;
        break;
      case N::Let:
        if (!n->boxed) n->exec = ex_let;
        break;
      case N::Index: n->exec = n->flag ? ex_cold : ex_index; break;
      case N::Dynamic: {
        // A name no variable takes may be a script function's: a pointer to it.
        auto [a, b] = prog.by_name.equal_range(n->name);
        for (auto it = a; it != b; ++it) n->flag |= !it->second->is_closure;
        break;
      }
      case N::Call:
        if (!n->flag) {
          n->fn = prog.find(n->name, n->kids.size());
          n->resolved = n->fn != nullptr;
        }
        n->exec = ex_call;
        break;
      default: break;
    }
  }
}

}  // namespace velmoran::rhai::detail
