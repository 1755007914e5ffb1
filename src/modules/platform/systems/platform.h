#pragma once
// `platform`: keeps the list of platforms each character that can use them
// stands on. An intersecting pair of such a character and a platform in the
// last physics step adds the platform to the character's `platforms`; a
// disjoint pair removes it (every occurrence). Then each list keeps only the
// platforms that are alive and lie strictly within 2.0 units of the
// character, so a platform destroyed underfoot or far off-centre drops out
// without an event. It moves nothing; the grappling hook and the units'
// shooting ask whether the list is empty.
#include <string_view>

#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/environment/components.h"
#include "modules/physics/components.h"
#include "modules/physics/contacts.h"
#include "modules/physics/world.h"
#include "modules/platform/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::platform {

// A platform at this distance or more from a character is not stood on.
inline constexpr float kPlatformRange = 2.0f;

class PlatformSystem {
 public:
  static constexpr std::string_view name = "platform";
  static constexpr std::string_view timer_name = "PlatformSystem";
  using Reads = ecs::Types<PlatformComponent, TransformComponent, physics::PhysicsWorld, physics::BodyOwnerMap>;
  using Writes = ecs::Types<environment::PlatformInstigatorComponent, physics::ProximityPairs,
                            core::gameworld::PerfStatistics>;
  // Contacts are noted on riders only.
  using RunsIfAny = ecs::Types<environment::PlatformInstigatorComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::platform
