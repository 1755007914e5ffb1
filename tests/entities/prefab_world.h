#pragma once
// A world holding every component kind of the server's modules, as the server
// sets it up, for the prefab tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/world.h"
#include "entities/bundle.h"
#include "server/world_modules.h"

namespace velmoran::entities::testing {

struct PrefabWorld {
  ecs::World world;
  explicit PrefabWorld(std::string_view settings_json = R"({"entities": {}})") {
    for (const auto& module : server::world_modules()) {
      for (const auto& kind : module.component_kinds) kind.register_kind(world);
    }
    auto config = Config::from_json_text(settings_json);
    EXPECT_TRUE(config.has_value()) << settings_json;
    if (config) world.insert_resource(std::move(config).value());
  }
  const Config& config() const { return world.fetch<Config>(); }

  // The names of the component kinds the entity has, in registration order.
  std::vector<std::string_view> component_names(ecs::Entity e) const {
    std::vector<std::string_view> names;
    for (const ecs::StorageBase* storage : world.storages()) {
      if (storage->contains(e)) names.push_back(short_name(storage->component_name()));
    }
    return names;
  }
  std::size_t component_count(ecs::Entity e) const { return component_names(e).size(); }
  // The same in name order, to compare with a set's names whatever the
  // registration order.
  std::vector<std::string_view> sorted_component_names(ecs::Entity e) const { return sorted(component_names(e)); }

  static std::vector<std::string_view> sorted(std::vector<std::string_view> names) {
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string_view short_name(std::string_view name) {
    const auto colon = name.rfind("::");
    return colon == std::string_view::npos ? name : name.substr(colon + 2);
  }
};

template <class... Cs>
std::vector<std::string_view> tuple_component_names(std::type_identity<std::tuple<Cs...>>) {
  return {detail::short_type_name<std::remove_cvref_t<Cs>>()...};
}

// The component names of a bundle, in the order its spawners insert them
// (from its type alone: no bundle is made).
template <class Bundle>
std::vector<std::string_view> bundle_component_names() {
  using Components = std::remove_cvref_t<decltype(components_of(std::declval<Bundle&>()))>;
  return tuple_component_names(std::type_identity<Components>{});
}

using Names = std::vector<std::string_view>;

// The twenty components of every creature, in insertion order: buffs, then
// the creature base.
inline const Names kCreatureNames = {
    "BuffComponent",         "EntityTypeComponent",      "VelocityComponent",     "IdComponent",
    "InitialPositionComponent", "TransformComponent",    "PhysicsComponent",      "InputComponent",
    "CharacterComponent",    "SpeedComponent",           "HealthComponent",       "BehaviorComponent",
    "BehaviorDataComponent", "TargetSearchComponent",    "DamageReceiverComponent", "DropSetComponent",
    "RegenerationComponent", "TagsComponent",            "PhysicsSyncTransformMarker", "CullingComponent"};

// `names` with `added` inserted before the first of them named `before`.
inline Names names_with(Names names, std::string_view before, const Names& added) {
  const auto at = std::find(names.begin(), names.end(), before);
  EXPECT_NE(at, names.end()) << before;
  names.insert(at, added.begin(), added.end());
  return names;
}

// `names` with `added` inserted after the one named `after`.
inline Names names_with_after(Names names, std::string_view after, const Names& added) {
  const auto at = std::find(names.begin(), names.end(), after);
  EXPECT_NE(at, names.end()) << after;
  if (at == names.end()) return names;
  names.insert(at + 1, added.begin(), added.end());
  return names;
}

inline Names names_without(Names names, std::string_view name) {
  const auto at = std::find(names.begin(), names.end(), name);
  EXPECT_NE(at, names.end()) << name;
  if (at != names.end()) names.erase(at);
  return names;
}

inline std::size_t count_of(const std::string& text, std::string_view line) {
  std::size_t n = 0;
  for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

}  // namespace velmoran::entities::testing
