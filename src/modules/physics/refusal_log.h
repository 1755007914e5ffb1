#pragma once
// Values the physics world refused for an entity (a position, velocity,
// angle or shape that is not finite) are logged once per entity: a broken
// setting or position would otherwise fill the log every tick.
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "core/ecs/entity.h"

namespace velmoran::modules::physics {

class RefusalLog {
 public:
  // Logs "Physics value refused for <entity>: <what> (<why>)" unless this
  // entity had a refusal logged before.
  void report(ecs::Entity entity, std::string_view what, std::string_view why);

 private:
  // Entity index → generation of the entity last logged at it; the next
  // occupant of an index has another generation and is logged again.
  std::unordered_map<std::uint32_t, std::int32_t> logged_;
};

}  // namespace velmoran::modules::physics
