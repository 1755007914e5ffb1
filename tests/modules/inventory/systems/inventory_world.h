/*
 * Builds an ECS world in which inventory systems can be run directly, with entities and requests
 * made by hand. The constructor registers component types, resources and event readers before
 * anything else, so the helpers for players, bags and chests can insert at once. Requests enter
 * through the player's network component, and results are read from component references or from
 * the event channels. A bag comes first, then the chest that refers to it, then the opening that
 * links a player to both.
 */
#pragma once
// A small world with what the inventory systems read and write, players with
// an inventory, and helpers to hand them requests as the inbound pass would.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ecs/event_channel.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/accounts/storage_bags.h"
#include "modules/authentication/components.h"
#include "modules/drop/components.h"
#include "modules/environment/anchor.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/interaction/components.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/chest.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::inventory::testing {

// Stacks of the kinds the tests use: wood (limit 100), stone (limit 100),
// swords (limit 1, durability 50), a hat, a shield and a personal material.
inline ItemInfo info_of(ItemType kind) {
  ItemInfo info;
  info.item_type = kind;
  // A kind without a branch below keeps this limit of 100, and so does Diamond, whose branch
  // changes only the personal flag.
  info.stack = 100;
  if (kind == item::Sword) {
    info.stack = 1;
    info.durability = 50;
    info.has_durability = true;
    info.item_action.kind = ItemActionKind::meleeweapon;
  } else if (kind == item::SpeedHat) {
    info.stack = 1;
    info.item_action.kind = ItemActionKind::hat;
  } else if (kind == item::SimpleShield) {
    info.stack = 1;
    info.durability = 200;
    info.has_durability = true;
    info.item_action.kind = ItemActionKind::shield;
  } else if (kind == item::Diamond) {
    info.personal = true;
  }
  return info;
}

// The count is passed on unchecked: stack(item::Sword, 2) asks for two although info_of gives
// swords a limit of 1. Without a lock_hash the stack carries no lock.
inline ItemStack stack(ItemType kind, std::uint64_t count, std::optional<std::string> lock_hash = std::nullopt) {
  ItemStack s = make_item_stack(info_of(kind), count);
  s.lock_hash = std::move(lock_hash);
  return s;
}

// Clears the flags at every level these lines reach, so that a flag found set after a system ran
// was set after this call.
inline void clean(InventoryComponent& inventory) {
  inventory.grid.is_dirty = false;
  for (Slot& slot : inventory.grid.slots) slot.is_dirty = false;
  // The list holds addresses, so the loop changes the members themselves and not copies. Each of
  // them has two flags, one on the field and one on the stack inside it, and both must go.
  for (auto* field : {&inventory.cursor, &inventory.hat_slot, &inventory.shield_slot}) {
    field->dirty = false;
    field->value.is_dirty = false;
  }
  inventory.active_index.dirty = false;
}

struct InventoryWorld {
  ecs::World world;
  ecs::ReaderId drop_reader;
  ecs::ReaderId drop_from_entity_reader;
  ecs::ReaderId autosave_reader;

  InventoryWorld() {
    // Each component type the helpers below insert is in this list; a helper that inserts another
    // type needs its registration added here.
    world.register_component<network::NetworkComponent>();
    world.register_component<InventoryComponent>();
    world.register_component<TransformComponent>();
    world.register_component<authentication::AuthenticationComponent>();
    world.register_component<accounts::AppearanceComponent>();
    world.register_component<accounts::StorageChestComponent>();
    world.register_component<BagComponent>();
    world.register_component<ChestComponent>();
    world.register_component<ChestTemplate>();
    world.register_component<interaction::InteractComponent>();
    world.register_component<health::HealthComponent>();
    world.register_component<environment::Anchor>();
    world.register_component<hierarchy::ChildComponent>();
    world.register_component<id::IdComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(id::EntityTable{});
    world.insert_resource(teams::TeamManager{});
    world.insert_resource(accounts::StorageBags{});
    // This channel gets no reader here, so a test that wants to see BreakItemEvent registers its
    // own before the system runs.
    world.insert_resource(ecs::EventChannel<BreakItemEvent>{});
    // The reader is registered on the channel as stored in the world, before a test can write to
    // it.
    drop_reader = world.insert_resource(ecs::EventChannel<drop::DropEvent>{}).register_reader();
    drop_from_entity_reader = world.insert_resource(ecs::EventChannel<drop::DropFromEntityEvent>{}).register_reader();
    autosave_reader = world.insert_resource(ecs::EventChannel<accounts::ResetAutosaveEvent>{}).register_reader();
  }

  // A connected player at `at` facing along x, its inventory unflagged.
  ecs::Entity player(Vec2 at = {}, std::optional<std::string> user_id = std::nullopt) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, network::NetworkComponent{});
    InventoryComponent inventory;
    // Cleaned before it moves into the world, so a new player starts with no changes pending.
    clean(inventory);
    world.insert(e, std::move(inventory));
    world.insert(e, TransformComponent(at, 0.0f));
    world.insert(e, accounts::AppearanceComponent{});
    // Without a user_id the component is absent, not empty, so joins that require authentication
    // pass this player over.
    if (user_id) world.insert(e, authentication::AuthenticationComponent{*user_id});
    world.maintain();
    return e;
  }

  // The pointer is dereferenced unchecked: the entity must carry the component, as those made by
  // player() do.
  InventoryComponent& inventory(ecs::Entity e) { return *world.write<InventoryComponent>().get_mut(e); }
  network::NetworkComponent& network(ecs::Entity e) { return *world.write<network::NetworkComponent>().get_mut(e); }

  template <class T>
  void receive(ecs::Entity e, T message) {
    // Appended at the back, so several calls before one run keep their order.
    network(e).received.push_back(protos::make_message(std::move(message)));
  }

  // A bag entity registered under `id`, anchored, with a grid of `slots`.
  struct Bag {
    ecs::Entity entity;
    environment::AnchorToken token;  // the container's reference
  };
  Bag bag(std::uint64_t id, std::size_t slots) {
    const ecs::Entity e = world.create_entity();
    BagComponent bag;
    bag.grid.value = new_grid(slots);
    world.insert(e, std::move(bag));
    // One token goes both into the bag's Anchor and into the returned Bag, from which chest()
    // hands it to the chest.
    environment::AnchorToken token = environment::new_anchor_token();
    world.insert(e, environment::Anchor{token});
    world.insert(e, id::IdComponent{id});
    // The id is stored in both directions, on the entity and in the table, and the two must agree
    // for lookups by id to find this bag.
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
    world.maintain();
    return {e, token};
  }

  // A chest at `at` holding `bag`, usable by anyone, with health 100.
  ecs::Entity chest(Vec2 at, const Bag& bag) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, ChestComponent{bag.entity, bag.token, std::nullopt});
    world.insert(e, TransformComponent(at, 0.0f));
    world.insert(e, interaction::InteractComponent{});
    health::HealthComponent health;
    health.health.set(100.0f);
    world.insert(e, health);
    world.maintain();
    return e;
  }

  void open(ecs::Entity player, const Bag& bag, ecs::Entity container) {
    // Writes the open state directly, without a request and without checking that the container
    // holds this bag. The bag entity is the key, so opening the same bag through another container
    // replaces the entry.
    network(player).open_bags[bag.entity] = network::OpenBag{container, 5.0f};
  }

  BagComponent& bag_of(const Bag& bag) { return *world.write<BagComponent>().get_mut(bag.entity); }

  std::vector<drop::DropEvent> drops() {
    // The events are copied into the returned vector, so the result does not depend on what
    // happens to the channel afterwards.
    const auto events = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>().read(drop_reader);
    return {events.begin(), events.end()};
  }
  std::vector<drop::DropFromEntityEvent> drops_from_entity() {
    const auto events = world.fetch_mut<ecs::EventChannel<drop::DropFromEntityEvent>>().read(drop_from_entity_reader);
    return {events.begin(), events.end()};
  }
  std::size_t autosave_resets() {
    // Only the number of events is returned, not whom they concern.
    return world.fetch_mut<ecs::EventChannel<accounts::ResetAutosaveEvent>>().read(autosave_reader).size();
  }
};

}  // namespace velmoran::modules::inventory::testing
