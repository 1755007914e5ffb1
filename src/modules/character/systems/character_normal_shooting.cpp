#include "modules/character/systems/character_normal_shooting.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/character/launch_aim.h"
#include "modules/character/rules.h"
#include "utils/random.h"

namespace velmoran::modules::character {
namespace {

using inventory::InventoryComponent;
using inventory::ItemActionKind;

// A triple shot's stamina cost takes no hat, buff or skill discount.
constexpr StaminaCostMultipliers kUndiscounted{1.0f, 1.0f, 1.0f, 1.0f};

// The fan of a triple shot: 30 degrees between its projectiles.
constexpr float kFanCos = 0.8660254f;
constexpr float kFanSin = 0.5f;
constexpr float kFanAngle = std::numbers::pi_v<float> / 6.0f;

// What firing one weapon takes and launches, for both weapon kinds.
struct ShotSpec {
  ShotForm form = ShotForm::single_on_foot;
  int projectiles = 1;
  AmmunitionRule ammunition_rule = AmmunitionRule::NoKindNeedsNone;
  const StaminaCostMultipliers* discounts = nullptr;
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

std::optional<ShotSpec> shot_spec(const inventory::ItemAction& action, const StaminaCostMultipliers& discounts) {
  if (action.kind == ItemActionKind::rangedweapon) {
    if (const auto* a = action.get<inventory::RangedWeaponAction>()) {
      return ShotSpec{.form = ShotForm::single_on_foot, .projectiles = 1,
                      .ammunition_rule = AmmunitionRule::NoKindNeedsNone, .discounts = &discounts,
                      .one_handed = is_one_handed(a->hand_type), .walk_factor = 1.0f - a->weight,
                      .stamina = a->stamina, .ammunition = a->bullet_item_type, .kind = a->bullet_entity_type,
                      .offset = a->bullet_offset, .speed = a->bullet_speed, .damage = a->damage,
                      .distance = a->distance, .push = a->push, .critical_chance = a->critical_chance,
                      .ignore_shield_chance = a->ignore_shield_chance, .make_fire = a->make_fire,
                      .allow_redirect = a->allow_redirect, .passthrough_tags = &a->passthrough_tags};
    }
  } else if (action.kind == ItemActionKind::triplebulletweapon) {
    if (const auto* a = action.get<inventory::TripleBulletWeaponAction>()) {
      return ShotSpec{.form = ShotForm::triple_on_foot, .projectiles = 3,
                      .ammunition_rule = AmmunitionRule::Required, .discounts = &kUndiscounted,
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

// `v` turned by 30 degrees, counter-clockwise for a positive `sin`.
Vec2 turned(Vec2 v, float sin) { return {v.x * kFanCos - v.y * sin, v.x * sin + v.y * kFanCos}; }

}  // namespace

void CharacterNormalShootingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& time = world.fetch<core::gameworld::Time>();
    const tiled::TileMap* map = world.try_fetch<tiled::TileMap>();
    const auto* platforms = ecs::try_read<environment::PlatformInstigatorComponent>(world);
    auto& clients = world.write<network::NetworkComponent>();
    auto& broken_items = world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>();
    ecs::join(world.entities(), world.write<CharacterComponent>(), world.write<InventoryComponent>(),
              world.read<InputComponent>(), world.read<SpeedComponent>(), world.read<TransformComponent>(),
              world.read<id::IdComponent>(), world.write<physics::VelocityComponent>(),
              world.write<stamina::StaminaComponent>(), world.read<buff::BuffComponent>(),
              world.read<progression::SkillTreeComponent>(), std::as_const(clients))
        .each([&](ecs::Entity entity, CharacterComponent& character, InventoryComponent& inventory,
                  const InputComponent& input, const SpeedComponent& speed, const TransformComponent& transform,
                  const id::IdComponent& id, physics::VelocityComponent& velocity,
                  stamina::StaminaComponent& stamina, const buff::BuffComponent& buffs,
                  const progression::SkillTreeComponent& skills, const network::NetworkComponent&) {
          auto* state = std::get_if<NormalState>(&character.state);
          if (state == nullptr || state->action != NormalAction::Shooting) return;
          const std::optional<ShotSpec> spec =
              state->item ? shot_spec(state->item->item_action, settings_.stamina) : std::nullopt;

          velocity.linear = spec && spec->one_handed
                                ? walk_velocity(input, speed, &inventory, &stamina,
                                                tile_speed_factor(map, transform.position.value), 1.0f,
                                                spec->walk_factor)
                                : Vec2{};

          if (!action_phase_tick(*state, &stamina, time.delta)) return;

          state->phase = phase::kPost;
          if (!spec) {
            state->timer = 0.0;
            return;
          }
          state->timer = action_timeouts(state->item->item_action).post;

          spend_action_stamina(*spec->discounts, spec->stamina, stamina, &inventory, &buffs, &skills, time.total);
          const bool loaded = has_ammunition(inventory, spec->ammunition, spec->ammunition_rule);
          if (loaded) {
            const inventory::ItemType hat = worn_hat(&inventory);
            const LaunchAim aim = launch_aim(transform, spec->offset);
            ProjectileLaunch launch;
            launch.prefix = entities::entity_config_prefix(spec->kind);
            launch.ignore_tags = launch_ignore_tags(platforms != nullptr ? platforms->get(entity) : nullptr);
            if (spec->passthrough_tags != nullptr) launch.passthrough_tags = *spec->passthrough_tags;
            launch.launcher = entity;
            launch.launcher_id = id.id;
            launch.position = aim.position;
            launch.direction = aim.direction;
            launch.item = state->item->item_type;
            launch.second_item = spec->ammunition;
            launch.push = spec->push;
            launch.damage = spec->damage * ranged_damage_hat_factor(settings_.shooter_hat_damage,
                                                                    settings_.pink_shooter_hat_damage, hat);
            launch.distance = spec->distance;
            launch.speed = spec->speed;
            if (spec->form == ShotForm::single_on_foot && hat == inventory::item::SniperHat) {
              launch.speed *= settings_.sniper_hat_speed;
              launch.distance *= settings_.sniper_hat_distance;
            }
            launch.critical_chance = spec->critical_chance;
            launch.ignore_shield_chance = spec->ignore_shield_chance;
            launch.kind = spec->kind;
            launch.make_fire = spec->make_fire;
            launch.allow_redirect = spec->allow_redirect;
            if (spec->projectiles == 1) {
              queue_shot(world, spec->form, std::move(launch), make_);
            } else {
              const float r = transform.rotation.value - kFanAngle;
              Vec2 direction{std::cos(r), std::sin(r)};
              for (int i = 0; i < spec->projectiles; ++i) {
                ProjectileLaunch one = launch;
                one.direction = direction;
                queue_shot(world, spec->form, std::move(one), make_);
                direction = turned(direction, kFanSin);
              }
            }
          }

          if (auto broken = wear_held_item(entity, inventory, state->item->item_type, WearSearch::ActiveSlot,
                                           random::thread_generator())) {
            report_broken_item(*broken, clients.get_mut(entity), broken_items);
          }
          if (loaded && spec->ammunition != inventory::kNoItem) {
            take_units(inventory, spec->ammunition, 1, TakeFrom::SlotOrder);
          }
        });
  });
}

}  // namespace velmoran::modules::character
