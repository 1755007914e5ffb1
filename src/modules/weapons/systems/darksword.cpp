#include "modules/weapons/systems/darksword.h"

#include "core/gameworld/system_registry.h"
#include "modules/damage/kills.h"
#include "utils/random.h"

namespace velmoran::modules::weapons {
namespace {

using entities::EntityType;

constexpr EntityType kShadows[] = {EntityType::Shadow1Unit, EntityType::Shadow2Unit};
// A killer with more shadows than this raises no more.
constexpr std::size_t kMaxShadowsBeforeRaise = 2;

}  // namespace

void DarkSwordSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Brought up to date every tick, night or not, so that its reader holds no announcements back.
    const ecs::BitSet& no_health = no_health_.update(world);
    if (!environment::is_night(world.fetch<environment::DayTime>())) return;
    const auto& inventories = world.read<inventory::InventoryComponent>();
    const auto& parents = world.read<hierarchy::ParentComponent>();
    const auto& characters = world.read<character::CharacterComponent>();
    const auto& ids = world.read<id::IdComponent>();
    damage::for_each_character_kill(world, no_health, [&](const damage::CharacterKill& kill) {
      const inventory::InventoryComponent* inventory = inventories.get(kill.killer);
      const hierarchy::ParentComponent* parent = parents.get(kill.killer);
      const character::CharacterComponent* character = characters.get(kill.killer);
      if (inventory == nullptr || parent == nullptr || character == nullptr) return;
      if (character::state_kind(character->state) != character::kNormalStateKind) return;
      if (inventory->active_item_type.value != inventory::item::DarkSword) return;
      // Shadows queued earlier in this tick do not exist yet and are not counted.
      if (deathspawn::count_live_children_of_kind(world, parent->children, kShadows) > kMaxShadowsBeforeRaise) return;
      const id::IdComponent* id = ids.get(kill.killer);
      if (id == nullptr) return;
      const bool top_bit = (random::thread_generator()() >> 31) != 0;
      spawn_(world, top_bit ? EntityType::Shadow1Unit : EntityType::Shadow2Unit, kill.position, kill.killer, id->id,
             deathspawn::owned_unit_level(world, kill.killer));
    });
  });
}

}  // namespace velmoran::modules::weapons
