#pragma once
// A small world for the native actions: every storage and resource
// `native_actions` declares, a clock the test moves, entities with the parts
// a case needs and invocations queued as their creators queue them.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/argconfig/record_reader.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/actions/invocations.h"
#include "modules/actions/systems/native_actions.h"
#include "modules/inventory/item_stack.h"
#include "modules/spatial/resources.h"

namespace velmoran::modules::actions::testing {

// An argument value written as JSON.
inline std::shared_ptr<const ConfigNode> args(std::string_view json) {
  return std::make_shared<const ConfigNode>(records::node_of(nlohmann::json::parse(json), nullptr));
}

// How often `needle` occurs in `text`.
inline std::size_t occurrences(const std::string& text, std::string_view needle) {
  std::size_t count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
  return count;
}

struct ActionWorld {
  ecs::World world;
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  std::uint64_t next_id = 1;
  NativeActionsSystem system{[this] { return now; }};

  ActionWorld() { ecs::ensure_access<NativeActionsSystem>(world); }

  ecs::Entity with_health(float health, float max_health = 100.0f) {
    const ecs::Entity e = world.create_entity();
    health::HealthComponent hp;
    hp.health.value = health;
    hp.max_health.value = max_health;
    world.insert(e, hp);
    return e;
  }
  // Gives `e` an inventory whose active slot (0) holds `count` items of `kind`.
  void hold(ecs::Entity e, inventory::ItemType kind, std::uint64_t count) {
    inventory::ItemInfo info;
    info.item_type = kind;
    info.stack = 100;
    inventory::InventoryComponent inventory;
    inventory.grid.slots[0].stack = inventory::make_item_stack(info, count);
    inventory.grid.slots[0].is_dirty = false;
    inventory.grid.is_dirty = false;
    world.insert(e, std::move(inventory));
  }
  // The count in `e`'s active slot; 0 when it is empty.
  std::uint64_t held(ecs::Entity e) const {
    const auto& slot = world.get<inventory::InventoryComponent>(e)->grid.slots[0];
    return slot.stack ? slot.stack->count : 0;
  }
  float health(ecs::Entity e) const { return world.get<health::HealthComponent>(e)->health.value; }

  // Puts `e` at `at`, in the spatial hash too.
  void place(ecs::Entity e, Vec2 at) {
    world.insert(e, TransformComponent(at, 0.0f));
    if (!world.has_resource<spatial::SpatialHash>()) world.insert_resource(spatial::make_game_spatial_hash());
    world.fetch_mut<spatial::SpatialHash>().insert(e, at);
  }
  void give_buffs(ecs::Entity e) { world.insert(e, buff::BuffComponent{}); }
  void give_id(ecs::Entity e) {
    if (!world.has_resource<id::EntityTable>()) world.insert_resource(id::EntityTable{});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), next_id++, e);
  }
  // A living entity with a position, buffs and an id.
  ecs::Entity buffable(Vec2 at) {
    const ecs::Entity e = world.create_entity();
    place(e, at);
    give_buffs(e);
    give_id(e);
    return e;
  }
  const buff::BuffTime* buff_time(ecs::Entity e, buff::BuffKind kind) const {
    return world.get<buff::BuffComponent>(e)->buffs.find(kind);
  }

  ActionInvocations& invocations() { return world.fetch_mut<ActionInvocations>(); }
  ActionInvocation* pending(ecs::Entity e, std::string_view action) {
    return get_action_invocation(invocations(), e, action);
  }
  // An invocation as the item use queues it, with the given value.
  ActionInvocation& queue(ecs::Entity e, std::string_view action, std::shared_ptr<const ConfigNode> value,
                          ActionTarget target = ActionTargetThis{}) {
    ActionInvocation invocation;
    invocation.args = std::move(value);
    invocation.target = std::move(target);
    return queue_action_invocation(invocations(), e, action, std::move(invocation));
  }
  void tick() {
    world.maintain();
    system.run(world);
  }
};

}  // namespace velmoran::modules::actions::testing
