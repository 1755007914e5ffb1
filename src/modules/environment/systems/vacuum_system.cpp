#include "modules/environment/systems/vacuum_system.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core/gameworld/system_registry.h"
#include "modules/drop/drop_rules.h"
#include "modules/inventory/grid.h"

namespace velmoran::modules::environment {
namespace {

// Closer than this an item sits on the chest itself: it is neither taken in
// nor pushed.
constexpr float kVacuumOnTheChest = 0.01f;

bool vacuum_settings_sound(const VacuumComponent& v) {
  return std::isfinite(v.radius) && v.radius > 0.0f && std::isfinite(v.max_speed) && std::isfinite(v.start_speed) &&
         std::isfinite(v.collect_radius) && std::isfinite(v.search_timeout);
}

bool slot_has_room(const inventory::Slot& slot) {
  return !slot.stack || slot.stack->count < slot.stack->stack_limit();
}

}  // namespace

bool grid_has_room(const inventory::Grid& grid) { return std::ranges::any_of(grid.slots, slot_has_room); }

bool grid_takes_some(const inventory::Grid& grid, const inventory::ItemStack& stack) {
  return std::ranges::any_of(grid.slots, [&](const inventory::Slot& slot) {
    if (!slot.stack) return stack.stack_limit() > 0;
    return slot.stack->kind() == stack.kind() && slot.stack->lock_hash == stack.lock_hash &&
           slot.stack->count < slot.stack->stack_limit();
  });
}

void vacuum_pairs_filter(const ecs::World& world, const inventory::ItemsDatabase& database,
                         const inventory::Grid& grid, std::vector<ecs::Entity>& candidates) {
  const auto& kinds = world.read<entities::EntityTypeComponent>();
  const auto& drops = world.read<drop::DropComponent>();
  std::erase_if(candidates, [&](ecs::Entity e) {
    if (!world.is_alive(e)) return true;
    const auto* kind = kinds.get(e);
    const auto* item = drops.get(e);
    if (kind == nullptr || kind->kind != entities::EntityType::Item || item == nullptr) return true;
    if (item->item_type.value == inventory::item::Coin) return true;
    // A kind without a record cannot be rebuilt into a stack: leave it lying.
    if (inventory::find_item_info(database, item->item_type.value) == nullptr) return true;
    return !grid_takes_some(grid, drop::stack_from_drop(*item, database));
  });
}

void VacuumSystem::run(ecs::World& world) {
  if (database_ == nullptr) database_ = &inventory::items_database();
  core::gameworld::timed_run(world, timer_name, [&] {
    const double delta = world.fetch<core::gameworld::Time>().delta;
    const auto* hash = world.try_fetch<spatial::SpatialHash>();
    auto* bodies = world.try_fetch_mut<physics::PhysicsWorld>();
    auto& drops_out = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>();
    const auto& transforms = world.read<TransformComponent>();
    const auto& electricals = world.read<ElectricalComponent>();
    const auto& chests = world.read<inventory::ChestComponent>();
    const auto& physics = world.read<physics::PhysicsComponent>();
    auto& bags = world.write<inventory::BagComponent>();
    auto& drops = world.write<drop::DropComponent>();

    ecs::join(world.entities(), world.write<VacuumComponent>())
        .each([&](ecs::Entity chest_entity, VacuumComponent& vacuum) {
          const auto* at = transforms.get(chest_entity);
          const auto* chest = chests.get(chest_entity);
          if (at == nullptr || chest == nullptr || !world.is_alive(chest->bag)) return;
          if (const auto* part = electricals.get(chest_entity); part != nullptr && !is_powered(*part)) return;
          if (!vacuum_settings_sound(vacuum)) {
            vacuum.pulled.clear();
            return;
          }
          const auto* bag_view = std::as_const(bags).get(chest->bag);
          if (bag_view == nullptr) return;
          const Vec2 centre = at->position.value;

          if (grid_has_room(bag_view->grid.value)) {
            vacuum.time_left -= delta;
            if (vacuum.time_left < 0.0) {
              vacuum.time_left = vacuum.search_timeout;
              candidates_.clear();
              if (hash != nullptr) hash->query_into(centre, vacuum.radius, candidates_);
              spatial::collect_spatial_pairs(candidates_, centre, vacuum.radius,
                                             [&](ecs::Entity e) -> std::optional<Vec2> {
                                               const auto* t = transforms.get(e);
                                               if (!world.is_alive(e) || t == nullptr) return std::nullopt;
                                               return t->position.value;
                                             });
              vacuum_pairs_filter(world, *database_, bag_view->grid.value, candidates_);
              vacuum.pulled = candidates_;
            }
          }

          for (const ecs::Entity item : vacuum.pulled) {
            if (!world.is_alive(item)) continue;
            const auto* item_at = transforms.get(item);
            if (item_at == nullptr) continue;
            const Vec2 offset = centre - item_at->position.value;
            const float d = offset.length();
            if (!(d >= kVacuumOnTheChest)) continue;
            if (d < vacuum.collect_radius) {
              const auto* lying = std::as_const(drops).get(item);
              if (lying == nullptr || lying->collected) continue;
              if (inventory::find_item_info(*database_, lying->item_type.value) == nullptr) continue;
              inventory::ItemStack stack = drop::stack_from_drop(*lying, *database_);
              if (!grid_takes_some(bags.get(chest->bag)->grid.value, stack)) continue;
              auto* bag = bags.get_mut(chest->bag);
              auto rest = inventory::add_stack_to_grid_from(bag->grid.value, std::move(stack), 0);
              bag->grid.dirty = true;
              bag->grid.is_setted = true;
              drops.get_mut(item)->collected = true;
              world.delete_entity(item);
              if (rest) {
                drops_out.write(drop::DropEvent{std::move(*rest), chest_entity, {centre.x, centre.y}, {0.0f, 0.0f}});
              }
              continue;
            }
            if (bodies == nullptr) continue;
            const auto* body = physics.get(item);
            if (body == nullptr || !body->body) continue;
            const float share = std::clamp(1.0f - d / vacuum.radius, 0.0f, 1.0f);
            const float speed = vacuum.start_speed + vacuum.max_speed * share;
            bodies->set_linear_velocity(*body->body, offset * (speed / d));
          }
          std::erase_if(vacuum.pulled, [&](ecs::Entity e) {
            const auto* lying = std::as_const(drops).get(e);
            return !world.is_alive(e) || lying == nullptr || lying->collected;
          });
        });
  });
}

}  // namespace velmoran::modules::environment
