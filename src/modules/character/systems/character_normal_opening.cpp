/*
 * Runs the crate key action for each character in `Opening`. Each tick sets the walking velocity
 * and advances the phase timer; on the tick the wind-up ends, a fan is cast, the first fitting
 * crate in it is opened, and the character goes into recovery. Opening works by writing to the
 * crate's own components (health, drop sets, last attacker), which leaves the death and the loot
 * to other systems. The list of hits is a shared buffer, valid just for the character at hand.
 */
#include "modules/character/systems/character_normal_opening.h"

#include <algorithm>

#include "core/ecs/try_read.h"
#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/character/rules.h"

namespace velmoran::modules::character {
namespace {

using inventory::InventoryComponent;
using inventory::ItemActionKind;

}  // namespace

void CharacterNormalOpeningSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    const auto& time = world.fetch<core::gameworld::Time>();

    ecs::join(world.entities(), world.read<TransformComponent>(), world.read<InputComponent>(),
              world.read<SpeedComponent>(), world.write<CharacterComponent>(), world.write<InventoryComponent>(),
              world.write<physics::VelocityComponent>(), world.write<network::NetworkComponent>(),
              world.read<stamina::StaminaComponent>())
        .each([&](ecs::Entity entity, const TransformComponent& transform, const InputComponent& input,
                  const SpeedComponent& speed, CharacterComponent& character, InventoryComponent& inventory,
                  physics::VelocityComponent& velocity, network::NetworkComponent& client,
                  const stamina::StaminaComponent& stamina) {
          auto* state = std::get_if<NormalState>(&character.state);
          if (state == nullptr || state->action != NormalAction::Opening) return;

          const inventory::ItemInfo& acting = *acting_item(inventory, hand_.record(timer_name)).info;
          // The key is what the hand holds now, not what started the action; null when that item's
          // action is not `open`.
          const auto* key =
              acting.item_action.kind == ItemActionKind::open ? acting.item_action.get<inventory::OpenAction>() : nullptr;
          // Comes before the phase check, so the character can walk through wind-up and recovery
          // alike.
          velocity.linear =
              tool_walk_velocity(input, speed, inventory, &stamina, key != nullptr && is_one_handed(key->hand_type));

          // True just on the tick the wind-up ends. Both paths below leave through
          // `enter_recovery`, so one action looks for a crate once.
          if (!action_phase_tick(*state, &stamina, time.delta)) return;
          if (key == nullptr) {
            // The key left the hand during the wind-up.
            enter_recovery(*state, 0.0);
            return;
          }
          // The reach is counted from the character's edge: a key distance of 1.5 and a radius of
          // 0.5 give a fan of 2.0 from its centre.
          cast_tool_fan(world.try_fetch<physics::PhysicsWorld>(), world.try_fetch<physics::BodyOwnerMap>(),
                        transform, key->distance + tool_actor_radius(ecs::try_get<physics::PhysicsComponent>(world, entity)),
                        key->attack_angle, entity, hits_);
          // The fan lists entities by index: the first closed crate of the key's type opens.
          const auto crate_of = [&](ecs::Entity e) -> lootbox::CrateComponent* {
            // The fan can still list an entity that is no longer alive, so this is asked before
            // its components are.
            if (!world.is_alive(e)) return nullptr;
            lootbox::CrateComponent* crate = ecs::try_get_mut<lootbox::CrateComponent>(world, e);
            return crate != nullptr && !crate->opened && crate->key_type == key->key_type ? crate : nullptr;
          };
          // With a fan of a barrel, an opened crate and two closed crates that fit, the third
          // entry is taken and the fourth stays shut: one use opens one crate at most.
          const auto first = std::find_if(hits_.begin(), hits_.end(), [&](ecs::Entity e) { return crate_of(e) != nullptr; });
          const bool used = first != hits_.end();
          if (used) {
            const ecs::Entity target = *first;
            lootbox::CrateComponent& crate = *crate_of(target);
            auto* drops = ecs::try_get_mut<dropset::DropSetComponent>(world, target);
            auto* health = ecs::try_get_mut<health::HealthComponent>(world, target);
            // A crate without loot or health is not opened, but the key is spent on it.
            if (drops != nullptr && health != nullptr) {
              health->health.set(0.0f);
              drops->sets = crate.sets;
              // Takes effect at once: `crate_of` passes over this crate for another character
              // later in the same run.
              crate.opened = true;
              // The credit is optional; a crate without a receiver opens all the same. The second
              // item is reset so that one from an earlier hit is not credited along with the key.
              if (auto* receiver = ecs::try_get_mut<damage::DamageReceiverComponent>(world, target)) {
                receiver->last_attacker = entity;
                receiver->last_item = acting.item_type;
                receiver->last_second_item = inventory::kNoItem;
              }
              // The quest event names the kind of entity destroyed, so a crate without a type
              // component opens without quest progress.
              if (const auto* kind = ecs::try_get<entities::EntityTypeComponent>(world, target)) {
                world.fetch_mut<ecs::EventChannel<progression::QuestEvent>>().write(progression::QuestEvent{
                    .entity = entity,
                    .count = 1,
                    .kind = kQuestDestroyed,
                    .tag = 0,
                    .a = acting.item_type,
                    .b = static_cast<std::uint16_t>(kind->kind)});
              }
            }
          }
          // Entered whether or not a crate was found: a miss costs the recovery time too.
          enter_recovery(*state, action_timeouts(acting.item_action).post);
          // Only a key that found a crate wears, and only if it has durability. This stays last
          // because wearing changes the inventory from which `acting` was taken.
          if (used && acting.has_durability) {
            wear_tool(entity, inventory, CrownHatWear::Ignored, client,
                      world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>());
          }
        });
  });
}

}  // namespace velmoran::modules::character
