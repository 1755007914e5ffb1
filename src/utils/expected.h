/*
 * Holds either a result or an error in one variant, where the alternative's index, not its type,
 * tells which. A function returns a plain value for success or fail(...) for failure, and the
 * caller tests has_value before reading either side.
 */
#pragma once
// A value or an error, for operations whose failure the caller decides about
// (configuration reads, parsers). A small stand-in for C++23 std::expected.
#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace velmoran {

template <class E>
struct Unexpected {
  E error;
};

template <class E>
Unexpected(E) -> Unexpected<E>;

// The wrapper type keeps a failure distinct from a result even in Expected<std::string>, where
// both are strings.
inline Unexpected<std::string> fail(std::string message) { return {std::move(message)}; }

template <class T, class E = std::string>
class Expected {
 public:
  Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  template <class G>
  Expected(Unexpected<G> e) : v_(std::in_place_index<1>, E(std::move(e.error))) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  // Requires a value; operator* and operator-> go through here and so share the assertion.
  T& value() & { assert(has_value()); return std::get<0>(v_); }
  const T& value() const& { assert(has_value()); return std::get<0>(v_); }
  T&& value() && { assert(has_value()); return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const { assert(!has_value()); return std::get<1>(v_); }

  template <class U>
  T value_or(U&& fallback) const& {
    return has_value() ? std::get<0>(v_) : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  // Index 0 is the value and index 1 the error; access by type would not compile when T and E are
  // the same.
  std::variant<T, E> v_;
};

}  // namespace velmoran
