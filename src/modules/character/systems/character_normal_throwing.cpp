#include "modules/character/systems/character_normal_throwing.h"

#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/character/launch_aim.h"
#include "modules/character/rules.h"

namespace velmoran::modules::character {
namespace {

using inventory::InventoryComponent;

const inventory::ThrowingWeaponAction* throwing_action(const NormalState& state) {
  if (!state.item || state.item->item_action.kind != inventory::ItemActionKind::throwingweapon) return nullptr;
  return state.item->item_action.get<inventory::ThrowingWeaponAction>();
}

float throw_damage_hat_factor(const ThrowingSettings& settings, inventory::ItemType hat, entities::EntityType kind) {
  // The christmas hat strengthens snowballs only.
  if (hat == inventory::item::ChristmasHat) {
    return kind == entities::EntityType::Snowball ? settings.snowball_hat_damage : 1.0f;
  }
  return ranged_damage_hat_factor(settings.shooter_hat_damage, settings.pink_shooter_hat_damage, hat);
}

}  // namespace

bool still_holds_thrown_item(const InventoryComponent& inventory, const inventory::ItemInfo& thrown) {
  const auto& slots = inventory.grid.slots;
  const std::uint64_t active = inventory.active_index.value;
  if (active >= slots.size() || !slots[active].stack) return false;
  const inventory::ItemInfo& held = slots[active].stack->item;
  return held.item_type == thrown.item_type && held.durability == thrown.durability;
}

void CharacterNormalThrowingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& time = world.fetch<core::gameworld::Time>();
    const tiled::TileMap* map = world.try_fetch<tiled::TileMap>();
    const auto* platforms = ecs::try_read<environment::PlatformInstigatorComponent>(world);
    ecs::join(world.entities(), world.write<CharacterComponent>(), world.write<InventoryComponent>(),
              world.read<InputComponent>(), world.read<SpeedComponent>(), world.read<TransformComponent>(),
              world.read<id::IdComponent>(), world.write<physics::VelocityComponent>(),
              world.write<stamina::StaminaComponent>(), world.read<buff::BuffComponent>(),
              world.read<progression::SkillTreeComponent>())
        .each([&](ecs::Entity entity, CharacterComponent& character, InventoryComponent& inventory,
                  const InputComponent& input, const SpeedComponent& speed, const TransformComponent& transform,
                  const id::IdComponent& id, physics::VelocityComponent& velocity,
                  stamina::StaminaComponent& stamina, const buff::BuffComponent& buffs,
                  const progression::SkillTreeComponent& skills) {
          auto* state = std::get_if<NormalState>(&character.state);
          if (state == nullptr || state->action != NormalAction::Throwing) return;
          const inventory::ThrowingWeaponAction* action = throwing_action(*state);

          velocity.linear = action != nullptr && is_one_handed(action->hand_type)
                                ? walk_velocity(input, speed, &inventory, &stamina,
                                                tile_speed_factor(map, transform.position.value), 1.0f,
                                                1.0f - action->weight)
                                : Vec2{};

          if (!action_phase_tick(*state, &stamina, time.delta)) return;
          if (action == nullptr) {
            state->phase = phase::kPost;
            state->timer = 0.0;
            return;
          }

          spend_action_stamina(settings_.stamina, action->stamina, stamina, &inventory, &buffs, &skills, time.total);
          const inventory::ItemInfo& thrown = *state->item;
          if (still_holds_thrown_item(inventory, thrown)) {
            const inventory::ItemStack& stack = *inventory.grid.slots[inventory.active_index.value].stack;
            const LaunchAim aim = launch_aim(transform, action->bullet_offset);
            ProjectileLaunch launch;
            launch.prefix = entities::entity_config_prefix(action->bullet_entity_type);
            launch.ignore_tags = launch_ignore_tags(platforms != nullptr ? platforms->get(entity) : nullptr);
            launch.uuid = stack.uuid;
            launch.passthrough_tags = action->passthrough_tags;
            launch.source = stack.source;
            launch.launcher = entity;
            launch.position = aim.position;
            launch.direction = aim.direction;
            launch.slot = inventory.active_index.value;
            launch.launcher_id = id.id;
            launch.item = inventory::kNoItem;
            launch.second_item = thrown.item_type;
            launch.push = action->push;
            launch.damage =
                action->damage * throw_damage_hat_factor(settings_, worn_hat(&inventory), action->bullet_entity_type);
            launch.distance = action->distance;
            launch.critical_chance = action->critical_chance;
            launch.durability = thrown.durability;
            launch.ignore_shield_chance = action->ignore_shield_chance;
            launch.speed = action->bullet_speed;
            launch.kind = action->bullet_entity_type;
            launch.make_fire = action->make_fire;
            launch.allow_redirect = action->allow_redirect;
            queue_throw(world, ThrowForm::throw_on_foot, std::move(launch), make_);
            take_units(inventory, thrown.item_type, 1, TakeFrom::ActiveSlotFirst);
          }

          const double post = action_timeouts(thrown.item_action).post;
          if (post > 0.0) {
            state->phase = phase::kPost;
            state->timer = post;
          } else {
            character.state = NormalState{};
          }
        });
  });
}

}  // namespace velmoran::modules::character
