#pragma once
// Stations that burn a fuel item and warm (bonfire, furnace) or cool
// (freezer) their surroundings while they hold any, the wooden sign plate
// whose owner writes its text, and the one-slot chests that work on what lies
// in their slot: the repair boxes and the smelter. Players build them; the
// consumer, temperature, label, repair and smelter systems run them. The bag,
// a bare entity, is the factory's own.
#include <span>

#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
#include "modules/consumer/components.h"
#include "modules/crafting/components.h"
#include "modules/damage/components.h"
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

// The components of a station in insertion order, with its source of heat or
// cold in the tenth place. No station has a drop set.
template <class Source>
using StationSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::physics::PhysicsComponent, modules::regeneration::RegenerationComponent,
                modules::consumer::ConsumerComponent, modules::interaction::InteractComponent,
                modules::damage::DamageReceiverComponent, Source, modules::tags::TagsComponent,
                modules::minimap::MinimapComponent>;
using HeatStationBundle = StationSet<modules::environment::HeatComponent>::Bundle;
using ColdStationBundle = StationSet<modules::environment::ColdComponent>::Bundle;

using PlateSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::physics::PhysicsComponent, modules::regeneration::RegenerationComponent,
                modules::interaction::InteractComponent, modules::damage::DamageReceiverComponent,
                modules::environment::PlateComponent, modules::minimap::MinimapComponent, modules::tags::TagsComponent>;
using PlateBundle = PlateSet::Bundle;

// A chest of one slot with the station's record in the tenth place and the
// progress bar that shows its work.
template <class Work>
using WorkStationSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::physics::PhysicsComponent, modules::damage::DamageReceiverComponent,
                modules::tags::TagsComponent, modules::regeneration::RegenerationComponent,
                modules::inventory::ChestTemplate, Work, modules::interaction::ProgressBarComponent,
                modules::interaction::InteractComponent, modules::minimap::MinimapComponent>;
using RepairBoxBundle = WorkStationSet<modules::crafting::RepairComponent>::Bundle;
using SmelterBundle = WorkStationSet<modules::crafting::SmelterComponent>::Bundle;

}  // namespace velmoran::entities
