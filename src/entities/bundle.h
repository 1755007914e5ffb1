#pragma once
// Spawning a component bundle. A bundle is a plain record with one public
// field per component and a `components()` member that ties the fields in the
// order the kind inserts them; the two spawn forms below insert them in that
// order, at once or at the next world maintenance.
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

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

// Creates the entity and inserts the bundle's components now; needs the world
// exclusively.
template <class Bundle>
ecs::Entity spawn_bundle(ecs::World& world, Bundle bundle) {
  const ecs::Entity entity = world.create_entity();
  std::apply(
      [&](auto&... component) {
        (world.write<std::remove_cvref_t<decltype(component)>>().insert(entity, std::move(component)), ...);
      },
      bundle.components());
  return entity;
}

// Creates the entity now and queues one insertion per component, in bundle
// order, for the next maintenance: safe inside a running system. An insertion
// that finds the entity deleted drops its component with a warning.
template <class Bundle>
ecs::Entity spawn_bundle_lazy(ecs::World& world, EntityType kind, Bundle bundle) {
  const ecs::Entity entity = world.create_entity();
  std::apply(
      [&](auto&... component) {
        (world.lazy().exec([entity, kind, value = std::move(component)](ecs::World& w) mutable {
          using Component = std::remove_cvref_t<decltype(value)>;
          if (!w.write<Component>().insert(entity, std::move(value))) {
            VLOG_WARN("velmoran::entities", "{} {} was deleted before its {} was inserted", kind, entity,
                      detail::short_type_name<Component>());
          }
        }),
         ...);
      },
      bundle.components());
  return entity;
}

}  // namespace velmoran::entities
