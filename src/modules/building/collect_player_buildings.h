#pragma once
// The hand-over of a leaving player's buildings to its team.
#include <cstdint>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "modules/id/entity_table.h"
#include "modules/teams/components.h"

namespace velmoran::modules::building {

struct HandedBuilding {
  ecs::Entity new_owner;
  std::uint64_t building_id = 0;
  std::uint16_t kind = 0;
};

// Hands each building (and scaffold) of the leaving player to the first team
// mate, in the team's member order and the player left out, that may own one
// more of its kind (the building's `limit`), moving the child link and both
// child lists. A building no team mate can take stays with its owner. Returns
// what was handed over, in the owner's child order.
std::vector<HandedBuilding> collect_player_buildings(ecs::World& world, ecs::Entity leaving,
                                                     const teams::TeamManager& teams, const id::EntityTable& table);

// Tells each new owner that is alive and connected of the building it took
// (`ReplicateChildAdded`), in list order, up to the first entry of kind 0.
void tell_new_owners(ecs::World& world, const std::vector<HandedBuilding>& handed);

// Both steps at once, for a player that leaves the game for good. Nothing
// happens in a world without teams or an entity table.
void hand_over_buildings(ecs::World& world, ecs::Entity leaving);

}  // namespace velmoran::modules::building
