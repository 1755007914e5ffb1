#include "modules/cheat/deferred.h"

#include <mutex>
#include <set>
#include <string>

#include "entities/factory.h"
#include "modules/cheat/executor.h"
#include "modules/transform/components.h"
#include "utils/log.h"

namespace velmoran::modules::cheat {

void deferred_spawn(ecs::World& world, entities::EntityType kind, Vec2 point) {
  const std::string prefix = "entities." + std::string(entities::entity_type_name(kind));
  const ecs::Entity entity = entities::create_entity_of_type(kind, world, prefix);
  auto* transform = world.get_mut<TransformComponent>(entity);
  if (transform == nullptr) {
    static std::mutex lock;
    static std::set<entities::EntityType> logged;
    std::lock_guard guard(lock);
    if (logged.insert(kind).second) {
      VLOG_WARN(kCheatLogTarget, "Spawned {} entities have no position: they stay where they were made",
                entities::entity_type_name(kind));
    }
    return;
  }
  transform->position.set(point);
  transform->position_changed = true;
  if (auto* initial = world.get_mut<InitialPositionComponent>(entity)) initial->position = point;
}

}  // namespace velmoran::modules::cheat
