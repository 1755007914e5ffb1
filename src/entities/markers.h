#pragma once
// Spawner markers: points of the map without body, health or id, each
// keeping one entity of a fixed kind (a creature, a vehicle, a resource)
// alive next to itself through its SpawnerComponent. The area marker: a bare
// point listed on every player's minimap.
#include <span>

#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
#include "modules/minimap/components.h"
#include "modules/spawner/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

// The kind, the default transform (the creator places the marker) and the
// spawner record. No id is drawn for a marker.
using SpawnerMarkerSet = prefab::Set<EntityTypeComponent, TransformComponent, modules::spawner::SpawnerComponent>;
using SpawnerMarkerBundle = SpawnerMarkerSet::Bundle;

// The kind, the default transform and the minimap entry; it reads no
// setting and draws no id.
using AreaMarkerSet = prefab::Set<EntityTypeComponent, TransformComponent, modules::minimap::MinimapComponent>;
using AreaMarkerBundle = AreaMarkerSet::Bundle;

}  // namespace velmoran::entities
