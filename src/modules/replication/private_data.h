#pragma once
// State that only the player who owns it receives: stamina, temperature,
// radiation, the build-zone tags around it, whether it is inside the world
// borders, and its own team id. Each goes, when it changed, as a message of
// its own into the owner's outgoing queue, before any add, update or remove
// of the same tick.
#include "core/ecs/world.h"

namespace velmoran::modules::replication {

// For each kind in the order stamina, temperature, radiation, build zones,
// borders, team, and for each owner (an entity with the component and a
// NetworkComponent) in ascending entity order: queues the kind's message when
// its trigger flag is set. The first five clear their trigger; the team id's
// flag stays set for the public team block and is cleared with the public
// flags at the end of the run. Nothing is sent for an unchanged component.
void queue_private_data(ecs::World& world);

// Registers the storages of the six kinds.
void register_private_storages(ecs::World& world);

}  // namespace velmoran::modules::replication
