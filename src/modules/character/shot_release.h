#pragma once
// The release of a shot, shared by shooting on foot and from a vehicle seat:
// the stamina, the ammunition test, the projectiles queued for the world
// maintenance (one for a "rangedweapon", a fan of three for a
// "triplebulletweapon"), the wear of the active slot's item and one unit of
// ammunition. What differs between the two is data (ShotRelease): the forms
// of the launches, the stamina discounts, the hats that change a shot, the
// tags and entities the projectiles spare, and a seat's speed bonus.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/world.h"
#include "modules/buff/components.h"
#include "modules/character/deferred_projectiles.h"
#include "modules/character/rules.h"
#include "modules/inventory/components.h"
#include "modules/inventory/item_info.h"
#include "modules/network/components.h"
#include "modules/progression/components.h"
#include "modules/stamina/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character {

// What firing one weapon takes and launches, for both weapon kinds.
struct ShotSpec {
  int projectiles = 1;
  AmmunitionRule ammunition_rule = AmmunitionRule::NoKindNeedsNone;
  bool one_handed = false;
  // 1 - the weapon's weight: how much of the walking speed shooting leaves.
  float walk_factor = 1.0f;
  float stamina = 0.0f;
  inventory::ItemType ammunition = inventory::kNoItem;
  entities::EntityType kind{};
  float offset = 0.0f, speed = 0.0f, damage = 0.0f, distance = 0.0f, push = 0.0f;
  float critical_chance = 0.0f, ignore_shield_chance = 0.0f;
  bool make_fire = false, allow_redirect = false;
  // The single shot's; a triple shot passes through nothing of its own.
  const std::vector<tags::Tag>* passthrough_tags = nullptr;
};

// The shot of a "rangedweapon" or "triplebulletweapon" action; none for any
// other action.
std::optional<ShotSpec> shot_spec(const inventory::ItemAction& action);

struct SniperHatFactors {
  float speed = 0.0f;
  float distance = 0.0f;
};

struct ShotRelease {
  ShotForm single_form = ShotForm::single_on_foot;
  ShotForm triple_form = ShotForm::triple_on_foot;
  // The stamina discounts of a single and of a triple shot.
  StaminaCostMultipliers single_discounts;
  StaminaCostMultipliers triple_discounts;
  // Damage factors of the shooter hat and the pink shooter hat.
  float shooter_hat_damage = 0.0f;
  float pink_shooter_hat_damage = 0.0f;
  // The sniper hat's factors of a single shot's speed and range, where it
  // counts (on foot).
  std::optional<SniperHatFactors> sniper_hat{};
  std::vector<tags::Tag> ignore_tags{};
  // Entities the projectiles never hit (from a seat: the vehicle).
  std::vector<ecs::Entity> hit_list{};
  // Added to every projectile's speed and range.
  float reach_bonus = 0.0f;
};

struct Shooter {
  ecs::Entity entity;
  std::uint64_t id = 0;
  const TransformComponent& transform;
  inventory::InventoryComponent& inventory;
  stamina::StaminaComponent& stamina;
  const buff::BuffComponent* buffs = nullptr;
  const progression::SkillTreeComponent* skills = nullptr;
  // The shooter's own client, told when its weapon breaks.
  network::NetworkComponent* client = nullptr;
};

// The release tick of `spec`, shot with the weapon of kind `weapon_kind`.
// Stamina is spent first; without ammunition nothing is launched and none
// taken, but the item in the active slot still wears.
void release_shot(const ecs::World& world, const ShotSpec& spec, inventory::ItemType weapon_kind,
                  const ShotRelease& release, Shooter& shooter, double now,
                  ecs::EventChannel<inventory::BreakItemEvent>& broken, ProjectileMaker make);

}  // namespace velmoran::modules::character
