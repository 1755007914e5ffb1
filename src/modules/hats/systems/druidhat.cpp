/*
 * Goes through the character kills found from this run's update of the no-health set and may raise
 * a wolf for a killer wearing the druid hat. Each test ends the handling of that one kill, and the
 * others still get their turn.
 */
#include "modules/hats/systems/druidhat.h"

#include "core/gameworld/system_registry.h"
#include "modules/damage/kills.h"
#include "utils/random.h"

namespace velmoran::modules::hats {
namespace {

constexpr entities::EntityType kWolf[] = {entities::EntityType::WolfUnit};

}  // namespace

void DruidHatSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& inventories = world.read<inventory::InventoryComponent>();
    const auto& parents = world.read<hierarchy::ParentComponent>();
    const auto& ids = world.read<id::IdComponent>();
    damage::for_each_character_kill(world, no_health_.update(world), [&](const damage::CharacterKill& kill) {
      const inventory::InventoryComponent* inventory = inventories.get(kill.killer);
      // An empty hat slot gives an empty optional, which never equals the druid hat, so it is
      // turned away here too.
      if (inventory == nullptr || worn_hat(*inventory) != inventory::item::DruidHat) return;
      const hierarchy::ParentComponent* parent = parents.get(kill.killer);
      if (parent == nullptr) return;
      if (!(random::uniform_draw() < settings_.spawn_chance)) return;
      // With a spawn_count of 2, one live wolf allows another and two do not. The draw comes
      // first, so the children are counted only after a lucky roll.
      if (deathspawn::count_live_children_of_kind(world, parent->children, kWolf) >= settings_.spawn_count) return;
      const id::IdComponent* id = ids.get(kill.killer);
      if (id == nullptr) return;
      spawn_(world, entities::EntityType::WolfUnit, kill.position, kill.killer, id->id,
             deathspawn::owned_unit_level(world, kill.killer));
    });
  });
}

}  // namespace velmoran::modules::hats
