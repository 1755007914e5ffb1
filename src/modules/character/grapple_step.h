#pragma once
// One character's turn of a grapple, shared by grappling on foot and from a
// vehicle seat: the wind-up, the hook's launch, its flight until it hits or
// is removed, the rope held in stamina pulses while the button is held, and
// the recovery. What differs between the two is data (GrappleRules): the
// form of the hook's launch, its damage and reach, whether the hook item
// wears, where the rope is tied on the target and whether buffs lighten the
// pulses. Walking on foot is the caller's.
#include <cstdint>
#include <span>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/world.h"
#include "modules/buff/components.h"
#include "modules/bullet/components.h"
#include "modules/character/components.h"
#include "modules/character/deferred_throws.h"
#include "modules/character/rules.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/inventory/item_info.h"
#include "modules/network/components.h"
#include "modules/progression/components.h"
#include "modules/stamina/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character {

// The grappling settings of an acting item; null for any other item.
const inventory::GrapplingAction* grappling_action(const inventory::ItemInfo& item);

enum class RopeTie : std::uint8_t {
  // At the point the hook hit (on foot).
  HitPoint,
  // At the target's origin (from a seat).
  TargetOrigin,
};

struct GrappleRules {
  ThrowForm form = ThrowForm::hook_on_foot;
  // The hook carries the item's `.damage`; from a seat it deals none.
  bool hook_deals_damage = true;
  // The hook item loses durability with each shot.
  bool wears = true;
  RopeTie tie = RopeTie::HitPoint;
  // The stamina buff lightens the rope's pulses too.
  bool buffed_pulses = false;
  // Added to the hook's speed and range.
  float reach_bonus = 0.0f;
  std::vector<tags::Tag> ignore_tags{};
  // Entities the hook never hits (from a seat: the vehicle).
  std::vector<ecs::Entity> hit_list{};
};

// What a grapple turn reads and writes besides the character's state.
struct GrappleTurn {
  const ecs::World& world;
  ecs::Entity entity;
  std::uint64_t id = 0;
  const TransformComponent& transform;
  inventory::InventoryComponent& inventory;
  const InputComponent& input;
  stamina::StaminaComponent& stamina;
  GrapplingComponent& rope;
  const buff::BuffComponent* buffs = nullptr;
  const progression::SkillTreeComponent* skills = nullptr;
  // The grappler's client, told when its hook item breaks.
  network::NetworkComponent* client = nullptr;
  ecs::EventChannel<inventory::BreakItemEvent>* broken = nullptr;
  // This tick's projectile hits and removals.
  std::span<const bullet::BulletHitEntityEvent> hits;
  std::span<const bullet::BulletRemovedEvent> removals;
  const ecs::Storage<TransformComponent>& transforms;
  const id::EntityTable* table = nullptr;
  const StaminaCostMultipliers& discounts;
  double delta = 0.0;
  double now = 0.0;
  ProjectileMaker make = &entities::create_entity_of_type;
};

// Advances a grapple whose state is `state` (the character's own, on foot or
// seated), acting with `acting`. The state may be replaced with the idle
// one: `state` is not to be used after the call.
void grapple_step(CharacterComponent& character, NormalState& state, const ActingItem& acting,
                  const GrappleRules& rules, GrappleTurn& turn);
void grapple_step(CharacterComponent& character, TransportState& state, const ActingItem& acting,
                  const GrappleRules& rules, GrappleTurn& turn);

}  // namespace velmoran::modules::character
