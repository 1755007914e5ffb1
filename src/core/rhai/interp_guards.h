#pragma once
// The guards of a call's frame, depth and visible scope (internal to the evaluator).

#include <cstdint>
#include <string>

#include "core/rhai/engine_impl.h"

namespace velmoran::rhai::detail {

struct StackGuard {
  Engine::Impl& E;
  std::size_t base, n;
  StackGuard(Engine::Impl& e, std::size_t count, const Node* at) : E(e), base(e.sp), n(count) {
    if (E.sp + n > E.stack.size()) [[unlikely]]
      fail(ErrorKind::StackOverflow, "Stack overflow: too many variables in use", at);
    E.sp += n;
  }
  Value* slots() { return E.stack.data() + base; }
  ~StackGuard() {
    for (std::size_t i = base; i < base + n; ++i) E.stack[i] = Value();
    E.sp = base;
  }
};

// Sets whose variables the called function sees, and restores it on the way out.
struct VisibleGuard {
  Scope*& v;
  Scope* saved;
  VisibleGuard(Scope*& visible, Scope* now) : v(visible), saved(visible) { v = now; }
  ~VisibleGuard() { v = saved; }
};

struct DepthGuard {
  std::uint32_t& d;
  DepthGuard(std::uint32_t& depth, std::uint32_t max, const Node* at) : d(depth) {
    if (max && d >= max)
      fail(ErrorKind::StackOverflow, "Stack overflow: more than " + std::to_string(max) + " nested function calls",
           at);
    ++d;
  }
  ~DepthGuard() { --d; }
};

// Whether N names storage (a variable, `this`, or a property or index of one).
inline bool is_place(const Node* n) {
  switch (n->kind) {
    case N::Local: case N::Boxed: case N::Dynamic: case N::This: return true;
    case N::Index: case N::Prop: return is_place(n->kids[0]);
    default: return false;
  }
}

}  // namespace velmoran::rhai::detail
