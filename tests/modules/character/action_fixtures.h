#pragma once
// A world for the action systems on foot: the records they join and look
// up, a physics world whose bodies belong to entities (so that fans meet
// them), the damage list, the broadcast list and readers on the event
// channels the actions write.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "character_fixtures.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/autodoors/components.h"
#include "modules/breakable/components.h"
#include "modules/buff/components.h"
#include "modules/character/components.h"
#include "modules/damage/components.h"
#include "modules/damage/damage_event.h"
#include "modules/drop/components.h"
#include "modules/dropset/components.h"
#include "modules/experience/components.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/interaction/components.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/chest.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/lootbox/components.h"
#include "modules/network/components.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/progression/components.h"
#include "modules/spatial/resources.h"
#include "modules/stamina/components.h"
#include "modules/tags/tags.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character::testing {

inline constexpr double kTickSeconds = 0.1;

struct ActionWorld {
  ecs::World world;
  inventory::ItemsDatabase database;
  ecs::ReaderId broken_reader, experience_reader, drop_reader, quest_reader;
  std::uint64_t next_id = 1000;

  ActionWorld() {
    world.register_component<InputComponent>();
    world.register_component<CharacterComponent>();
    world.register_component<SpeedComponent>();
    world.register_component<inventory::InventoryComponent>();
    world.register_component<physics::PhysicsComponent>();
    world.register_component<physics::VelocityComponent>();
    world.register_component<TransformComponent>();
    world.register_component<network::NetworkComponent>();
    world.register_component<stamina::StaminaComponent>();
    world.register_component<buff::BuffComponent>();
    world.register_component<progression::SkillTreeComponent>();
    world.register_component<experience::ExperienceComponent>();
    world.register_component<id::IdComponent>();
    world.register_component<health::HealthComponent>();
    world.register_component<hierarchy::ChildComponent>();
    world.register_component<interaction::DoorComponent>();
    world.register_component<autodoors::AutomaticDoorComponent>();
    world.register_component<inventory::ChestComponent>();
    world.register_component<inventory::BagComponent>();
    world.register_component<breakable::BreakComponent>();
    world.register_component<lootbox::CrateComponent>();
    world.register_component<dropset::DropSetComponent>();
    world.register_component<damage::DamageReceiverComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.insert_resource(physics::PhysicsWorld{});
    world.insert_resource(physics::BodyOwnerMap{});
    world.insert_resource(core::gameworld::Time{kTickSeconds, 10.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(damage::DamageEvents{});
    world.insert_resource(network::NetworkBroadcastQueue{});
    world.insert_resource(tags::Tags{});
    world.insert_resource(id::EntityTable{});
    world.insert_resource(spatial::make_game_spatial_hash());
    broken_reader = world.insert_resource(ecs::EventChannel<inventory::BreakItemEvent>{}).register_reader();
    experience_reader = world.insert_resource(ecs::EventChannel<experience::ExperienceEvent>{}).register_reader();
    drop_reader = world.insert_resource(ecs::EventChannel<drop::DropEvent>{}).register_reader();
    quest_reader = world.insert_resource(ecs::EventChannel<progression::QuestEvent>{}).register_reader();
    database.records[kHandItem] = melee(kHandItem, 0.2, 0.3);
  }

  physics::PhysicsWorld& bodies() { return world.fetch_mut<physics::PhysicsWorld>(); }

  // A solid ball of `radius` at `at` that fans meet, owned by `e`.
  void give_body(ecs::Entity e, Vec2 at, float radius, bool is_static = true) {
    physics::BodyDesc desc;
    desc.position = at;
    desc.status = is_static ? physics::BodyStatus::Static : physics::BodyStatus::Dynamic;
    const physics::BodyHandle body = bodies().insert_body(desc);
    const auto groups = physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup);
    bodies().attach_collider(body, {physics::CollisionShape::circle(radius), {}, groups, false});
    world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, e};
    physics::PhysicsComponent component = physics::new_physics_component();
    component.body = body;
    component.shape = physics::CollisionShape::circle(radius);
    world.insert(e, component);
  }

  void give_id(ecs::Entity e) {
    const std::uint64_t id = next_id++;
    world.insert(e, id::IdComponent{id});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
  }

  // A player on foot in `state` at `at`, facing +x (or `angle`), with a
  // body of radius 0.5, speed 5 x 2 and a full pool of 100 stamina.
  ecs::Entity character(inventory::InventoryComponent inventory, NormalState state, Vec2 at = {50.0f, 50.0f},
                        float angle = 0.0f, bool with_body = true) {
    const ecs::Entity e = world.create_entity();
    if (with_body) give_body(e, at, 0.5f, false);
    TransformComponent transform = new_transform_component();
    transform.position.value = at;
    transform.rotation.value = angle;
    world.insert(e, transform);
    world.insert(e, CharacterComponent{.state = std::move(state)});
    world.insert(e, std::move(inventory));
    world.insert(e, InputComponent{});
    world.insert(e, SpeedComponent{.speed = 5.0f, .multiplier = 2.0f});
    world.insert(e, physics::VelocityComponent{});
    world.insert(e, network::NetworkComponent{});
    stamina::StaminaComponent pool;
    pool.stamina.value = 100.0f;
    pool.max_stamina.value = 100.0f;
    pool.movement_slowdown = 0.5f;
    pool.weapon_slowdown = 0.5f;
    world.insert(e, pool);
    world.insert(e, buff::BuffComponent{});
    world.insert(e, progression::SkillTreeComponent{});
    world.insert(e, experience::ExperienceComponent{});
    give_id(e);
    world.maintain();
    return e;
  }

  // Something at `at` with an id and a transform; a ball body of `radius`
  // unless 0.
  ecs::Entity thing(Vec2 at, float radius = 0.3f, std::initializer_list<tags::Tag> tags = {}) {
    const ecs::Entity e = world.create_entity();
    if (radius > 0.0f) give_body(e, at, radius);
    TransformComponent transform = new_transform_component();
    transform.position.value = at;
    world.insert(e, transform);
    give_id(e);
    world.fetch_mut<tags::Tags>().set_entity_tags(e.index, std::vector<tags::Tag>(tags));
    world.maintain();
    return e;
  }

  void set_health(ecs::Entity e, float health, float max_health) {
    health::HealthComponent h;
    h.health.value = health;
    h.max_health.value = max_health;
    world.insert(e, h);
  }

  NormalState& state(ecs::Entity e) { return std::get<NormalState>(world.get_mut<CharacterComponent>(e)->state); }
  inventory::InventoryComponent& inventory(ecs::Entity e) { return *world.get_mut<inventory::InventoryComponent>(e); }
  stamina::StaminaComponent& stamina(ecs::Entity e) { return *world.get_mut<stamina::StaminaComponent>(e); }
  Vec2 velocity(ecs::Entity e) const { return world.get<physics::VelocityComponent>(e)->linear; }
  float health(ecs::Entity e) const { return world.get<health::HealthComponent>(e)->health.value; }
  std::uint64_t id(ecs::Entity e) const { return world.get<id::IdComponent>(e)->id; }

  std::vector<damage::DamageEvent>& damage() { return world.fetch_mut<damage::DamageEvents>().events; }
  std::vector<network::NetworkBroadcastMessageType>& broadcasts() {
    return world.fetch_mut<network::NetworkBroadcastQueue>().items;
  }
  // The RPCRepairReceive broadcasts so far, as (from, to, the entity whose viewers get it).
  struct RepairNotice {
    std::uint64_t from, to;
    ecs::Entity viewers_of;
  };
  std::vector<RepairNotice> repair_notices() {
    std::vector<RepairNotice> out;
    for (const auto& item : broadcasts()) {
      const auto* message = std::get_if<network::AnyMessage>(&item.payload);
      const auto* to_viewers = std::get_if<network::BroadcastToViewers>(&item.recipients);
      if (message == nullptr || to_viewers == nullptr) continue;
      if (const auto* repair = message->as<protos::RPCRepairReceive>()) {
        out.push_back({repair->from, repair->to, to_viewers->entity});
      }
    }
    return out;
  }
  // The item kinds of the RPCItemBroken messages queued for `e`.
  std::vector<inventory::ItemType> broken_notices(ecs::Entity e) const {
    std::vector<inventory::ItemType> kinds;
    for (const auto& message : world.get<network::NetworkComponent>(e)->outgoing) {
      if (const auto* broken = message.as<protos::RPCItemBroken>()) kinds.push_back(broken->item_type);
    }
    return kinds;
  }

  template <class E>
  std::vector<E> events(ecs::ReaderId reader) {
    std::vector<E> out;
    for (const E& e : world.fetch<ecs::EventChannel<E>>().read(reader)) out.push_back(e);
    return out;
  }
  std::vector<inventory::BreakItemEvent> broken() { return events<inventory::BreakItemEvent>(broken_reader); }
  std::vector<experience::ExperienceEvent> experience() { return events<experience::ExperienceEvent>(experience_reader); }
  std::vector<drop::DropEvent> drops() { return events<drop::DropEvent>(drop_reader); }
  std::vector<progression::QuestEvent> quests() { return events<progression::QuestEvent>(quest_reader); }
};

// A repair or break tool (the last setting is `damage` or `chance`), facing
// a fan of 90 degrees with a reach of 2.
inline inventory::ItemInfo tool(inventory::ItemType kind, inventory::ItemActionKind action, float amount,
                                std::int32_t durability = -1,
                                inventory::HandType hand = inventory::HandType::twohanded, float stamina = 5.0f) {
  inventory::ToolAction settings;
  settings.hand_type = hand;
  settings.distance = 2.0f;
  settings.stamina = stamina;
  settings.pre_timeout = 0.2;
  settings.post_timeout = 0.4;
  settings.attack_angle = 90.0f;
  settings.amount = amount;
  return record(kind, action, settings, durability);
}

inline inventory::InventoryComponent holding(const inventory::ItemInfo& item) {
  inventory::InventoryComponent inventory;
  put(inventory, 0, item);
  return inventory;
}

// The state a timed action on foot is in at the tick of its effect.
inline NormalState firing(NormalAction action) {
  NormalState state = timed_state(action, 0.0);
  state.phase = phase::kFire;
  return state;
}

}  // namespace velmoran::modules::character::testing
