/*
 * Carries a seated rider's melee blow from wind-up to recovery. action_phase_tick runs the timers,
 * and the code after it is reached only on the tick of the strike. That tick sets the recovery,
 * spends stamina, gathers what the blow reaches into hits_, queues the damage events and last
 * wears the held item. The order matters, since each early return skips the steps that follow it.
 */
#include "modules/character/systems/character_transport_punching.h"

#include <iterator>
#include <optional>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/character/melee_damage.h"
#include "modules/character/melee_reach.h"
#include "modules/character/seat_link.h"
#include "modules/physics/hit_geometry.h"

namespace velmoran::modules::character {

using inventory::InventoryComponent;

void CharacterTransportPunchingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& time = world.fetch<core::gameworld::Time>();
    random::Generator& random = random_ != nullptr ? *random_ : random::thread_generator();
    const inventory::ItemInfo& bare_hand = hand_.record(name);
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    ecs::join(world.entities(), world.write<CharacterComponent>(), world.read<physics::PhysicsComponent>(),
              world.write<InventoryComponent>(), world.read<TransformComponent>(),
              world.write<network::NetworkComponent>(), world.read<transport::TransportDriverComponent>(),
              world.write<stamina::StaminaComponent>(), world.read<buff::BuffComponent>(),
              world.read<progression::SkillTreeComponent>())
        .each([&](ecs::Entity entity, CharacterComponent& character, const physics::PhysicsComponent& physics,
                  InventoryComponent& inventory, const TransformComponent& transform,
                  network::NetworkComponent& client, const transport::TransportDriverComponent&,
                  stamina::StaminaComponent& stamina, const buff::BuffComponent& buffs,
                  const progression::SkillTreeComponent& skills) {
          auto* state = std::get_if<TransportState>(&character.state);
          if (state == nullptr || state->action != TransportAction::TransportPunching) return;
          const std::optional<SeatLink> link = seat_link(world, state->seat);
          // Checked before the timers move, so a rider whose seat has no vehicle stays frozen in
          // its phase and neither strikes nor recovers.
          if (!link) return;

          if (!action_phase_tick(*state, &stamina, time.delta)) return;

          // The blow is struck with what is held now; a hat or a shield in
          // hand strikes as the bare hand.
          const inventory::ItemInfo& weapon = *acting_item(inventory, bare_hand).info;
          const auto* melee = weapon.item_action.get<inventory::MeleeWeaponAction>();
          state->phase = phase::kPost;
          // The hand may have changed during the wind-up to something that is no melee weapon. The
          // blow then costs no stamina, hits nothing and wears nothing, and a zero timer leaves no
          // recovery to wait out.
          if (weapon.item_action.kind != inventory::ItemActionKind::meleeweapon || melee == nullptr) {
            state->timer = 0.0;
            return;
          }
          state->timer = action_timeouts(weapon.item_action).post;

          // Paid before the targets are known, so a blow that meets nothing costs as much as one
          // that lands.
          spend_action_stamina(stamina_, melee->stamina, stamina, &inventory, &buffs, &skills, time.total);
          // The fan is narrower than the weapon's own angle: with the divisor of five, an attack
          // angle of 90 gives a fan of 18.
          const MeleeReach reach{.origin = transform.position.value,
                                 .rotation = transform.rotation.value,
                                 .own_radius = physics::physics_shape_radius(physics),
                                 .fan_angle = melee->attack_angle / kSeatMeleeFanDivisor};
          gather_melee_targets(world, *melee, reach, hits_);
          // Only the rider is taken out here. Its vehicle stays in hits_ and is left out later,
          // when the damage events are made, so a blow that reaches nothing but the vehicle yields
          // no events and still wears the item.
          std::erase(hits_, entity);
          if (hits_.empty()) return;

          std::vector<damage::DamageEvent> events =
              collect_vehicle_strike_damage_events(hits_, link->vehicle, entity, weapon);
          // The damage queue is fetched for writing only when there is something to add, and the
          // events are appended behind those already queued.
          if (!events.empty()) {
            auto& damage_list = world.fetch_mut<damage::DamageEvents>().events;
            damage_list.insert(damage_list.end(), std::make_move_iterator(events.begin()),
                               std::make_move_iterator(events.end()));
          }

          // What wears is the item in the active slot, a shield too; a hat
          // wears as the bare hand it stands in for.
          const inventory::ItemInfo& worn = *acting_item(inventory, bare_hand, HandStandIns::Hats).info;
          // With a shield in hand the two lookups differ: `weapon` is the bare hand's record,
          // which set the damage, while `worn` is the shield's, which takes the wear if it has
          // durability.
          if (!worn.has_durability) return;
          // A value comes back only when this wear broke the item; that is the one case in which
          // the client and the break channel are told.
          if (auto broken = wear_held_item(entity, inventory, worn.item_type, WearSearch::ActiveSlot, random)) {
            report_broken_item(*broken, &client, world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>());
          }
        });
  });
}

}  // namespace velmoran::modules::character
