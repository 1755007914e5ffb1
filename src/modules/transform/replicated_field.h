#pragma once
// One field of a replicated component. `dirty` says it changed since the last
// send; `is_setted` says the field holds a value worth sending at all.
// Replication sends a field while it is dirty and clears the flag after.
//
// The members are declared dirty, is_setted, value (the order the text form
// lists them in); the constructor takes the value first, then the two flags,
// as the components spell their initial states: `{0.0f, true, false}` is a
// set, clean field holding 0.
#include <fmt/format.h>

#include <type_traits>
#include <utility>

namespace velmoran {

template <class T>
struct ReplicatedField {
  bool dirty = false;
  bool is_setted = false;
  T value{};

  constexpr ReplicatedField() = default;
  constexpr ReplicatedField(T initial, bool setted, bool changed)
      : dirty(changed), is_setted(setted), value(std::move(initial)) {}

  // Writes a value and flags it for the next replication.
  void set(T v) {
    value = std::move(v);
    is_setted = true;
    dirty = true;
  }
  const T& get() const { return value; }
};

}  // namespace velmoran

// "ReplicatedField { dirty: false, is_setted: true, value: 5 }", for every
// value type that has a text form itself. No format options are taken.
template <class T>
struct fmt::formatter<velmoran::ReplicatedField<T>, char, std::enable_if_t<fmt::is_formattable<T>::value>> {
  constexpr auto parse(fmt::format_parse_context& ctx) -> decltype(ctx.begin()) { return ctx.begin(); }
  template <class FormatContext>
  auto format(const velmoran::ReplicatedField<T>& field, FormatContext& ctx) const -> decltype(ctx.out()) {
    return fmt::format_to(ctx.out(), "ReplicatedField {{ dirty: {}, is_setted: {}, value: {} }}", field.dirty,
                          field.is_setted, field.value);
  }
};
