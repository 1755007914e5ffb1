#pragma once
// Health wardens: an entity that watches the health losses of the entities
// around it and hands over, after a quiet delay, one report of everything
// that was hurt (the invasion alerts read the reports). The watching rules
// (tags, radius, relation) are the warden's; which entities carry one is up
// to their builders.
#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "entities/kinds.h"
#include "modules/tags/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::damage {

using WardenClock = std::chrono::steady_clock;

// What a warden knows of one watched entity since its last report.
struct HealthWardenEntry {
  ecs::Entity entity;
  // Of the latest loss, with the entity's position then.
  WardenClock::time_point time{};
  Vec2 position{};
  // Summed over the losses since the last report.
  float health_lost = 0.0f;
  // As left by the latest loss.
  float health_after = 0.0f;
  float max_health = 0.0f;
  entities::EntityType kind = entities::EntityType::Spectator;
};

struct HealthWardenComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // A watched entity carries all of them; an empty list watches every entity.
  std::vector<tags::Tag> tags;
  // World units; an entity exactly at the radius is watched.
  float radius = 0.0f;
  // Relation flags (core/gameworld/entity_relation.h); a watched entity
  // shares at least one of them with the warden.
  std::uint8_t relation_mask = 0;
  // Seconds from the first loss to the report, and at least between two reports.
  double delay = 0.0;
  // Of the first loss since the last report; none while idle.
  std::optional<WardenClock::time_point> first_loss_time;
  std::optional<WardenClock::time_point> last_report_time;
  std::unordered_map<ecs::Entity, HealthWardenEntry> entries;
};

// One warden's report: the entities hurt since its last one.
struct WardenReport {
  ecs::Entity warden;
  std::unordered_map<ecs::Entity, HealthWardenEntry> entries{};
};

// World resource: the reports made in this tick (the previous tick's are dropped).
struct HealthWardenReport {
  std::vector<WardenReport> reports;
};

}  // namespace velmoran::modules::damage
