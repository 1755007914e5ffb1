/*
 * Advances riders whose seat state is TransportGrappling. run filters the joined characters down
 * to those riders, resolves each one's seat to its vehicle and passes the state to grapple_step
 * with a set of rules and a GrappleTurn built for that rider. The phases themselves live in
 * grapple_step; this code decides which rules hold in a seat. The hit and removal readers are
 * members that must be open before they are read, which run ensures by calling setup first.
 */
#include "modules/character/systems/character_transport_grappling.h"

#include <span>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/grapple_step.h"
#include "modules/character/launch_aim.h"
#include "modules/character/seat_link.h"

namespace velmoran::modules::character {
namespace {

using bullet::BulletHitEntityEvent;
using bullet::BulletRemovedEvent;
using inventory::InventoryComponent;

}  // namespace

void CharacterTransportGrapplingSystem::setup(ecs::World& world) {
  hits_.open(world);
  removals_.open(world);
}

// A later run opens both readers again through setup, so closing them here does not end the
// system's use.
void CharacterTransportGrapplingSystem::dispose(ecs::World& world) {
  hits_.close(world);
  removals_.close(world);
}

void CharacterTransportGrapplingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    setup(world);
    // Both channels are read ahead of the check for characters, so they are read on ticks without
    // any too. The join reads nothing more from them: the same two spans serve each rider.
    const std::span<const BulletHitEntityEvent> hits = hits_.read(world);
    const std::span<const BulletRemovedEvent> removals = removals_.read(world);
    const auto& time = world.fetch<core::gameworld::Time>();
    const auto* table = world.try_fetch<id::EntityTable>();
    const auto* platforms = ecs::try_read<environment::PlatformInstigatorComponent>(world);
    const auto& transforms = world.read<TransformComponent>();
    const inventory::ItemInfo& bare_hand = hand_.record(timer_name);
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    ecs::join(world.entities(), transforms, world.write<CharacterComponent>(), world.write<InventoryComponent>(),
              world.read<InputComponent>(), world.read<id::IdComponent>(), world.write<stamina::StaminaComponent>(),
              world.write<GrapplingComponent>(), world.read<buff::BuffComponent>(),
              world.read<progression::SkillTreeComponent>(), world.read<transport::TransportDriverComponent>())
        .each([&](ecs::Entity entity, const TransformComponent& transform, CharacterComponent& character,
                  InventoryComponent& inventory, const InputComponent& input, const id::IdComponent& id,
                  stamina::StaminaComponent& stamina, GrapplingComponent& rope, const buff::BuffComponent& buffs,
                  const progression::SkillTreeComponent& skills, const transport::TransportDriverComponent&) {
          auto* state = std::get_if<TransportState>(&character.state);
          if (state == nullptr || state->action != TransportAction::TransportGrappling) return;
          const std::optional<SeatLink> link = seat_link(world, state->seat);
          // Returning here leaves phase, timer and rope as they are, so the throw goes on from the
          // same point once the seat has its vehicle again.
          if (!link) return;

          GrappleRules rules{.form = ThrowForm::hook_from_seat,
                             .hook_deals_damage = false,
                             .wears = false,
                             .tie = RopeTie::TargetOrigin,
                             .buffed_pulses = true};
          // Speed bonus, ignored tags and the vehicle's exemption are filled in only for the
          // firing phase; in other phases they keep the defaults of GrappleRules. The platform
          // storage may be absent, in which case the tags are chosen from a null component.
          if (state->phase == phase::kFire) {
            rules.reach_bonus = shoot_forward_bonus(world, *link);
            rules.ignore_tags = launch_ignore_tags(platforms != nullptr ? platforms->get(entity) : nullptr);
            rules.hit_list = {link->vehicle};
          }
          GrappleTurn turn{.world = world, .entity = entity, .id = id.id, .transform = transform,
                           .inventory = inventory, .input = input, .stamina = stamina, .rope = rope,
                           .buffs = &buffs, .skills = &skills, .hits = hits, .removals = removals,
                           .transforms = transforms, .table = table, .discounts = stamina_, .delta = time.delta,
                           .now = time.total, .make = make_};
          // The acting item is looked up anew on every tick, so the step sees what the rider holds
          // now and not what it held when the throw began.
          grapple_step(character, *state, acting_item(inventory, bare_hand), rules, turn);
        });
  });
}

}  // namespace velmoran::modules::character
