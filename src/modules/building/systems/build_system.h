#pragma once
// The end of the build pipeline: answers every request left with flag true,
// reason 6 and its test_pass. A test builds and pays nothing; any other
// request pays its price and has its building made at the next maintenance
// through the entity factory, at the snapped position with the requested
// rotation and attached to the player: as a Scaffold that becomes the
// building when the building has a build time (and the player is not marked
// for fast building), else at once. With `analytics.every_n_build_send`
// n > 0 one building in n on average is reported as "player_build"; n <= 0
// reports none. A building made at once counts as a build in the player's
// statistics and earns its builder build experience (an ExperienceEvent of
// kind Build); one raised as a scaffold counts and earns it when the scaffold
// becomes it.
#include <cstdint>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/accounts/components.h"
#include "modules/building/components.h"
#include "modules/id/components.h"
#include "modules/experience/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/stats/components.h"

namespace velmoran::modules::building {

class BuildSystem {
 public:
  static constexpr std::string_view name = "build_system";
  static constexpr std::string_view timer_name = "BuildSystem";
  using Reads = ecs::Types<BuildingsConfiguration, FastBuildMarkerComponent, id::IdComponent>;
  using Writes = ecs::Types<BuilderComponent, inventory::InventoryComponent, network::NetworkComponent,
                            ecs::EventChannel<accounts::AnalyticsEvent>, ecs::EventChannel<experience::ExperienceEvent>,
                            stats::StatisticsData,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<BuilderComponent>;

  explicit BuildSystem(const Config& config);
  explicit BuildSystem(std::int32_t every_n_send) : every_n_send_(every_n_send) {}

  void run(ecs::World& world);

  std::int32_t every_n_send() const { return every_n_send_; }

 private:
  std::int32_t every_n_send_ = 0;
};

}  // namespace velmoran::modules::building
