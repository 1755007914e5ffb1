#pragma once
// Spawner markers: points of the map without body, health or id, each
// keeping one entity of a fixed kind (a creature, a vehicle, a resource)
// alive next to itself through its SpawnerComponent.
#include <span>

#include "entities/components.h"
#include "entities/prefab/prefab.h"
#include "modules/spawner/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

// The kind, the default transform (the creator places the marker) and the
// spawner record. No id is drawn for a marker.
using SpawnerMarkerSet = prefab::Set<EntityTypeComponent, TransformComponent, modules::spawner::SpawnerComponent>;
using SpawnerMarkerBundle = SpawnerMarkerSet::Bundle;

// The ten markers' rows for the factory.
std::span<const prefab::PrefabEntry> marker_prefabs();

}  // namespace velmoran::entities
