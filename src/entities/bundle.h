#pragma once
// Spawning a component bundle. A bundle is a plain record with one public
// field per component and a `components()` member that ties the fields in the
// order the kind inserts them; the two spawn forms below insert them in that
// order, at once or at the next world maintenance.
#include <array>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/argconfig/config.h"
#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/kinds.h"
#include "utils/log.h"

namespace velmoran::entities {

namespace detail {
// "HealthComponent" of "velmoran::modules::health::HealthComponent".
template <class T>
constexpr std::string_view short_type_name() {
  std::string_view name = ecs::type_name<T>();
  const auto colon = name.rfind("::");
  return colon == std::string_view::npos ? name : name.substr(colon + 2);
}
}  // namespace detail

// The bundle's components as a tuple-like of references, in insertion order:
// a record's `components()`, or a tuple bundle itself (no tuple of references
// is made for it: every such tuple type costs the compiler a second chain of
// tuple instantiations per bundle).
template <class Bundle>
decltype(auto) components_of(Bundle& bundle) {
  if constexpr (requires { bundle.components(); }) {
    return bundle.components();
  } else {
    return (bundle);
  }
}

// Registers the storage of every component a bundle of this type carries.
template <class Bundle>
void register_bundle_components(ecs::World& world) {
  Bundle bundle;
  std::apply([&](auto&... c) { (world.register_component<std::remove_cvref_t<decltype(c)>>(), ...); },
             components_of(bundle));
}

// What a builder reads from the settings, read once per settings tree, prefix
// and extra arguments (such as the kind). A builder reads dozens of keys, and
// the world's settings do not change once loaded, so each thread keeps the
// last few results and the builder copies from them; another settings tree
// (another revision) reads anew. `read` must not draw ids or touch anything
// but the settings. The reference stays valid until this thread's next call.
template <class Settings, auto read, class... Args>
const Settings& cached_settings(std::string_view prefix, const Config& config, Args... args) {
  struct Entry {
    std::uint64_t revision = 0;
    std::string prefix;
    std::tuple<Args...> args;
    std::optional<Settings> settings;
  };
  // A vehicle's seats alternate between a few sections; a handful of entries
  // holds them all.
  constexpr std::size_t kEntries = 8;
  // Made on a thread's first use, as the bundles' caches (prefab_impl.h).
  thread_local std::unique_ptr<std::array<Entry, kEntries>> made;
  thread_local std::size_t next_victim = 0;
  if (!made) made = std::make_unique<std::array<Entry, kEntries>>();
  std::array<Entry, kEntries>& entries = *made;
  const std::uint64_t revision = config.revision();
  for (Entry& entry : entries) {
    if (entry.settings && entry.revision == revision && entry.prefix == prefix && entry.args == std::tuple(args...)) {
      return *entry.settings;
    }
  }
  Entry& entry = entries[next_victim];
  next_victim = (next_victim + 1) % kEntries;
  entry.settings.reset();
  entry.settings.emplace(read(prefix, config, args...));
  entry.revision = revision;
  entry.prefix = std::string(prefix);
  entry.args = std::tuple(args...);
  return *entry.settings;
}

namespace detail {
// The insert of one component, out of line: one copy per component type serves
// every bundle that carries it, instead of a copy inlined into each bundle's
// spawner (there are about a hundred bundles of up to thirty components).
template <class C>
[[gnu::noinline]] void insert_now(ecs::World& world, ecs::Entity entity, C& component) {
  world.write<C>().insert(entity, std::move(component));
}

// The queued form: an entity deleted before the maintenance drops its component
// with a warning.
template <class C>
[[gnu::noinline]] void insert_queued(ecs::World& world, ecs::Entity entity, EntityType kind, C& component) {
  if (!world.write<C>().insert(entity, std::move(component))) {
    VLOG_WARN("velmoran::entities", "{} {} was deleted before its {} was inserted", kind, entity,
              short_type_name<C>());
  }
}
}  // namespace detail

// Creates the entity and inserts the bundle's components now; needs the world
// exclusively.
template <class Bundle>
ecs::Entity spawn_bundle(ecs::World& world, Bundle bundle) {
  const ecs::Entity entity = world.create_entity();
  std::apply([&](auto&... component) { (detail::insert_now(world, entity, component), ...); },
             components_of(bundle));
  return entity;
}

// Creates the entity now and queues the insertion of its components, in
// bundle order, for the next maintenance: safe inside a running system. An
// insertion that finds the entity deleted drops its component with a warning.
// The components travel in one queued change, so a spawn costs one queue
// entry however many components the kind has.
template <class Bundle>
ecs::Entity spawn_bundle_lazy(ecs::World& world, EntityType kind, Bundle bundle) {
  const ecs::Entity entity = world.create_entity();
  world.lazy().exec([entity, kind, bundle = std::move(bundle)](ecs::World& w) mutable {
    std::apply([&](auto&... component) { (detail::insert_queued(w, entity, kind, component), ...); },
               components_of(bundle));
  });
  return entity;
}

}  // namespace velmoran::entities
