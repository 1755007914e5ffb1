/*
 * Makes an entity through the maker it is given and then writes its place into the transform that
 * the maker gave it. An entity without a transform is deleted before the call returns, so a caller
 * holds either a placed entity or none.
 */
#include "modules/spawner/spawn_at.h"

#include <array>
#include <atomic>

#include "entities/factory.h"
#include "modules/transform/components.h"
#include "utils/log.h"

namespace velmoran::modules::spawner {
namespace {

constexpr std::string_view kTarget = "velmoran::modules::spawner";

// Indexed by kind code, the highest code included, and shared by all worlds of the process.
std::array<std::atomic<bool>, entities::kMaxEntityTypeCode + 1> g_unplaced_reported{};

}  // namespace

EntityMaker factory_maker() { return &entities::create_entity_of_type; }

std::optional<ecs::Entity> spawn_placed(ecs::World& world, entities::EntityType kind, Placement placement,
                                        EntityMaker make) {
  const ecs::Entity entity = make(kind, world, entities::entity_config_prefix(kind));
  TransformComponent* transform = world.has_storage<TransformComponent>() ? world.get_mut<TransformComponent>(entity)
                                                                          : nullptr;
  if (transform == nullptr) {
    world.delete_entity(entity);
    // exchange hands back the old flag, so the first failure of a kind logs and later ones just
    // delete.
    if (!g_unplaced_reported[entities::entity_type_code(kind)].exchange(true)) {
      VLOG_WARN(kTarget, "Spawned {} has no transform and can't be placed: it is deleted again", kind);
    }
    return std::nullopt;
  }
  transform->position.set(placement.position);
  if (placement.rotation) transform->rotation.set(*placement.rotation);
  transform->position_changed = true;
  if (world.has_storage<InitialPositionComponent>()) {
    if (auto* initial = world.get_mut<InitialPositionComponent>(entity)) initial->position = placement.position;
  }
  return entity;
}

}  // namespace velmoran::modules::spawner
