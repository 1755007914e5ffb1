/*
 * Advances each character whose NormalState is Repairing by one step a tick. The item in hand is
 * looked up afresh each time, so a switch during the wind-up changes both the walk and the
 * outcome. Velocity is set first; then action_phase_tick holds the rest back until the strike
 * tick, when the fan's entities are filtered down to living, tagged ones with health and healed.
 * Two flags gather what the loop did, so experience and wear come at most once a strike, however
 * many targets it reached.
 */
#include "modules/character/systems/character_normal_repairing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::character {
namespace {

using inventory::InventoryComponent;
using inventory::ItemActionKind;

}  // namespace

void CharacterNormalRepairingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    const auto& time = world.fetch<core::gameworld::Time>();
    const tiled::TileMap* map = world.try_fetch<tiled::TileMap>();
    // The tag table, ids, healths and broadcast queue may be absent from a world, so each is a
    // pointer tested before use. Without tags or healths nothing is repaired; without ids or the
    // queue the repair still happens and only the message is left out.
    const auto* tag_table = world.try_fetch<tags::Tags>();
    const auto* ids = ecs::try_read<id::IdComponent>(world);
    auto* healths = world.has_storage<health::HealthComponent>() ? &world.write<health::HealthComponent>() : nullptr;
    auto* broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>();

    ecs::join(world.entities(), world.read<physics::PhysicsComponent>(), world.read<TransformComponent>(),
              world.write<CharacterComponent>(), world.write<InventoryComponent>(), world.read<InputComponent>(),
              world.read<SpeedComponent>(), world.write<physics::VelocityComponent>(),
              world.read<experience::ExperienceComponent>(), world.write<network::NetworkComponent>(),
              world.write<stamina::StaminaComponent>(), world.read<buff::BuffComponent>(),
              world.read<progression::SkillTreeComponent>())
        .each([&](ecs::Entity entity, const physics::PhysicsComponent& physics, const TransformComponent& transform,
                  CharacterComponent& character, InventoryComponent& inventory, const InputComponent& input,
                  const SpeedComponent& speed, physics::VelocityComponent& velocity,
                  const experience::ExperienceComponent& experience, network::NetworkComponent& client,
                  stamina::StaminaComponent& stamina, const buff::BuffComponent& buffs,
                  const progression::SkillTreeComponent& skills) {
          auto* state = std::get_if<NormalState>(&character.state);
          if (state == nullptr || state->action != NormalAction::Repairing) return;

          const inventory::ItemInfo& acting = *acting_item(inventory, hand_.record(timer_name)).info;
          const auto* melee = acting.item_action.get<inventory::MeleeWeaponAction>();
          // The kind must match as well as the payload, so an item of kind `repair` passes 0.0 as
          // the last factor of walk_velocity.
          const bool one_handed_melee = acting.item_action.kind == ItemActionKind::meleeweapon && melee != nullptr &&
                                        is_one_handed(melee->hand_type);
          velocity.linear = walk_velocity(input, speed, &inventory, &stamina,
                                          tile_speed_factor(map, transform.position.value),
                                          one_handed_melee ? 1.0f : 0.0f);

          // The velocity is written above this return so that it is renewed on the ticks of
          // waiting too, not just on the strike.
          if (!action_phase_tick(*state, &stamina, time.delta)) return;
          const auto* tool = acting.item_action.get<inventory::ToolAction>();
          if (acting.item_action.kind != ItemActionKind::repair || tool == nullptr) {
            // The tool left the hand during the wind-up.
            enter_recovery(*state, 0.0);
            return;
          }
          // Stamina is taken before the fan is cast, so a strike that finds nothing costs the same
          // as one that repairs. A tool that left the hand costs nothing, because of the return
          // above.
          spend_action_stamina(stamina_costs_, tool->stamina, stamina, &inventory, &buffs, &skills, time.total);

          // The character's own radius is added to the reach: a tool distance of 2 and a radius of
          // 0.5 give a fan of 2.5.
          cast_tool_fan(world.try_fetch<physics::PhysicsWorld>(), world.try_fetch<physics::BodyOwnerMap>(),
                        transform, tool->distance + physics::physics_shape_radius(physics), tool->attack_angle,
                        entity, hits_);
          const id::IdComponent* own_id = ids != nullptr ? ids->get(entity) : nullptr;
          // A damage_bonus of 0.25 and a tool amount of 40 restore 50 health to each target.
          const float amount = (1.0f + experience.damage_bonus) * tool->amount;
          bool repaired = false;
          bool earns_experience = false;
          for (const ecs::Entity target : hits_) {
            if (tag_table == nullptr || !tag_table->has_tag(target.index, tags::Tag::Repairable)) continue;
            if (healths == nullptr || !world.is_alive(target)) continue;
            health::HealthComponent* health = healths->get_mut(target);
            if (health == nullptr) continue;
            // Must be taken before the health changes below. It decides only whether the message
            // is sent: a target already at its maximum still sets `repaired`, and so wears the
            // tool.
            const bool damaged = std::abs(health->health.value - health->max_health.value) >= kFullHealthMargin;
            const id::IdComponent* target_id = ids != nullptr ? ids->get(target) : nullptr;
            if (damaged && own_id != nullptr && target_id != nullptr && broadcasts != nullptr) {
              protos::RPCRepairReceive message;
              message.from = own_id->id;
              message.to = target_id->id;
              broadcasts->push(network::BroadcastToViewers{target}, protos::make_message(std::move(message)));
            }
            // One target without the tag is enough to earn the event; tagged ones beside it do not
            // cancel it.
            if (!tag_table->has_tag(target.index, tags::Tag::IgnoreExp)) earns_experience = true;
            // The cap cuts off the excess: 90 health plus 50 with a maximum of 100 ends at 100.
            health->health.set(std::min(health->health.value + amount, health->max_health.value));
            repaired = true;
          }
          if (earns_experience) {
            world.fetch_mut<ecs::EventChannel<experience::ExperienceEvent>>().write(
                experience::ExperienceEvent{.kind = experience::ExperienceKind::Repair, .entity = entity});
          }
          // The recovery time and has_durability are read from the item's record before wear_tool
          // gets the inventory to change.
          enter_recovery(*state, action_timeouts(acting.item_action).post);
          if (repaired && acting.has_durability) {
            wear_tool(entity, inventory, CrownHatWear::Halves, client,
                      world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>());
          }
        });
  });
}

}  // namespace velmoran::modules::character
