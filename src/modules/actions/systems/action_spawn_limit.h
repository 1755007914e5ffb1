#pragma once
// `action_spawn_limit_system`: keeps the number of entities made by the
// "spawn" action in check. Whenever more than "actions.spawn_limit" of them
// exist (absent or not a whole number of 0 or more: 0), or always in the
// "trade" game mode, it kills one of them per tick: one drawn uniformly among
// the living marked entities with health has its health set to
// health - 2 * maximum, held at the maximum and at 0 (so it dies even with a
// maximum of 0 or less). No damage event is raised: no filter applies.
// Marked entities without health count but are never chosen.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/actions/components.h"
#include "modules/gamemode/components.h"
#include "modules/health/components.h"

namespace velmoran::modules::actions {

class ActionSpawnLimitSystem {
 public:
  static constexpr std::string_view name = "action_spawn_limit_system";
  static constexpr std::string_view timer_name = "ActionSpawnLimitSystem";
  using Reads = ecs::Types<ActionSpawnMarker, gamemode::GameModeResource>;
  using Writes = ecs::Types<health::HealthComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ActionSpawnMarker>;

  explicit ActionSpawnLimitSystem(const Config& config);
  explicit ActionSpawnLimitSystem(std::uint64_t limit) : limit_(limit) {}

  void run(ecs::World& world);

  std::uint64_t limit() const { return limit_; }

 private:
  std::uint64_t limit_ = 0;
  std::vector<ecs::Entity> candidates_;
};

}  // namespace velmoran::modules::actions
