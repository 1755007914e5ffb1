#include "modules/physics/refusal_log.h"

#include "utils/log.h"

namespace velmoran::modules::physics {

void RefusalLog::report(ecs::Entity entity, std::string_view what, std::string_view why) {
  auto [it, first] = logged_.try_emplace(entity.index, entity.generation);
  if (!first) {
    if (it->second == entity.generation) return;
    it->second = entity.generation;
  }
  VLOG_WARN("velmoran::modules::physics", "Physics value refused for {}: {} ({})", entity, what, why);
}

}  // namespace velmoran::modules::physics
