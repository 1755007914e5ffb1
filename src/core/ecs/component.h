#pragma once
// How a record type becomes a component kind, and the type keys shared by
// component storages and resources.
//
// A component is a plain record that names its storage kind:
//
//   struct TransformComponent {
//     static constexpr auto ecs_storage = velmoran::ecs::StorageKind::dense;
//     static constexpr bool ecs_tracked = true;   // optional, default false
//     float x, y, rotation;
//   };
//
//   dense  - one slot per entity index; for components most entities have.
//   sparse - packed values plus an index table; for components few entities have.
//   tag    - no values at all, only membership; for empty marker records.
//
// `ecs_tracked` makes the storage announce insertions, modifications and
// removals on its change channel (see storage.h). Any type without
// `ecs_storage` is not a component and can be used as a resource.
#include <atomic>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace velmoran::ecs {

enum class StorageKind : std::uint8_t { dense, sparse, tag };

template <class T>
concept Component = requires {
  { T::ecs_storage } -> std::convertible_to<StorageKind>;
} && std::is_object_v<T> && !std::is_const_v<T>;

template <class T>
constexpr bool is_tracked() {
  if constexpr (requires { T::ecs_tracked; })
    return bool(T::ecs_tracked);
  else
    return false;
}

// What happened to the component of the entity at `index`.
enum class ComponentEventKind : std::uint8_t { inserted, modified, removed };

struct ComponentEvent {
  ComponentEventKind kind;
  std::uint32_t index;

  friend constexpr bool operator==(ComponentEvent, ComponentEvent) = default;
};

namespace detail {
template <class T>
constexpr std::string_view spelled_type_name() {
  std::string_view f = __PRETTY_FUNCTION__;
  const auto start = f.find("T = ");
  if (start == std::string_view::npos) return f;
  f.remove_prefix(start + 4);
  const auto end = f.find_first_of(";]");
  return f.substr(0, end);
}
// Worked out once at compile time: storage lookups pass the name along on
// every access, for the error they raise when the storage is missing.
template <class T>
inline constexpr std::string_view kTypeName = spelled_type_name<T>();
}  // namespace detail

// The name of a type as the compiler spells it, for error messages.
template <class T>
constexpr std::string_view type_name() {
  return detail::kTypeName<T>;
}

// Type numbers stay below this: the world's tables have a place for each.
inline constexpr std::uint32_t kTypeIndexLimit = 4096;

namespace detail {
// A type's number plus one once it has one, zero before its first use. A
// constant-initialised variable, so that a use is one load: a function's
// static would cost a guard test, and a function of its own, at every one
// of the many storage and resource lookups of a tick.
template <class T>
inline std::atomic<std::uint32_t> type_index_plus_one{0};
// Numbers the slot's type at its first use, once even when threads race to
// it, and returns the number; ends the program when every number below
// kTypeIndexLimit is taken.
std::uint32_t assign_type_index(std::atomic<std::uint32_t>& slot);
}  // namespace detail

// A small dense number per type, shared by component and resource tables.
template <class T>
inline std::uint32_t type_index() {
  const std::uint32_t k = detail::type_index_plus_one<T>.load(std::memory_order_relaxed);
  if (k != 0) [[likely]] return k - 1;
  return detail::assign_type_index(detail::type_index_plus_one<T>);
}

}  // namespace velmoran::ecs
