// Loops over ranges, arrays and strings, `switch`, and `try`/`catch`.

#include "core/rhai/engine_impl.h"
#include "core/rhai/ops.h"

namespace velmoran::rhai::detail {

Value Interp::for_loop(const Node* n, Frame& fr) {
  const Node* src = n->kids[0];
  const Node* body = n->kids[1];
  Value* var = &fr.slots[n->slot];
  Value* counter = n->flag ? &fr.slots[n->slot2] : nullptr;
  // Each pass has its own loop variables: a closure made in one keeps that pass's.
  auto set_var = [&](Value v) { *var = n->boxed ? Value::ref_cell(std::move(v)) : std::move(v); };
  auto step = [&](std::int64_t index) -> bool {  // false: leave the loop
    if (counter) {
      if (n->boxed2) *counter = Value::ref_cell(Value(index));
      else counter->set_int(index);
    }
    block(body, fr);
    return !leaves_loop();
  };
  std::int64_t lo, hi;
  bool inclusive;
  Value seq;
  if (src->kind == N::RangeLit) {
    Value a = eval(src->kids[0], fr), b = eval(src->kids[1], fr);
    if (!a.is_int() || !b.is_int()) fail(ErrorKind::MismatchDataType, "a range takes integers", src);
    lo = a.as_int();
    hi = b.as_int();
    inclusive = src->flag;
  } else {
    seq = eval(src, fr);
    if (seq.kind() == Kind::Range && seq.range_step() != 1) {
      // range(from, to, step): from, from + step, ... while short of `to`.
      const std::int64_t stride = seq.range_step(), to = seq.range_end();
      std::int64_t index = 0;
      for (std::int64_t i = seq.range_start(); stride > 0 ? i < to : i > to;) {
        count_iteration(n);
        set_var(Value(i));
        if (!step(index++)) return loop_value();
        if (__builtin_add_overflow(i, stride, &i)) break;
      }
      return {};
    } else if (seq.kind() == Kind::Range) {
      lo = seq.range_start();
      hi = seq.range_end();
      inclusive = seq.range_inclusive();
    } else if (seq.is_array()) {
      Value keep = seq;  // the loop walks the array as it was when the loop began
      const Array& items = keep.as_array();
      for (std::size_t i = 0; i < items.size(); ++i) {
        count_iteration(n);
        set_var(items[i]);
        if (!step(static_cast<std::int64_t>(i))) return loop_value();
      }
      return {};
    } else if (seq.kind() == Kind::Blob) {
      Value keep = seq;
      const Blob& bytes = keep.as_blob();
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        count_iteration(n);
        set_var(Value(static_cast<std::int64_t>(bytes[i])));
        if (!step(static_cast<std::int64_t>(i))) return loop_value();
      }
      return {};
    } else if (seq.is_string()) {
      Value keep = seq;
      const std::string& s = keep.as_string();
      std::size_t i = 0;
      std::int64_t index = 0;
      while (i < s.size()) {
        count_iteration(n);
        char32_t cp = next_char(s, i);
        set_var(Value::character(cp));
        if (!step(index++)) return loop_value();
      }
      return {};
    } else if (seq.is_map()) {
      fail(ErrorKind::MismatchDataType, "an object map cannot be iterated: use its keys() or values()", src);
    } else {
      fail(ErrorKind::MismatchDataType,
           "a value of type " + std::string(E.self.type_name(seq)) + " cannot be iterated", src);
    }
  }
  if (inclusive) {
    if (lo > hi) return {};
    for (std::int64_t i = lo;; ++i) {
      count_iteration(n);
      if (n->boxed) set_var(Value(i));
      else var->set_int(i);
      if (!step(i - lo)) return loop_value();
      if (i == hi) break;
    }
  } else {
    for (std::int64_t i = lo; i < hi; ++i) {
      count_iteration(n);
      if (n->boxed) set_var(Value(i));
      else var->set_int(i);
      if (!step(i - lo)) return loop_value();
    }
  }
  return {};
}

Value Interp::switch_expr(const Node* n, Frame& fr) {
  Value v = eval(n->kids[0], fr);
  for (std::size_t a = 1; a < n->kids.size(); ++a) {
    const Node* arm = n->kids[a];
    bool hit = arm->flag;
    if (!hit) {
      for (const Value& p : arm->value.as_array()) {
        if (p.kind() == Kind::Range) {
          if (v.is_int()) {
            std::int64_t x = v.as_int();
            hit = x >= p.range_start() && (p.range_inclusive() ? x <= p.range_end() : x < p.range_end());
          }
        } else {
          hit = v.kind() == p.kind() && equal(v, p, arm);
        }
        if (hit) break;
      }
    }
    if (hit && arm->kids.size() > 1) hit = truthy(eval(arm->kids[1], fr), arm, "a switch condition");
    if (hit) return block(arm->kids[0], fr);
  }
  return {};
}

Value Interp::try_catch(const Node* n, Frame& fr) {
  std::size_t sp = E.sp;
  std::uint32_t d = depth;
  Scope* seen = visible;
  std::size_t caught_before = caught.size();
  Error error;
  try {
    return block(n->kids[0], fr);
  } catch (Failure& f) {
    if (!is_catchable(f.error.kind)) throw;
    error = std::move(f.error);
  }
  E.sp = sp;
  depth = d;
  visible = seen;
  caught.resize(caught_before);
  flow = Flow::None;
  if (n->slot >= 0) {
    Value v = error.kind == ErrorKind::Runtime ? error.thrown : Value(error.message);
    fr.slots[n->slot] = n->boxed ? Value::ref_cell(std::move(v)) : std::move(v);
  }
  // While the catch block runs, `throw;` throws this error again.
  caught.push_back(std::move(error));
  struct Pop {
    std::vector<Error>& c;
    std::size_t n;
    ~Pop() { c.resize(n); }
  } pop{caught, caught_before};
  return block(n->kids[1], fr);
}

}  // namespace velmoran::rhai::detail
