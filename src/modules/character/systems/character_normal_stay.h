#pragma once
// `character_normal_stay`: a character standing on foot starts walking as
// soon as its player pushes a direction; until then it stands with a wanted
// velocity of exactly (0, 0). Either way its body turns to the look
// direction. Characters without a body are left alone.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/character/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"

namespace velmoran::modules::character {

class CharacterNormalStaySystem {
 public:
  static constexpr std::string_view name = "character_normal_stay";
  static constexpr std::string_view timer_name = "CharacterNormalStaySystem";
  using Reads = ecs::Types<InputComponent, physics::PhysicsComponent>;
  using Writes = ecs::Types<CharacterComponent, physics::VelocityComponent, physics::PhysicsWorld,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::character
