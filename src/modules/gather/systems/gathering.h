#pragma once
// `gathering`: each health loss of the tick that a held item (not a
// projectile, not the bare hand) dealt to a living resource with a
// GatheringComponent gives the attacker items of the resource's kind, in
// proportion to the share of the maximum health the hit took:
//   factor = `base_total` × the largest gathering multiplier of the held
//            item's melee action among the resource's tags (none without a
//            match) × "buffs.gather.bonus_multiplier" under the "gather"
//            buff × "hats.halloweenhat.gathering_multiplier" while wearing
//            the halloween hat;
//   yield  = factor × share + `remainder`, rounded (halves away from zero)
//            to a count of at least 0 and at most the item's stack limit,
//            the rest kept in `remainder` within [-1, 1].
// An attacker with an inventory is given the stack (source text its user
// id; what does not fit is refused) and the gathering statistic, an emission
// event and quest progress (kind 7) are recorded, a count of 0 included.
// Faulty numbers never spoil a resource: a maximum health of 0 or less, or
// any share that is no number, counts as a share of 0, and a yield that is
// no number gives nothing and keeps the old `remainder`.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/accounts/components.h"
#include "modules/authentication/components.h"
#include "modules/buff/components.h"
#include "modules/damage/damage_event.h"
#include "modules/death/components.h"
#include "modules/environment/components.h"
#include "modules/id/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/progression/components.h"
#include "modules/stats/components.h"
#include "modules/tags/tags.h"

namespace velmoran::modules::gather {

struct GatheringSettings {
  float buff_multiplier = 0.0f;  // "buffs.gather.bonus_multiplier"
  float hat_multiplier = 0.0f;   // "hats.halloweenhat.gathering_multiplier"
};

// Each key read as a number narrowed to 32 bits; a missing key or one that is
// no number gives 0 with a warning, as does one that is not finite in 32 bits.
GatheringSettings read_gathering_settings(const Config& config);

// The share of the maximum health a loss from `before` to `after` took:
// (before − max(after, 0)) / max_health, at most 1; 0 when the maximum is 0
// or less or the share is no number.
float health_share(float before, float after, float max_health);

struct GatherYield {
  std::uint64_t count = 0;
  float remainder = 0.0f;
};

// The items a hit yields and the remainder it leaves (see above).
GatherYield gather_yield(float factor, float share, float remainder, std::uint64_t stack_limit);

class GatheringSystem {
 public:
  static constexpr std::string_view name = "gathering";
  static constexpr std::string_view timer_name = "gathering_system";
  using Reads = ecs::Types<damage::HealthLossEvents, tags::Tags, death::DeadComponent, buff::BuffComponent,
                           inventory::InventoryComponent, authentication::AuthenticationComponent, id::IdComponent,
                           progression::StatisticsCollectorComponent>;
  using Writes = ecs::Types<environment::GatheringComponent, stats::StatisticsData,
                            ecs::EventChannel<inventory::InventoryAddEvent>, ecs::EventChannel<accounts::EmissionEvent>,
                            ecs::EventChannel<progression::QuestEvent>, core::gameworld::PerfStatistics>;

  explicit GatheringSystem(const Config& config) : settings_(read_gathering_settings(config)) {}
  GatheringSystem(const GatheringSettings& settings, const inventory::ItemsDatabase& database)
      : settings_(settings), database_(&database) {}

  void run(ecs::World& world);

 private:
  void gather(ecs::World& world, const inventory::ItemsDatabase& database, const damage::HealthLossEvent& loss);

  GatheringSettings settings_;
  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
  std::vector<inventory::ItemType> warned_kinds_;
};

}  // namespace velmoran::modules::gather
