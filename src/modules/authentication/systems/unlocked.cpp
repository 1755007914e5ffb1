#include "modules/authentication/systems/unlocked.h"

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::authentication {
namespace {

void write_entry(ecs::EventChannel<UnlockEvent>& unlocks, const UnlockedEntry& entry, ecs::Entity entity,
                 bool notify) {
  for (const inventory::ItemType kind : entry.craft) {
    unlocks.write(UnlockEvent{unlockable::Item{kind}, entity, notify, true});
  }
  for (const entities::EntityType kind : entry.buildings) {
    unlocks.write(UnlockEvent{unlockable::Building{kind}, entity, notify, true});
  }
}

}  // namespace

void RankUnlockedRecipesSystem::setup(ecs::World& world) {
  reached_ = world.fetch_mut<ecs::EventChannel<UnlockedRecipesEvent>>().register_reader();
  checks_ = world.fetch_mut<ecs::EventChannel<CheckUnlockedRecipesEvent>>().register_reader();
}

void RankUnlockedRecipesSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (!reached_) setup(world);
    const auto& entries = world.fetch<UnlockedRecipesConfiguration>().entries;
    auto& unlocks = world.fetch_mut<ecs::EventChannel<UnlockEvent>>();
    for (const UnlockedRecipesEvent& event : world.fetch<ecs::EventChannel<UnlockedRecipesEvent>>().read(*reached_)) {
      if (auto entry = entries.find(event.level); entry != entries.end()) {
        write_entry(unlocks, entry->second, event.entity, true);
      }
    }
    // Only the configured levels are visited, in rising order: a rank near
    // the top of the range costs no more than a small one.
    for (const CheckUnlockedRecipesEvent& event :
         world.fetch<ecs::EventChannel<CheckUnlockedRecipesEvent>>().read(*checks_)) {
      if (event.level < 0) continue;
      for (auto it = entries.begin(); it != entries.end() && it->first <= event.level; ++it) {
        write_entry(unlocks, it->second, event.entity, false);
      }
    }
  });
}

}  // namespace velmoran::modules::authentication
