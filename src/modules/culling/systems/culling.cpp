/*
 * Each run has three steps in a fixed order: count down the unseen entities, freeze or delete
 * those that ran out, then wake the frozen ones that are visible. The steps share culled_, which
 * the first fills and the second consumes, and both the countdown and the waking test the same
 * visibility set. An entity is therefore never frozen and woken in one run.
 */
#include "modules/culling/systems/culling.h"

#include <fmt/format.h>

#include <optional>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "utils/log.h"

namespace velmoran::modules::culling {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::culling";

// A point exactly on a border counts as outside: with min_x at 0, an entity at x = 0 is deleted
// when its countdown runs out. A NaN coordinate fails the comparisons and counts as outside too.
bool strictly_inside(const tiled::WorldBorders& borders, Vec2 p) {
  return p.x > borders.min_x && p.y > borders.min_y && p.x < borders.max_x && p.y < borders.max_y;
}

// The live body behind the entity's handle, if any.
std::optional<physics::BodyHandle> live_body(const ecs::World& world, const physics::PhysicsWorld* bodies,
                                             ecs::Entity entity) {
  if (bodies == nullptr) return std::nullopt;
  const auto* component = world.get<physics::PhysicsComponent>(entity);
  // The component can hold no handle, or one whose body the physics world no longer contains, so
  // both are ruled out before callers touch the body.
  if (component == nullptr || !component->body || !bodies->contains(*component->body)) return std::nullopt;
  return component->body;
}

// "Some(Pig)", or "None" for an entity without a kind.
std::string kind_text(const ecs::World& world, ecs::Entity entity) {
  const auto* type = world.get<entities::EntityTypeComponent>(entity);
  return type ? fmt::format("Some({})", type->kind) : std::string("None");
}

}  // namespace

void CullingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    culled_.clear();
    count_down(world);
    cull(world);
    uncull(world);
  });
}

void CullingSystem::count_down(ecs::World& world) {
  const auto& visible = world.fetch<CullingVisibleEntities>();
  const double delta = world.fetch<core::gameworld::Time>().delta;
  ecs::join(world.entities(), world.write<replication::CullingComponent>())
      .each([&](ecs::Entity entity, replication::CullingComponent& culling) {
        if (visible.contains(entity)) {
          // One visible tick restores the whole timeout, so unseen time never adds up across
          // separate absences.
          culling.remaining = culling.timeout;
          return;
        }
        // Not reset by culling: an entity that stays unseen is culled again
        // every tick, which keeps a pushed frozen body from drifting.
        culling.remaining -= delta;
        // Strictly below zero: with a timeout of 1.0 and ticks of 0.25, the fourth unseen tick
        // leaves 0.0 and the fifth culls. Entities are only collected here, as deleting them or
        // adding markers would alter storages during the join.
        if (culling.remaining < 0.0) culled_.push_back(entity);
      });
}

void CullingSystem::cull(ecs::World& world) {
  const auto& borders = world.fetch<tiled::WorldBorders>();
  auto* bodies = world.try_fetch_mut<physics::PhysicsWorld>();
  for (const ecs::Entity entity : culled_) {
    const auto* transform = world.get<TransformComponent>(entity);
    if (transform == nullptr || !strictly_inside(borders, transform->position.value)) {
      // Logged before the deletion, while the entity's kind can still be read.
      VLOG_INFO(kLogTarget, "[CULLING] {} of type {} got deleted", entity, kind_text(world, entity));
      world.delete_entity(entity);
      continue;
    }
    // A storage insert into a dead entity fails; nothing else to undo then.
    world.insert(entity, CullingMarker{});
    if (auto* input = world.get_mut<character::InputComponent>(entity)) {
      input->move = Vec2{0.0f, 0.0f};
      input->primary_action = false;
    }
    if (const auto body = live_body(world, bodies, entity)) {
      bodies->set_linear_velocity(*body, Vec2{0.0f, 0.0f});
      bodies->set_angular_velocity(*body, 0.0f);
      const auto state = bodies->body(*body);
      // An entity that stays unseen comes through here every tick, so the status is written only
      // when it differs.
      if (state && state->status != physics::BodyStatus::Static) {
        bodies->set_status(*body, physics::BodyStatus::Static);
      }
    }
  }
}

void CullingSystem::uncull(ecs::World& world) {
  const auto& visible = world.fetch<CullingVisibleEntities>();
  auto* bodies = world.try_fetch_mut<physics::PhysicsWorld>();
  // Gathered first because removing a marker changes the very storage the join walks.
  std::vector<ecs::Entity> woken;
  ecs::join(world.entities(), world.read<CullingMarker>()).each([&](ecs::Entity entity, const CullingMarker&) {
    if (visible.contains(entity)) woken.push_back(entity);
  });
  for (const ecs::Entity entity : woken) {
    world.remove<CullingMarker>(entity);
    if (const auto body = live_body(world, bodies, entity)) {
      const auto state = bodies->body(*body);
      if (state && state->status != physics::BodyStatus::Dynamic) {
        bodies->set_status(*body, physics::BodyStatus::Dynamic);
      }
    }
  }
}

}  // namespace velmoran::modules::culling
