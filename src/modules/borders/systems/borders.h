#pragma once
// `borders`: players and vehicles outside the map's playable rectangle take
// a hit every "borders.damage_timeout" seconds. Inside means strictly inside:
// a position on a border line is outside.
//
// For every live entity with a transform, a BorderControllerComponent and
// health:
//   - coming inside: `is_in_borders` turns true (replicated to its player)
//     and `timer` is set to the full timeout;
//   - going outside: `is_in_borders` turns false at once, `timer` unchanged;
//   - staying outside: `timer` counts down; once below 0 it is set back to the
//     full timeout and the entity hits itself with "borders.damage_percent"
//     of its maximum health (world damage, no item, no push).
// So the first hit comes one timeout after leaving, then one each timeout; a
// timeout of 0 or less hits every tick.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/damage_event.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/components.h"

namespace velmoran::modules::borders {

struct BorderSettings {
  double damage_timeout = 0.0;  // "borders.damage_timeout", seconds
  float damage_percent = 0.0f;  // "borders.damage_percent", share of the maximum health
};

// Missing, unreadable and non-finite values keep 0.
BorderSettings read_border_settings(const Config& config);

// Strictly inside the rectangle.
inline bool inside_borders(const tiled::WorldBorders& borders, Vec2 at) {
  return borders.min_x < at.x && at.x < borders.max_x && borders.min_y < at.y && at.y < borders.max_y;
}

class BorderSystem {
 public:
  static constexpr std::string_view name = "borders";
  static constexpr std::string_view timer_name = "BorderSystem";
  using Reads = ecs::Types<core::gameworld::Time, tiled::WorldBorders, TransformComponent, health::HealthComponent>;
  using Writes =
      ecs::Types<environment::BorderControllerComponent, damage::DamageEvents, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<environment::BorderControllerComponent>;

  explicit BorderSystem(const Config& config) : settings_(read_border_settings(config)) {}
  explicit BorderSystem(BorderSettings settings) : settings_(settings) {}

  void run(ecs::World& world);

  const BorderSettings& settings() const { return settings_; }

 private:
  BorderSettings settings_;
};

}  // namespace velmoran::modules::borders
