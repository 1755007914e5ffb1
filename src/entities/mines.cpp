#include "entities/mines.h"

// The death spawn's step is the creatures' and the visibility's the traps':
// one step per component in the whole program.
#include "entities/prefab/creature_steps.h"
#include "entities/prefab/hazard_steps.h"
#include "entities/prefab/steps.h"
#include "entities/prefab/trap_steps.h"

namespace velmoran::entities {
namespace {

// Any player may collect the stock.
constexpr modules::interaction::InteractComponent kCollect{
    .enabled = 1, .access = modules::interaction::InteractAccess::Anyone,
    .kind = modules::interaction::InteractKind::Producer};

// The four resource mines differ only in their code (and their section).
constexpr prefab::Kind<ResourceMineSet> kGoldMine{.code = EntityType::GoldMine, .interact = kCollect};
constexpr prefab::Kind<ResourceMineSet> kRockMine{.code = EntityType::RockMine, .interact = kCollect};
constexpr prefab::Kind<ResourceMineSet> kWoodMine{.code = EntityType::WoodMine, .interact = kCollect};
constexpr prefab::Kind<ResourceMineSet> kCopperMine{.code = EntityType::CopperMine, .interact = kCollect};

// A contact mine shows on its relatives' minimaps as a trap does.
constexpr modules::minimap::MinimapComponent kTrapEntry{.icon = 23, .hidden_from_strangers = true};

// Hidden from the start (never revealed, not locked): replication sends the
// mine only to viewers related to it until a hit (or the trade mode) raises
// its visibility. The first replication sends the 0.
void start_hidden(ContactMineBundle& bundle) {
  auto& visibility = std::get<modules::visibility::VisibilityComponent>(bundle);
  visibility = modules::visibility::VisibilityComponent{};
  visibility.visibility.value = 0.0f;
  prefab::fresh(visibility.visibility);
}

// The five contact mines differ only in their code (and their section).
constexpr prefab::Kind<ContactMineSet> kMineToxic{.code = EntityType::MineToxic, .minimap = kTrapEntry, .fix = start_hidden};
constexpr prefab::Kind<ContactMineSet> kMineFire{.code = EntityType::MineFire, .minimap = kTrapEntry, .fix = start_hidden};
constexpr prefab::Kind<ContactMineSet> kMineSmoke{.code = EntityType::MineSmoke, .minimap = kTrapEntry, .fix = start_hidden};
constexpr prefab::Kind<ContactMineSet> kMineSticky{.code = EntityType::MineSticky, .minimap = kTrapEntry,
                                                   .fix = start_hidden};
constexpr prefab::Kind<ContactMineSet> kMineIce{.code = EntityType::MineIce, .minimap = kTrapEntry, .fix = start_hidden};

constexpr prefab::PrefabEntry kMineEntries[] = {
    prefab::entry<kGoldMine>(),  prefab::entry<kRockMine>(),   prefab::entry<kWoodMine>(),
    prefab::entry<kCopperMine>(), prefab::entry<kMineToxic>(), prefab::entry<kMineFire>(),
    prefab::entry<kMineSmoke>(), prefab::entry<kMineSticky>(), prefab::entry<kMineIce>()};
static_assert(prefab::rows_make(kMineEntries, families::kMines),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

std::span<const prefab::PrefabEntry> mine_prefabs() { return kMineEntries; }

}  // namespace velmoran::entities
