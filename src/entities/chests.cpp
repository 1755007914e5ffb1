#include "entities/chests.h"

#include "entities/prefab/steps.h"
#include "entities/prefab/storage_steps.h"

namespace velmoran::entities {
namespace {

using modules::interaction::InteractAccess;
using modules::interaction::InteractComponent;
using modules::interaction::InteractKind;
using modules::inventory::ChestTemplate;
using modules::minimap::MinimapComponent;

constexpr InteractComponent opened_by(InteractAccess access) {
  return InteractComponent{.enabled = 1, .access = access, .kind = InteractKind::Chest, .extra = 0};
}

// A private chest shows on its owner's minimap only (the client reads the flag).
constexpr MinimapComponent kPrivateMinimap{.icon = 16, .owner_only = true};

// A loot chest shows under its own kind to every player.
constexpr MinimapComponent loot_minimap(EntityType kind) {
  return MinimapComponent{.icon = entity_type_code(kind), .global = true};
}

// The storage forms: a new grid of this many slots, or the owner's storage.
template <class Bundle, std::uint64_t Slots>
void new_grid(Bundle& bundle) {
  std::get<ChestTemplate>(bundle).grid = modules::inventory::NewChestGrid{Slots};
}
template <class Bundle>
void owners_storage(Bundle& bundle) {
  std::get<ChestTemplate>(bundle).grid = modules::inventory::PrivateChestGrid{};
}

constexpr prefab::Kind<StorageChestSet> kChest{.code = EntityType::Chest,
                                               .interact = opened_by(InteractAccess::Related),
                                               .preset = &new_grid<StorageChestBundle, 20>};
constexpr prefab::Kind<StorageChestSet> kPrivateChest{.code = EntityType::PrivateChest,
                                                      .minimap = kPrivateMinimap,
                                                      .interact = opened_by(InteractAccess::Owner),
                                                      .preset = &owners_storage<StorageChestBundle>};
constexpr prefab::Kind<FreeChestSet> kFreeChest{.code = EntityType::FreeChest,
                                                .interact = opened_by(InteractAccess::Anyone),
                                                .preset = &new_grid<FreeChestBundle, 20>};
constexpr prefab::Kind<VacuumChestSet> kVacuumChest{.code = EntityType::VacuumChest,
                                                    .interact = opened_by(InteractAccess::Related),
                                                    .preset = &new_grid<VacuumChestBundle, 9>};

template <EntityType Code>
constexpr prefab::Kind<LootChestSet> kLootChest{.code = Code, .minimap = loot_minimap(Code)};
template <EntityType Code>
constexpr prefab::Kind<UnhealingLootChestSet> kUnhealingLootChest{.code = Code, .minimap = loot_minimap(Code)};

constexpr prefab::PrefabEntry kChestEntries[] = {
    prefab::entry<kChest>(),
    prefab::entry<kPrivateChest>(),
    prefab::entry<kFreeChest>(),
    prefab::entry<kVacuumChest>(),
    prefab::entry<kUnhealingLootChest<EntityType::SecretChest>>(),
    prefab::entry<kUnhealingLootChest<EntityType::ForestChest>>(),
    prefab::entry<kLootChest<EntityType::SpiderChest>>(),
    prefab::entry<kLootChest<EntityType::BlackChest>>(),
    prefab::entry<kLootChest<EntityType::SwampChest>>(),
    prefab::entry<kLootChest<EntityType::DaemonChest>>(),
};
static_assert(prefab::rows_make(kChestEntries, families::kChests),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

std::span<const prefab::PrefabEntry> chest_prefabs() { return kChestEntries; }

}  // namespace velmoran::entities
