#pragma once
// A world for the circles of sacrifices: circles (a trap and the sacrifices
// record), victims and players with transforms and ids, the spatial hash,
// the clock and the broadcast queue.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/sacrifices/systems/sacrifices.h"
#include "modules/sacrifices/systems/sacrifices_filter.h"

namespace velmoran::modules::sacrifices::testing {

struct SacrificeWorld {
  ecs::World world;
  SacrificesSystem system;
  std::uint64_t next_id = 1;
  double delta = 0.05;

  explicit SacrificeWorld(SacrificesSettings settings = {}) : system(std::move(settings)) {
    ecs::ensure_access<SacrificesSystem>(world);
    ecs::ensure_access<SacrificesDamageFilterSystem>(world);
    world.insert_resource(spatial::make_game_spatial_hash());
    world.insert_resource(environment::DayTime{.hour = 12.0f, .night_start = 20.0f, .night_end = 6.0f});
  }

  ecs::Entity entity(entities::EntityType kind, Vec2 at) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, entities::EntityTypeComponent{kind});
    world.insert(e, TransformComponent(at, 0.0f));
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), next_id++, e);
    return e;
  }
  // A free circle.
  ecs::Entity circle(Vec2 at = {10.0f, 10.0f}) {
    const ecs::Entity e = entity(entities::EntityType::CircleOfSacrifices, at);
    world.insert(e, traps::TrapComponent{});
    world.insert(e, SacrificesComponent{});
    return e;
  }
  // A creature with 100 of 100 health.
  ecs::Entity victim(entities::EntityType kind = entities::EntityType::Pig, Vec2 at = {10.0f, 10.0f}) {
    const ecs::Entity e = entity(kind, at);
    health::HealthComponent health;
    health.health.value = 100.0f;
    health.max_health.value = 100.0f;
    world.insert(e, health);
    return e;
  }
  // A player standing in the spatial hash.
  ecs::Entity player(Vec2 at = {11.0f, 11.0f}) {
    const ecs::Entity e = victim(entities::EntityType::Player, at);
    world.fetch_mut<spatial::SpatialHash>().insert(e, at);
    return e;
  }
  void hold(ecs::Entity circle_entity, ecs::Entity target) {
    world.write<traps::TrapComponent>().get_mut(circle_entity)->held = traps::TrapHold{target, std::nullopt};
  }
  void release(ecs::Entity circle_entity) { world.write<traps::TrapComponent>().get_mut(circle_entity)->held.reset(); }
  void kill(ecs::Entity e) {
    world.delete_entity(e);
    world.maintain();
  }

  // One tick of `delta` seconds.
  void tick() {
    world.maintain();
    auto& time = world.fetch_mut<core::gameworld::Time>();
    time.delta = delta;
    time.total += delta;
    system.run(world);
  }

  const SacrificesComponent& circle_of(ecs::Entity e) const { return *world.get<SacrificesComponent>(e); }
  float health(ecs::Entity e) const { return world.get<health::HealthComponent>(e)->health.value; }
  std::uint64_t id_of(ecs::Entity e) const { return *world.fetch<id::EntityTable>().id_of(e); }

  // The entity effects queued since the last call: (entity id, index).
  std::vector<std::pair<std::uint64_t, std::uint32_t>> take_effects() {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> out;
    auto& queue = world.fetch_mut<network::NetworkBroadcastQueue>().items;
    for (const auto& item : queue) {
      const auto* message = std::get_if<protos::AnyMessage>(&item.payload);
      if (message == nullptr) continue;
      if (const auto* effect = message->as<protos::RPCEntityEffect>()) {
        const auto* to = std::get_if<network::BroadcastToViewers>(&item.recipients);
        EXPECT_NE(to, nullptr);
        if (to != nullptr) { EXPECT_EQ(id_of(to->entity), effect->id); }
        out.emplace_back(effect->id, effect->index);
      }
    }
    queue.clear();
    return out;
  }

  actions::ActionInvocations& invocations() { return world.fetch_mut<actions::ActionInvocations>(); }
};

// A description of one action; chance 1, no requirements.
inline SacrificesDescription description(std::string action, SacrificesActionMode mode, float chance = 1.0f,
                                         std::vector<SacrificesRequirement> requirements = {},
                                         std::string cooldown_group = {}) {
  SacrificesAction entry;
  entry.action = std::move(action);
  entry.mode = mode;
  entry.cooldown_group = std::move(cooldown_group);
  SacrificesDescription out;
  out.chance = chance;
  out.requirements = std::move(requirements);
  out.actions.push_back(std::move(entry));
  return out;
}

inline SacrificesSettings settings_of(std::vector<SacrificesDescription> descriptions, double tick = 0.0,
                                      float radius = 0.0f) {
  SacrificesSettings settings;
  settings.descriptions = std::move(descriptions);
  settings.tick = tick;
  settings.radius = radius;
  return settings;
}

}  // namespace velmoran::modules::sacrifices::testing
