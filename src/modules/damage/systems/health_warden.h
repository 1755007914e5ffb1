#pragma once
// `health_warden`: every health loss of the tick (at least 1 point, between
// unrelated entities) is noted by each warden that watches its target: the
// target carries all of the warden's tags, stands within its radius and
// shares one of its relation flags. A warden's first noted loss starts its
// delay; once the delay has passed since that loss, and since its last
// report, the warden hands over one report of every entity hurt meanwhile
// (summed loss, latest health and position) and goes idle again. The report
// list holds this tick's reports only.
#include <functional>
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/damage/damage_event.h"
#include "modules/damage/relation.h"
#include "modules/damage/warden.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/tags/tags.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::damage {

class HealthWardenSystem {
 public:
  static constexpr std::string_view name = "health_warden";
  static constexpr std::string_view timer_name = "HealthWardenSystem";
  using Reads = ecs::Types<HealthLossEvents, entities::EntityTypeComponent, TransformComponent, tags::Tags,
                           hierarchy::ChildComponent, id::EntityTable, teams::TeamManager>;
  using Writes = ecs::Types<HealthWardenComponent, HealthWardenReport, core::gameworld::PerfStatistics>;

  using Clock = std::function<WardenClock::time_point()>;

  HealthWardenSystem() = default;
  // Reads "now" from `clock` instead of the steady clock.
  explicit HealthWardenSystem(Clock clock) : clock_(std::move(clock)) {}

  void run(ecs::World& world);

 private:
  struct Watcher {
    ecs::Entity entity;
    Vec2 position;
  };

  Clock clock_ = [] { return WardenClock::now(); };
  // The wardens of the run, kept so that their memory is reused.
  std::vector<Watcher> wardens_;
};

}  // namespace velmoran::modules::damage
