#include "modules/character/placement.h"

#include <array>
#include <atomic>
#include <utility>

#include "entities/factory.h"
#include "modules/character/rules.h"
#include "modules/drop/components.h"
#include "modules/hierarchy/components.h"
#include "modules/inventory/components.h"
#include "modules/transform/components.h"
#include "utils/log.h"

namespace velmoran::modules::character {
namespace {

constexpr std::string_view kPlacementLogTarget = "velmoran::modules::character";

std::array<std::atomic<bool>, entities::kMaxEntityTypeCode + 1> g_no_transform_reported{};

bool holds_unit(const inventory::InventoryComponent* inventory, inventory::ItemType kind) {
  if (inventory == nullptr) return false;
  for (const inventory::Slot& slot : inventory->grid.slots) {
    if (slot.stack && slot.stack->kind() == kind && slot.stack->count > 0) return true;
  }
  return false;
}

}  // namespace

PlacementOutcome run_placement(ecs::World& world, const PlacementRequest& request) {
  if (!world.is_alive(request.placer)) return PlacementOutcome::PlacerGone;
  if (request.unit && !holds_unit(world.get<inventory::InventoryComponent>(request.placer), *request.unit)) {
    return PlacementOutcome::NoUnit;
  }

  const ecs::Entity entity =
      entities::create_entity_of_type(request.kind, world, entities::entity_config_prefix(request.kind));

  TransformComponent* transform =
      world.has_storage<TransformComponent>() ? world.get_mut<TransformComponent>(entity) : nullptr;
  if (transform == nullptr) {
    if (!g_no_transform_reported[entities::entity_type_code(request.kind)].exchange(true)) {
      VLOG_ERROR(kPlacementLogTarget, "A placed {} has no position in the world: nothing is placed and nothing taken.",
                 request.kind);
    }
    world.delete_entity(entity);
    return PlacementOutcome::NoTransform;
  }
  transform->position.set(request.point);
  transform->rotation.set(request.rotation);

  if (world.has_storage<InitialPositionComponent>()) {
    if (auto* initial = world.get_mut<InitialPositionComponent>(entity)) initial->position = request.point;
  }
  if (world.has_storage<hierarchy::ChildComponent>() && !world.has<hierarchy::ChildComponent>(entity)) {
    hierarchy::ChildComponent child;
    child.parent = request.placer;
    child.parent_id.value = request.placer_id;
    child.parent_id.is_setted = true;
    world.insert(entity, std::move(child));
  }
  if (world.has_storage<drop::DropComponent>()) {
    if (auto* drop = world.get_mut<drop::DropComponent>(entity)) drop->uuid = request.uuid;
  }
  if (request.unit) {
    take_units(*world.get_mut<inventory::InventoryComponent>(request.placer), *request.unit, 1, TakeFrom::SlotOrder);
  }
  return PlacementOutcome::Placed;
}

void queue_placement(const ecs::World& world, PlacementRequest request) {
  world.lazy().exec([request = std::move(request)](ecs::World& w) { run_placement(w, request); });
}

}  // namespace velmoran::modules::character
