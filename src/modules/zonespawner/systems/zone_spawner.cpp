#include "modules/zonespawner/systems/zone_spawner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/argconfig/settings_reader.h"
#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/spawner/placement.h"

namespace velmoran::modules::zonespawner {
namespace {

std::vector<ZoneSpawnerRecord> records_or_none(const Config& config) {
  try {
    auto records = read_zone_spawner_config(config, kRecordsKey);
    return records ? std::move(*records) : std::vector<ZoneSpawnerRecord>{};
  } catch (const settings::SettingsError&) {
    return {};  // the start-up check has stopped the server already
  }
}

// The hour rounded half away from zero, as a whole number; 0 below zero.
std::uint64_t whole_hour(float hour) {
  const float rounded = std::round(hour);
  if (!(rounded > 0.0f)) return 0;
  return static_cast<std::uint64_t>(rounded);
}

}  // namespace

ZoneSpawnerSystem::ZoneSpawnerSystem(const Config& config) : records_(records_or_none(config)) {}

void ZoneSpawnerSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* day = world.try_fetch<environment::DayTime>();
    if (day == nullptr || !day->hour_changed || records_.empty()) return;
    const auto* kinds = ecs::try_read<entities::EntityTypeComponent>(world);
    const auto* transforms = ecs::try_read<TransformComponent>(world);
    const auto* zones = world.try_fetch<tiled::ZoneManager>();
    const auto* physics = world.try_fetch<physics::PhysicsWorld>();
    if (kinds == nullptr || transforms == nullptr || zones == nullptr || physics == nullptr) return;
    const ecs::Entities& entities = world.entities();

    players_.clear();
    counts_.assign(entities::kMaxEntityTypeCode + 1, 0);
    ecs::join(entities, *kinds, ecs::maybe(*transforms))
        .each([&](ecs::Entity, const entities::EntityTypeComponent& kind, const TransformComponent* transform) {
          ++counts_[entities::entity_type_code(kind.kind)];
          if (kind.kind == entities::EntityType::Player && transform != nullptr) {
            players_.push_back(transform->position.value);
          }
        });

    const std::uint64_t hour = whole_hour(day->hour);
    for (const ZoneSpawnerRecord& record : records_) {
      if (record.hour_mod == 0 || hour % record.hour_mod != 0) continue;
      if (record.night_mode && !environment::is_night(*day)) continue;
      const std::uint64_t present = counts_[entities::entity_type_code(record.entity_type)];
      if (present >= record.necessary_count) continue;
      const std::uint64_t missing = record.necessary_count - present;
      const std::uint64_t tries = missing > std::numeric_limits<std::uint64_t>::max() / 2
                                      ? std::numeric_limits<std::uint64_t>::max()
                                      : 2 * missing;
      found_.clear();
      for (std::uint64_t attempt = 0; attempt < tries; ++attempt) {
        const tiled::GeoPoint point = zones->random_point_in_zone(record.zone_type);
        const Vec2 spot{point.x, point.y};
        if (spawner::farthest_player_distance(spot, players_) < record.player_distance) continue;
        if (spawner::square_is_free(*physics, spot, record.radius)) found_.push_back(spot);
      }
      const std::size_t made = static_cast<std::size_t>(std::min<std::uint64_t>(missing, found_.size()));
      for (std::size_t i = 0; i < made; ++i) {
        spawner::queue_spawn_at(world, record.entity_type, {found_[i], std::nullopt}, make_);
      }
    }
  });
}

}  // namespace velmoran::modules::zonespawner
