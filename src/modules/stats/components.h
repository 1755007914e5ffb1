#pragma once
// A player's statistics of the current life: what it killed, built, gathered,
// crafted and bought, how it died and how many days it survived. Gameplay
// systems record one statistic at a time under the player's id; the life's
// record is handed to the lifetime statistics when the player dies or leaves.
#include <cstdint>
#include <string>
#include <unordered_map>

namespace velmoran::modules::stats {

// The statistic kinds as a recorded statistic names them. The numbering
// differs from the field order of the record (days survived comes before
// shop there).
enum class StatisticKind : std::uint16_t {
  Kill = 0,
  Build = 1,
  Gather = 2,
  Death = 3,
  Suicide = 4,
  Craft = 5,
  Shop = 6,
  DaysSurvived = 7,
};

// Counts by kind code (an entity or item kind, chosen by the recording system).
using StatisticCounts = std::unordered_map<std::uint32_t, std::uint32_t>;

// All counts add with 32-bit wrap-around.
struct UserStatisticsData {
  StatisticCounts kill;
  StatisticCounts build;
  StatisticCounts gather;
  StatisticCounts death;
  std::uint32_t suicide = 0;
  StatisticCounts craft;
  std::uint32_t days_survived = 0;
  StatisticCounts shop;
};

// World resource: the current life's record of each player, by the player's id.
struct StatisticsData {
  std::unordered_map<std::uint64_t, UserStatisticsData> records;
};

// One recorded statistic as a 64-bit word: the kind in bits 0-15, the kind
// code it is about in bits 16-31, the amount in bits 32-63.
constexpr std::uint64_t statistic_event(StatisticKind kind, std::uint16_t sub_key = 0, std::uint32_t amount = 0) {
  return static_cast<std::uint64_t>(kind) | (static_cast<std::uint64_t>(sub_key) << 16) |
         (static_cast<std::uint64_t>(amount) << 32);
}

// Adds one statistic to the player's record, creating the record first.
// Kill, build, death and shop count one per event; gather, craft and days
// survived add the amount; suicide counts one. A word with an unknown kind
// changes nothing.
void record_statistic(StatisticsData& data, std::uint64_t id, std::uint64_t event);

// The player's record, created empty when there is none.
UserStatisticsData& find_statistics(StatisticsData& data, std::uint64_t id);

// The record as compact JSON: members kill, build, gather, death, suicide,
// craft, days_survived, shop; each map an object of decimal keys to counts.
std::string serialize_user_statistics(const UserStatisticsData& record);

}  // namespace velmoran::modules::stats
