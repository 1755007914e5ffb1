#pragma once
// What one run of the authentication system reads once and hands to its
// steps (shared by the system's source files only).
#include "core/ecs/world.h"
#include "modules/authentication/systems/auth.h"

namespace velmoran::modules::authentication {

struct AuthSystem::Tick {
  ecs::World& world;
  AuthClock::time_point now;
  double total = 0.0;  // game seconds, for the request limiter
};

}  // namespace velmoran::modules::authentication
