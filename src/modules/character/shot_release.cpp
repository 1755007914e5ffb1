#include "modules/character/shot_release.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "modules/character/launch_aim.h"
#include "modules/character/shooting_settings.h"
#include "utils/random.h"

namespace velmoran::modules::character {
namespace {

using inventory::ItemActionKind;

// The fan of a triple shot: 30 degrees between its projectiles.
constexpr float kFanCos = 0.8660254f;
constexpr float kFanSin = 0.5f;
constexpr float kFanAngle = std::numbers::pi_v<float> / 6.0f;

// `v` turned by 30 degrees, counter-clockwise for a positive `sin`.
Vec2 turned(Vec2 v, float sin) { return {v.x * kFanCos - v.y * sin, v.x * sin + v.y * kFanCos}; }

}  // namespace

std::optional<ShotSpec> shot_spec(const inventory::ItemAction& action) {
  if (action.kind == ItemActionKind::rangedweapon) {
    if (const auto* a = action.get<inventory::RangedWeaponAction>()) {
      return ShotSpec{.projectiles = 1, .ammunition_rule = AmmunitionRule::NoKindNeedsNone,
                      .one_handed = is_one_handed(a->hand_type), .walk_factor = 1.0f - a->weight,
                      .stamina = a->stamina, .ammunition = a->bullet_item_type, .kind = a->bullet_entity_type,
                      .offset = a->bullet_offset, .speed = a->bullet_speed, .damage = a->damage,
                      .distance = a->distance, .push = a->push, .critical_chance = a->critical_chance,
                      .ignore_shield_chance = a->ignore_shield_chance, .make_fire = a->make_fire,
                      .allow_redirect = a->allow_redirect, .passthrough_tags = &a->passthrough_tags};
    }
  } else if (action.kind == ItemActionKind::triplebulletweapon) {
    if (const auto* a = action.get<inventory::TripleBulletWeaponAction>()) {
      return ShotSpec{.projectiles = 3, .ammunition_rule = AmmunitionRule::Required,
                      .one_handed = is_one_handed(a->hand_type), .walk_factor = 1.0f, .stamina = a->stamina,
                      .ammunition = a->bullet_item_type, .kind = a->bullet_entity_type,
                      .offset = a->bullet_offset, .speed = a->bullet_speed, .damage = a->damage,
                      .distance = a->distance, .push = a->push, .critical_chance = a->critical_chance,
                      .ignore_shield_chance = a->ignore_shield_chance, .make_fire = a->make_fire,
                      .allow_redirect = a->allow_redirect};
    }
  }
  return std::nullopt;
}

void release_shot(const ecs::World& world, const ShotSpec& spec, inventory::ItemType weapon_kind,
                  const ShotRelease& release, Shooter& shooter, double now,
                  ecs::EventChannel<inventory::BreakItemEvent>& broken, ProjectileMaker make) {
  const bool single = spec.projectiles == 1;
  spend_action_stamina(single ? release.single_discounts : release.triple_discounts, spec.stamina, shooter.stamina,
                       &shooter.inventory, shooter.buffs, shooter.skills, now);
  const bool loaded = has_ammunition(shooter.inventory, spec.ammunition, spec.ammunition_rule);
  if (loaded) {
    const inventory::ItemType hat = worn_hat(&shooter.inventory);
    const LaunchAim aim = launch_aim(shooter.transform, spec.offset);
    const ShotForm form = single ? release.single_form : release.triple_form;
    ProjectileLaunch launch;
    launch.prefix = entities::entity_config_prefix(spec.kind);
    launch.ignore_tags = release.ignore_tags;
    launch.hit_list = release.hit_list;
    if (spec.passthrough_tags != nullptr) launch.passthrough_tags = *spec.passthrough_tags;
    launch.launcher = shooter.entity;
    launch.launcher_id = shooter.id;
    launch.position = aim.position;
    launch.direction = aim.direction;
    launch.item = weapon_kind;
    launch.second_item = spec.ammunition;
    launch.push = spec.push;
    launch.damage =
        spec.damage * ranged_damage_hat_factor(release.shooter_hat_damage, release.pink_shooter_hat_damage, hat);
    launch.distance = spec.distance + release.reach_bonus;
    launch.speed = spec.speed + release.reach_bonus;
    if (single && release.sniper_hat && hat == inventory::item::SniperHat) {
      launch.speed *= release.sniper_hat->speed;
      launch.distance *= release.sniper_hat->distance;
    }
    launch.critical_chance = spec.critical_chance;
    launch.ignore_shield_chance = spec.ignore_shield_chance;
    launch.kind = spec.kind;
    launch.make_fire = spec.make_fire;
    launch.allow_redirect = spec.allow_redirect;
    if (single) {
      queue_shot(world, form, std::move(launch), make);
    } else {
      const float r = shooter.transform.rotation.value - kFanAngle;
      Vec2 direction{std::cos(r), std::sin(r)};
      for (int i = 0; i < spec.projectiles; ++i) {
        ProjectileLaunch one = launch;
        one.direction = direction;
        queue_shot(world, form, std::move(one), make);
        direction = turned(direction, kFanSin);
      }
    }
  }

  if (auto worn_out = wear_held_item(shooter.entity, shooter.inventory, weapon_kind, WearSearch::ActiveSlot,
                                     random::thread_generator())) {
    report_broken_item(*worn_out, shooter.client, broken);
  }
  if (loaded && spec.ammunition != inventory::kNoItem) {
    take_units(shooter.inventory, spec.ammunition, 1, TakeFrom::SlotOrder);
  }
}

}  // namespace velmoran::modules::character
