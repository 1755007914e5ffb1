#pragma once
// What a system is, and how it declares the data it touches.
//
//   struct VelocitySystem {
//     static constexpr std::string_view name = "velocity";       // dispatcher name
//     using Reads  = ecs::Types<VelocityComponent, Time>;         // components and resources
//     using Writes = ecs::Types<TransformComponent, PerfStatistics>;
//     explicit VelocitySystem(const Config& config);              // reads its settings
//     void setup(ecs::World& world);                              // optional: open readers
//     void run(ecs::World& world);                                // once per tick
//     void dispose(ecs::World& world);                            // optional
//   };
//
// Reads and Writes list component kinds (types with `ecs_storage`) and
// resource types (anything else, event channels included); both lists are
// optional. The dispatcher keeps systems that conflict (one writes what the
// other reads or writes) from running at the same time. Inside run() a system
// touches only what it declared: world.read<T>() / fetch<R>() for Reads,
// world.write<T>() / fetch_mut<R>() for Writes. Entity creation and deletion
// and the deferred queue need no declaration. Systems never call each other;
// they talk through components, resources and event channels.
//
// A system may also say when it has something to do:
//     using RunsIfAny = ecs::Types<VelocityComponent, ecs::EventChannel<Hit>>;
// In a tick where each listed component kind holds no component and no
// change event that some reader has not read, and each listed event channel
// holds no event that some reader has not read, the dispatcher does not call
// run() and the system's timer records 0 ns. A system lists this only when
// its run() would change nothing then, its own members included, and record
// no timer but its own. Each listed type must be one the system reads or
// writes, so that no system running beside it writes what the dispatcher
// looks at (readers beside it move only their own cursors, which the look
// reads safely).
#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/world.h"

namespace velmoran::ecs {

template <class... T>
struct Types {};

// The lists joined into one, in order: for systems whose access is a shared
// list plus their own.
template <class... Lists>
struct TypesCatImpl;
template <class... A>
struct TypesCatImpl<Types<A...>> {
  using type = Types<A...>;
};
template <class... A, class... B, class... Rest>
struct TypesCatImpl<Types<A...>, Types<B...>, Rest...> {
  using type = typename TypesCatImpl<Types<A..., B...>, Rest...>::type;
};
template <class... Lists>
using TypesCat = typename TypesCatImpl<Lists...>::type;

template <class S>
concept System = requires(S& s, World& w) {
  { S::name } -> std::convertible_to<std::string_view>;
  s.run(w);
};

// One declared component kind or resource type.
struct AccessItem {
  std::uint32_t type = 0;  // type_index<T>()
  bool component = false;
  std::string_view type_name;
  // Makes the item exist in the world: registers a component storage, or
  // inserts a default resource when the type has a default and none is there.
  // False when a resource is missing and cannot be made.
  bool (*ensure)(World&) = nullptr;
};

struct SystemAccess {
  std::vector<AccessItem> reads;
  std::vector<AccessItem> writes;
  // RunsIfAny: empty for a system that runs every tick.
  std::vector<AccessItem> runs_if_any;

  // True when one of the two writes something that the other reads or writes.
  bool conflicts_with(const SystemAccess& other) const;
};

namespace detail {

template <class T>
bool ensure_item(World& w) {
  if constexpr (Component<T>) {
    w.register_component<T>();
    return true;
  } else {
    if (w.has_resource<T>()) return true;
    if constexpr (std::is_default_constructible_v<T>) {
      w.insert_resource(T{});
      return true;
    } else {
      return false;
    }
  }
}

template <class T>
AccessItem access_item() {
  return AccessItem{type_index<T>(), Component<T>, type_name<T>(), &ensure_item<T>};
}

template <class... T>
std::vector<AccessItem> access_items(Types<T...>*) {
  return {access_item<T>()...};
}

template <class T, class List>
struct ListsType : std::false_type {};
template <class T, class... L>
struct ListsType<T, Types<L...>> : std::bool_constant<(std::is_same_v<T, L> || ...)> {};

template <class T>
struct IsEventChannel : std::false_type {};
template <class E>
struct IsEventChannel<EventChannel<E>> : std::true_type {};

template <class S, class T>
constexpr bool declares_access() {
  bool found = false;
  if constexpr (requires { typename S::Reads; }) found = found || ListsType<T, typename S::Reads>::value;
  if constexpr (requires { typename S::Writes; }) found = found || ListsType<T, typename S::Writes>::value;
  return found;
}

template <class S, class... T>
std::vector<AccessItem> gate_items(Types<T...>*) {
  static_assert((declares_access<S, T>() && ...), "RunsIfAny lists a type the system neither reads nor writes");
  static_assert(((Component<T> || IsEventChannel<T>::value) && ...),
                "RunsIfAny lists only component kinds and event channels");
  return {access_item<T>()...};
}

}  // namespace detail

template <class S>
SystemAccess access_of() {
  SystemAccess a;
  if constexpr (requires { typename S::Reads; }) a.reads = detail::access_items(static_cast<typename S::Reads*>(nullptr));
  if constexpr (requires { typename S::Writes; })
    a.writes = detail::access_items(static_cast<typename S::Writes*>(nullptr));
  if constexpr (requires { typename S::RunsIfAny; })
    a.runs_if_any = detail::gate_items<S>(static_cast<typename S::RunsIfAny*>(nullptr));
  return a;
}

// Makes every component kind and resource the system declares exist in the
// world, as the dispatcher's set-up does for its systems (tests and
// benchmarks that run one system by hand).
template <class S>
void ensure_access(World& world) {
  const SystemAccess access = access_of<S>();
  for (const AccessItem& item : access.reads) item.ensure(world);
  for (const AccessItem& item : access.writes) item.ensure(world);
}

}  // namespace velmoran::ecs
