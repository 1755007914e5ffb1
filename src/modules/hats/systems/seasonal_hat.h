#pragma once
// What the pumpkin hat and the santa hat share: while their season's game
// event runs, a character killed by a wearer may scatter candy where it fell.
#include <string_view>

#include "core/ecs/bitset.h"
#include "core/ecs/world.h"
#include "modules/hats/settings.h"
#include "modules/inventory/item_kinds.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::hats {

struct SeasonalHat {
  inventory::ItemType hat;
  std::string_view event_name;  // the game event kind that must be active
  bool reports_emission;        // the candy counts as emitted (EmissionEvent)
};

// One run's work: for every kill by a wearer, one draw against the chance,
// then `spawn_count` candy dropped at the victim with a direction in
// [-0.5, 0.5) on each axis. Without a candy record in the items database no
// candy can be made: such kills give nothing, and the first one is warned
// about (`warned` is the caller's flag). `no_health` as for
// damage::for_each_character_kill.
void scatter_candy_for_kills(ecs::World& world, const ecs::BitSet& no_health, const SeasonalHat& hat,
                             const SpawnHatSettings& settings, const inventory::ItemsDatabase& database,
                             bool& warned);

}  // namespace velmoran::modules::hats
