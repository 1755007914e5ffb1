#pragma once
// The in-game clock (`daytime`). Each tick the hour grows by `daytime.tick`
// in-game hours per real second; an hour past 24 wraps into [0, 24) and
// counts the whole days it passed. The hour-changed flag is set in a step
// whose whole hour differs from the one the previous step left (a script
// that moved the hour in between is announced by this step), and then every
// client gets the hour (`DayTimeMessage`, one broadcast). A client that asked
// (`PlayerRequestDayTime`) gets one answer per tick however often it asked.
// A new day pays the daily rewards: the players with a score above 0 are
// ranked in the leaderboard's order and the player on each place that
// `daytime.score_rewards` lists gets that place's items ("daytime"), which
// every client hears of (`LeaderboardRewarded`).
//
// Settings: `daytime.tick`, `daytime.max_night_hour` (night starts),
// `daytime.min_night_hour` (night ends). Missing or not finite, or a negative
// tick, counts as 0 with a warning. `daytime.score_rewards` is a list by
// place (the first entry for the best player) of item tables, an item's
// settings name to a count from 1 to 2147483647: [{"coin": 100}, {"coin":
// 50, "log": 20}]. Missing gives no rewards; anything else that does not read
// stops the start-up (see the environment systems' module).
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/environment/components.h"
#include "modules/id/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/item_info.h"
#include "modules/network/components.h"
#include "modules/progression/components.h"
#include "modules/score/components.h"
#include "modules/teams/components.h"
#include "utils/expected.h"

namespace velmoran::modules::environment {

// The record of an item kind, or nothing when the kind has none.
using ItemRecordLookup = std::function<std::optional<inventory::ItemInfo>(inventory::ItemType)>;

// The items of one place, in the order of its table.
struct PlaceReward {
  struct Item {
    inventory::ItemType kind = inventory::kNoItem;
    std::int32_t count = 0;
  };
  std::vector<Item> items;
};

inline constexpr std::string_view kScoreRewardsKey = "daytime.score_rewards";

// Reads `daytime.score_rewards`; an absent key gives an empty list. Fails with
// a text naming the key for a value that is no list, an entry that is no
// table, a name that is no item kind, or a count that is no whole number from
// 1 to 2147483647.
Expected<std::vector<PlaceReward>> read_score_rewards(const Config& config);

// One step of the clock by `hours` (may be 0): the hour advances, an hour
// past 24 wraps into [0, 24) and adds the whole days it passed to `day`
// (never beyond the 32-bit limit). `hour_changed` compares the whole hour
// with `last_hour`, the hour the previous step left. An hour that is not a
// number (set so by a script) restarts at 0.
void advance_day_time(DayTime& day, float last_hour, double hours);

class DayTimeSystem {
 public:
  static constexpr std::string_view name = "daytime";
  static constexpr std::string_view timer_name = "DayTimeSystem";
  using Reads = ecs::Types<score::ScoreComponent, id::IdComponent, teams::NameComponent,
                           progression::SkillTreeComponent, core::gameworld::Time>;
  using Writes = ecs::Types<DayTime, network::NetworkComponent, network::NetworkBroadcastQueue,
                            ecs::EventChannel<inventory::InventoryAddEvent>, core::gameworld::PerfStatistics>;

  // A list that does not read gives no rewards here: the server checks it at
  // start-up and never gets this far with such a setting. An item whose kind
  // has no record in the items database is left out of the payment, warned.
  explicit DayTimeSystem(const Config& config);
  DayTimeSystem(const Config& config, const ItemRecordLookup& records);

  // Puts the clock into the world: 0 h of day 0, with the tick and night bounds.
  void setup(ecs::World& world);
  void run(ecs::World& world);

  double tick() const { return tick_; }
  float night_start() const { return night_start_; }
  float night_end() const { return night_end_; }
  const std::vector<PlaceReward>& rewards() const { return rewards_; }

 private:
  void answer_requests(ecs::World& world, float hour);
  void pay_rewards(ecs::World& world);

  double tick_ = 0.0;
  float night_start_ = 0.0f;
  float night_end_ = 0.0f;
  std::vector<PlaceReward> rewards_;
  ItemRecordLookup records_;
  // The hour the previous step left.
  float last_hour_ = 0.0f;
};

}  // namespace velmoran::modules::environment
