#pragma once
// Chests. Storage chests (Chest, PrivateChest, FreeChest, VacuumChest) open
// through the chest interaction and hold an inventory that the chest
// maintenance makes from their template: a grid of their size, or for a
// private chest its owner's storage. The vacuum chest also pulls lying items
// into itself while it has power. Loot chests (SecretChest, ForestChest,
// SpiderChest, BlackChest, SwampChest, DaemonChest) do not open: they give
// their drop sets when destroyed and every player sees them on the minimap.
#include <span>

#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
#include "modules/damage/components.h"
#include "modules/dropset/components.h"
#include "modules/electricity/components.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/inventory/chest.h"
#include "modules/minimap/components.h"
#include "modules/physics/components.h"
#include "modules/regeneration/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

// What every chest carries first, in insertion order.
using ChestBase =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::physics::PhysicsComponent, modules::damage::DamageReceiverComponent,
                modules::tags::TagsComponent>;
using ChestOpening = prefab::Set<modules::inventory::ChestTemplate, modules::interaction::InteractComponent>;
using ChestPull = prefab::Set<modules::environment::VacuumComponent, modules::electricity::ElectricalComponent>;
using ChestHealing = prefab::Set<modules::regeneration::RegenerationComponent>;
using ChestDrops = prefab::Set<modules::dropset::DropSetComponent>;
using ChestOnMinimap = prefab::Set<modules::minimap::MinimapComponent>;

using StorageChestSet = prefab::SetOf<ChestBase, ChestHealing, ChestOpening, ChestOnMinimap>;
using FreeChestSet = prefab::SetOf<ChestBase, ChestHealing, ChestOpening>;
using VacuumChestSet = prefab::SetOf<ChestBase, ChestPull, ChestHealing, ChestOpening, ChestOnMinimap>;
using LootChestSet = prefab::SetOf<ChestBase, ChestDrops, ChestHealing, ChestOnMinimap>;
// The secret and the forest chest never heal.
using UnhealingLootChestSet = prefab::SetOf<ChestBase, ChestDrops, ChestOnMinimap>;

using StorageChestBundle = StorageChestSet::Bundle;
using FreeChestBundle = FreeChestSet::Bundle;
using VacuumChestBundle = VacuumChestSet::Bundle;
using LootChestBundle = LootChestSet::Bundle;
using UnhealingLootChestBundle = UnhealingLootChestSet::Bundle;

}  // namespace velmoran::entities
