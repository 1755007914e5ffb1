#pragma once
// Contact damage: CollisionDamageComponent, its settings reader, the contact
// lists kept from the physics events and the `collision_damage` system.
#include "core/gameworld/world_module.h"

namespace velmoran::modules::collisiondamage {

core::gameworld::WorldModule world_module();

}  // namespace velmoran::modules::collisiondamage
