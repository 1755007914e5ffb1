#pragma once
// A request to start a fire where an entity stands; written by the damage
// step, burning projectiles and the flammable filter, handled by the fire
// step, which decides which requests of a tick start a fire.
#include "core/ecs/entity.h"

namespace velmoran::modules::fire {

struct RequestFireEvent {
  ecs::Entity entity;
};

}  // namespace velmoran::modules::fire
