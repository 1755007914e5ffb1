#pragma once
// Opening and closing a door, as the door interaction does it.
#include "modules/interaction/components.h"
#include "modules/physics/components.h"

namespace velmoran::modules::interaction {

// Stores `open` with both of its flags raised (clients learn of it) and makes
// the door's body a sensor while it is open, so that nothing collides with
// an open door; the physics system rebuilds the body.
inline void set_door_open(DoorComponent& door, physics::PhysicsComponent& body, bool open) {
  door.is_opened.set(open);
  body.is_sensor = open;
  body.rebuild = true;
}

// The door toggle: an open door closes, a closed one opens.
inline void toggle_door(DoorComponent& door, physics::PhysicsComponent& body) {
  set_door_open(door, body, !door.is_opened.value);
}

}  // namespace velmoran::modules::interaction
