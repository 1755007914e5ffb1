#pragma once
// A world for the ranged actions on foot (shooting, throwing, grappling):
// players that have every component those systems select, the tick's time,
// the item-break channel with a reader, the projectile event channels, and
// the fixture maker of the launch tests for the projectiles they launch.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "character_fixtures.h"
#include "core/ecs/event_channel.h"
#include "core/gameworld/resources.h"
#include "modules/buff/components.h"
#include "modules/bullet/components.h"
#include "modules/character/launch_fixtures.h"
#include "modules/environment/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/progression/components.h"
#include "modules/stamina/components.h"

namespace velmoran::modules::character::testing {

inline constexpr double kTick = 0.05;

inline stamina::StaminaComponent full_stamina(float amount = 100.0f) {
  stamina::StaminaComponent s;
  s.stamina.value = amount;
  s.max_stamina.value = 100.0f;
  s.weapon_slowdown = 0.5f;
  s.movement_slowdown = 0.5f;
  return s;
}

struct RangedWorld : LaunchWorld {
  ecs::ReaderId break_reader;

  RangedWorld() {
    world.register_component<CharacterComponent>();
    world.register_component<inventory::InventoryComponent>();
    world.register_component<InputComponent>();
    world.register_component<SpeedComponent>();
    world.register_component<stamina::StaminaComponent>();
    world.register_component<buff::BuffComponent>();
    world.register_component<progression::SkillTreeComponent>();
    world.register_component<network::NetworkComponent>();
    world.register_component<environment::PlatformInstigatorComponent>();
    world.insert_resource(core::gameworld::Time{kTick, 100.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(id::EntityTable{});
    world.insert_resource(ecs::EventChannel<bullet::BulletHitEntityEvent>{});
    world.insert_resource(ecs::EventChannel<bullet::BulletRemovedEvent>{});
    break_reader = world.insert_resource(ecs::EventChannel<inventory::BreakItemEvent>{}).register_reader();
  }

  // A player on foot at `position` facing `rotation` (radians), walking
  // along +x at speed 4 with the primary action held, in `state`.
  ecs::Entity player(inventory::InventoryComponent inventory, NormalState state, Vec2 position = {10.0f, 20.0f},
                     float rotation = 0.0f, std::uint64_t id = 7) {
    const ecs::Entity e = world.create_entity();
    InputComponent input;
    input.move = {1.0f, 0.0f};
    input.primary_action = true;
    world.insert(e, input);
    world.insert(e, CharacterComponent{.state = std::move(state)});
    world.insert(e, std::move(inventory));
    world.insert(e, SpeedComponent{.speed = 4.0f, .multiplier = 1.0f});
    world.insert(e, TransformComponent(position, rotation));
    world.insert(e, id::IdComponent{id});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
    world.insert(e, physics::VelocityComponent{});
    world.insert(e, full_stamina());
    world.insert(e, buff::BuffComponent{});
    world.insert(e, progression::SkillTreeComponent{});
    world.insert(e, network::NetworkComponent{});
    world.insert(e, GrapplingComponent{});
    world.maintain();
    return e;
  }

  // One tick: the system runs, then the world maintenance makes what it
  // queued, then the clock moves on.
  template <class System>
  void tick(System& system) {
    system.run(world);
    world.maintain();
    world.fetch_mut<core::gameworld::Time>().total += kTick;
  }

  NormalState& state(ecs::Entity e) { return std::get<NormalState>(world.get_mut<CharacterComponent>(e)->state); }
  NormalAction action(ecs::Entity e) { return state(e).action; }
  inventory::InventoryComponent& inventory(ecs::Entity e) { return *world.get_mut<inventory::InventoryComponent>(e); }
  stamina::StaminaComponent& stamina(ecs::Entity e) { return *world.get_mut<stamina::StaminaComponent>(e); }
  Vec2 velocity(ecs::Entity e) { return world.get<physics::VelocityComponent>(e)->linear; }
  const bullet::BulletComponent& bullet(ecs::Entity projectile) {
    return *world.get<bullet::BulletComponent>(projectile);
  }
  // The direction x speed the projectile was launched with.
  Vec2 launch_velocity(ecs::Entity projectile) {
    return world.get<physics::PhysicsComponent>(projectile)->initial_velocity;
  }
  Vec2 position(ecs::Entity projectile) { return world.get<TransformComponent>(projectile)->position.value; }

  std::vector<inventory::BreakItemEvent> broken_items() {
    const auto events = world.fetch<ecs::EventChannel<inventory::BreakItemEvent>>().read(break_reader);
    return {events.begin(), events.end()};
  }
  // The RPCItemBroken notices queued for the player, by item kind.
  std::vector<inventory::ItemType> broken_notices(ecs::Entity e) {
    std::vector<inventory::ItemType> kinds;
    for (const auto& message : world.get<network::NetworkComponent>(e)->outgoing) {
      if (const auto* broken = message.as<protos::RPCItemBroken>()) kinds.push_back(broken->item_type);
    }
    return kinds;
  }
};

// A state of `action` in `phase` with `timer`, acting with `item` from `slot`.
inline NormalState acting_state(NormalAction action, std::uint8_t phase, double timer,
                                std::optional<inventory::ItemInfo> item = std::nullopt, std::uint64_t slot = 0) {
  NormalState state = timed_state(action, timer);
  state.phase = phase;
  state.item = std::move(item);
  state.slot = slot;
  return state;
}

}  // namespace velmoran::modules::character::testing
