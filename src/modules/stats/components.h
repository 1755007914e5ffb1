#pragma once
// A player's statistics: what it killed, built, gathered, crafted and bought,
// how it died and how many days it survived. Gameplay systems record one
// statistic at a time under the player's id into the current life's record;
// the global statistics add a life's record to the user's lifetime record,
// which the store keeps as the JSON text written here.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "utils/saturating.h"

#include "utils/expected.h"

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

// Every count stops at 4294967295 instead of wrapping back to a small number:
// a lifetime total only ever grows.
struct UserStatisticsData {
  StatisticCounts kill;
  StatisticCounts build;
  StatisticCounts gather;
  StatisticCounts death;
  std::uint32_t suicide = 0;
  StatisticCounts craft;
  std::uint32_t days_survived = 0;
  StatisticCounts shop;

  bool operator==(const UserStatisticsData&) const = default;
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

using velmoran::saturating_add;

// Adds one statistic to the player's record, creating the record first.
// Kill, build, death and shop count one per event; gather, craft and days
// survived add the amount; suicide counts one. A word with an unknown kind
// changes nothing.
void record_statistic(StatisticsData& data, std::uint64_t id, std::uint64_t event);

// The player's record, created empty when there is none.
UserStatisticsData& find_statistics(StatisticsData& data, std::uint64_t id);

// Adds every count of `source` into `target` (a missing entry counts from 0).
void add_user_statistics(UserStatisticsData& target, const UserStatisticsData& source);

// The record as compact JSON: members kill, build, gather, death, suicide,
// craft, days_survived, shop; each map an object of decimal keys to counts.
std::string write_user_statistics(const UserStatisticsData& record);

// A member name of the text form: its field position in the order written
// (kill 0 ... shop 7), or kStatisticsFieldIgnored for any other name.
inline constexpr std::uint8_t kStatisticsFieldIgnored = 8;
std::uint8_t visit_statistics_field(std::string_view name);

// Reads the text form strictly: an object (every member optional, unknown
// members skipped, a member given twice refused) or an array of the eight
// values in field order (trailing ones may be left out). Map keys are unsigned
// 32-bit decimal numbers written as digits only, counts unsigned 32-bit
// integers; anything else, and anything but whitespace around the value, is
// refused with a text saying why.
Expected<UserStatisticsData> read_user_statistics(std::string_view text);

}  // namespace velmoran::modules::stats
