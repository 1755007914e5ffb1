#include "modules/environment/systems/recover_system.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "utils/random.h"

namespace velmoran::modules::environment {
namespace {

bool is_dead(const health::HealthComponent& health) { return !(health.health.value > 0.0f); }

}  // namespace

bool recovery_point_allowed(const RecoverySearch& search, Vec2 point) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
  if (search.tilemap != nullptr) {
    const tiled::TileProperties* tile = search.tilemap->tile_properties_at(point.x, point.y);
    if (tile == nullptr || !tile->allow_recover) return false;
  }
  return !network::view_boxes_contain(search.view_boxes, point);
}

std::optional<Vec2> find_recovery_point(const RecoverySearch& search, Vec2 origin, float distance) {
  if (!(distance > 0.0f) || !std::isfinite(distance)) distance = 0.0f;
  for (int attempt = 0; attempt < kRecoveryAttempts; ++attempt) {
    // Uniform over the disc: the square root spreads the radii by area.
    const double radius = double(distance) * std::sqrt(random::uniform_draw());
    const double angle = 2.0 * std::numbers::pi * random::uniform_draw();
    const Vec2 candidate{origin.x + float(radius * std::cos(angle)), origin.y + float(radius * std::sin(angle))};
    if (recovery_point_allowed(search, candidate)) return candidate;
  }
  return std::nullopt;
}

void RecoverSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& time = world.fetch<core::gameworld::Time>();
    note_deaths(world, time.total);
    if (countdown_.tick(time.delta)) recover(world, time.total);
  });
}

// Runs before the death step of the same tick takes the entity out of play,
// so the replication mode and minimap mark seen here are the living ones.
void RecoverSystem::note_deaths(ecs::World& world, double now) {
  const auto& replications = world.read<replication::ReplicationControllerComponent>();
  const auto& minimap_marks = world.read<minimap::StaticMinimapComponent>();
  const auto& dead_marks = world.read<death::DeadComponent>();
  ecs::join(world.entities(), no_health_.update(world), world.read<RecoverComponent>(),
            world.read<health::HealthComponent>())
      .each([&](ecs::Entity e, std::uint32_t, const RecoverComponent&, const health::HealthComponent& health) {
        if (!is_dead(health)) return;
        auto [it, inserted] = notes_.try_emplace(e.index, Note{.entity = e, .died_at = now});
        if (!inserted) {
          if (it->second.entity == e) return;
          it->second = Note{.entity = e, .died_at = now};  // the index was reused
        }
        Note& note = it->second;
        if (const auto* replication = replications.get(e)) {
          // Already handled by the death step (its health fell after this
          // step ran in that tick): its mode is lost, and every recovering
          // kind is seen by all.
          note.replication = dead_marks.contains(e) && replication->mode == replication::ReplicationMode::Noone
                                 ? replication::ReplicationMode::All
                                 : replication->mode;
        }
        note.on_static_minimap = minimap_marks.contains(e);
      });
}

void RecoverSystem::recover(ecs::World& world, double now) {
  std::vector<network::ViewBox> boxes;
  bool boxes_made = false;
  const RecoverySearch search_base{.tilemap = world.try_fetch<tiled::TileMap>()};
  const auto& recovers = world.read<RecoverComponent>();
  const auto& healths = world.read<health::HealthComponent>();
  const auto& transforms = world.read<TransformComponent>();

  for (auto it = notes_.begin(); it != notes_.end();) {
    const Note& note = it->second;
    const ecs::Entity e = note.entity;
    const RecoverComponent* recover = world.is_alive(e) ? recovers.get(e) : nullptr;
    const health::HealthComponent* health = world.is_alive(e) ? healths.get(e) : nullptr;
    // Gone, no longer recovering, or healed before its death was handled.
    if (recover == nullptr || health == nullptr || !is_dead(*health)) {
      it = notes_.erase(it);
      continue;
    }
    if (!(now - note.died_at >= recover->timeout)) {
      ++it;
      continue;
    }
    std::optional<Vec2> place;
    if (const TransformComponent* transform = transforms.get(e)) {
      if (!boxes_made) {
        boxes = network::collect_client_view_boxes(world.read<network::NetworkComponent>(), transforms,
                                                   network::kRecoveryViewMargin);
        boxes_made = true;
      }
      RecoverySearch search = search_base;
      search.view_boxes = boxes;
      place = find_recovery_point(search, transform->position.value, recover->migrate_distance);
      if (!place && !recover->force) {
        ++it;
        continue;
      }
    } else if (!recover->force) {
      // Nowhere to search from: only a forced recovery brings it back.
      ++it;
      continue;
    }
    revive(world, note, place);
    it = notes_.erase(it);
  }
}

void RecoverSystem::revive(ecs::World& world, const Note& note, std::optional<Vec2> place) {
  const ecs::Entity e = note.entity;
  if (place) {
    TransformComponent& transform = *world.get_mut<TransformComponent>(e);
    transform.position.set(*place);
    transform.position_changed = true;
  }
  // The death step switched the body off; it is built again where the
  // entity now stands.
  if (auto* body = world.get_mut<physics::PhysicsComponent>(e)) {
    body->enabled = true;
    body->rebuild = true;
  }
  if (note.replication) {
    if (auto* replication = world.get_mut<replication::ReplicationControllerComponent>(e)) {
      replication->mode = *note.replication;
    }
  }
  if (note.on_static_minimap) world.write<minimap::StaticMinimapComponent>().insert(e, {});
  health::HealthComponent& health = *world.get_mut<health::HealthComponent>(e);
  health.health.set(health.max_health.value);
  world.write<death::DeadComponent>().remove(e);
}

}  // namespace velmoran::modules::environment
