#pragma once
// Integer arithmetic and truth tests the evaluator inlines (internal).

#include <cstdint>
#include <string>

#include "core/rhai/internal.h"

namespace velmoran::rhai::detail {

[[noreturn, gnu::noinline, gnu::cold]] inline void overflow(const char* what, std::int64_t a, const char* sym, std::int64_t b, const Node* at) {
  fail(ErrorKind::Arithmetic,
       std::string(what) + ": " + std::to_string(a) + " " + sym + " " + std::to_string(b), at);
}

[[gnu::always_inline]] inline Value int_op(Bin op, std::int64_t a, std::int64_t b, const Node* at) {
  std::int64_t r;
  switch (op) {
    case Bin::Add:
      if (__builtin_add_overflow(a, b, &r)) overflow("Addition overflow", a, "+", b, at);
      return Value(r);
    case Bin::Sub:
      if (__builtin_sub_overflow(a, b, &r)) overflow("Subtraction overflow", a, "-", b, at);
      return Value(r);
    case Bin::Mul:
      if (__builtin_mul_overflow(a, b, &r)) overflow("Multiplication overflow", a, "*", b, at);
      return Value(r);
    case Bin::Div:
      if (b == 0) overflow("Division by zero", a, "/", b, at);
      if (a == INT64_MIN && b == -1) overflow("Division overflow", a, "/", b, at);
      return Value(a / b);
    case Bin::Mod:
      if (b == 0) overflow("Modulo division by zero", a, "%", b, at);
      if (b == -1) return Value(std::int64_t{0});
      return Value(a % b);
    case Bin::Pow: {
      if (b < 0) overflow("Integer raised to a negative power", a, "**", b, at);
      std::int64_t result = 1, base = a;
      std::int64_t e = b;
      while (e > 0) {
        if (e & 1)
          if (__builtin_mul_overflow(result, base, &result)) overflow("Exponential overflow", a, "**", b, at);
        e >>= 1;
        if (e > 0 && __builtin_mul_overflow(base, base, &base)) overflow("Exponential overflow", a, "**", b, at);
      }
      return Value(result);
    }
    case Bin::Shl:
      if (b < 0 || b >= 64) overflow("Left-shift by an invalid number of bits", a, "<<", b, at);
      return Value(static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << b));
    case Bin::Shr:
      if (b < 0 || b >= 64) overflow("Right-shift by an invalid number of bits", a, ">>", b, at);
      return Value(a >> b);
    case Bin::BitAnd: return Value(a & b);
    case Bin::BitOr: return Value(a | b);
    case Bin::BitXor: return Value(a ^ b);
    case Bin::Eq: return Value(a == b);
    case Bin::Ne: return Value(a != b);
    case Bin::Lt: return Value(a < b);
    case Bin::Le: return Value(a <= b);
    case Bin::Gt: return Value(a > b);
    case Bin::Ge: return Value(a >= b);
  }
  return {};
}

inline bool is_compare(Bin op) { return op >= Bin::Eq; }

[[noreturn, gnu::noinline, gnu::cold]] inline void not_bool(const Value& v, const Node* at, const char* what) {
  fail(ErrorKind::MismatchDataType, std::string(what) + " expects a bool, not " + std::string(kind_name(v.kind())), at);
}

inline bool truthy(const Value& v, const Node* at, const char* what) {
  if (!v.is_bool()) not_bool(v, at, what);
  return v.as_bool();
}

template <typename T>
inline bool compare_bool(Bin op, T a, T b) {
  switch (op) {
    case Bin::Eq: return a == b;
    case Bin::Ne: return a != b;
    case Bin::Lt: return a < b;
    case Bin::Le: return a <= b;
    case Bin::Gt: return a > b;
    default: return a >= b;
  }
}

}  // namespace velmoran::rhai::detail
