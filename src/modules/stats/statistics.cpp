/*
 * Keeps player statistics in memory and turns them into JSON text and back. A recorded event word
 * is unpacked and added to the player's record, and whole records can be merged; both go through
 * saturating addition. Writing appends the fields to one string in a fixed order. Reading parses
 * the text into a tree, finds the field of each value by its name or its place in an array, and
 * passes it to one shared field reader; the first failure ends the read with its message.
 */
#include <array>
#include <charconv>
#include <limits>
#include <utility>

#include "modules/stats/components.h"
#include "utils/json_tree.h"

namespace velmoran::modules::stats {
namespace {

using json::JsonValue;

// Deep enough for any stored record; an unknown member nested deeper is refused.
constexpr std::size_t kMaxDepth = 64;

// The index of a name is its field position: the switch in read_field and the array form both rely
// on this order, and the size must equal kStatisticsFieldIgnored. Moving a name would load values
// into the wrong field.
constexpr std::array<std::string_view, 8> kFieldNames = {"kill",  "build", "gather",        "death",
                                                         "suicide", "craft", "days_survived", "shop"};

void add_counts(StatisticCounts& target, const StatisticCounts& source) {
  for (const auto& [key, count] : source) {
    // A key new to the target is inserted with 0 here, so merging into an empty map copies the
    // source.
    std::uint32_t& entry = target[key];
    entry = saturating_add(entry, count);
  }
}

void append_number(std::string& out, std::uint32_t value) {
  // The largest value, 4294967295, has ten digits, so the conversion always fits and its error
  // code needs no check.
  char buffer[16];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

void append_counts(std::string& out, const StatisticCounts& counts) {
  out += '{';
  bool first = true;
  // The map has no defined order, so equal records may give different texts; compare records, not
  // their JSON.
  for (const auto& [key, count] : counts) {
    if (!first) out += ',';
    first = false;
    out += '"';
    append_number(out, key);
    out += "\":";
    append_number(out, count);
  }
  out += '}';
}

Expected<std::uint32_t> read_count(const JsonValue& value) {
  if (value.kind == JsonValue::Kind::unsigned_integer) {
    // 4294967296 is refused here, not clamped, unlike sums, which stop at the maximum.
    if (value.unsigned_integer > std::numeric_limits<std::uint32_t>::max()) {
      return fail("count beyond the unsigned 32-bit range");
    }
    return static_cast<std::uint32_t>(value.unsigned_integer);
  }
  if (value.kind == JsonValue::Kind::integer) return fail("negative count");
  return fail("a count must be a whole number");
}

// Digits only: no sign, no blank, no fraction.
Expected<std::uint32_t> read_code(const std::string& name) {
  std::uint32_t code = 0;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(name.data(), end, code);
  // The conversion stops at the first character that is no digit, so "12a" fails on `stop != end`,
  // while "4294967296" fails on the range error. Leading zeros pass: "007" and "7" are the same
  // code.
  if (name.empty() || name.front() < '0' || name.front() > '9' || error != std::errc() || stop != end) {
    return fail("map key \"" + name.substr(0, 16) + "\" is not an unsigned 32-bit decimal number");
  }
  return code;
}

Expected<StatisticCounts> read_counts(const JsonValue& value) {
  if (value.kind != JsonValue::Kind::object) return fail("a map must be an object");
  StatisticCounts counts;
  for (const auto& [name, member] : value.object) {
    auto code = read_code(name);
    if (!code) return fail(code.error());
    auto count = read_count(member);
    if (!count) return fail(count.error());
    counts[*code] = *count;  // a later entry of the same code replaces the earlier one
  }
  return counts;
}

// Sets the field at `position` (as visit_statistics_field numbers them).
Expected<bool> read_field(UserStatisticsData& record, std::uint8_t position, const JsonValue& value) {
  // Both helpers read into a local value first and assign only on success, and they put the
  // field's name before the error, as in "kill: negative count".
  auto into_counts = [&](StatisticCounts& counts) -> Expected<bool> {
    auto read = read_counts(value);
    if (!read) return fail(std::string(kFieldNames[position]) + ": " + read.error());
    counts = std::move(read).value();
    return true;
  };
  auto into_count = [&](std::uint32_t& count) -> Expected<bool> {
    auto read = read_count(value);
    if (!read) return fail(std::string(kFieldNames[position]) + ": " + read.error());
    count = *read;
    return true;
  };
  switch (position) {
    case 0: return into_counts(record.kill);
    case 1: return into_counts(record.build);
    case 2: return into_counts(record.gather);
    case 3: return into_counts(record.death);
    case 4: return into_count(record.suicide);
    case 5: return into_counts(record.craft);
    case 6: return into_count(record.days_survived);
    case 7: return into_counts(record.shop);
    default: return true;
  }
}

}  // namespace

void record_statistic(StatisticsData& data, std::uint64_t id, std::uint64_t event) {
  // Undoes the packing of statistic_event: gathering 3 of code 5 is 2 + (5 << 16) + (3 << 32) =
  // 12885229570, which splits back into kind 2, code 5 and amount 3.
  const auto kind = static_cast<StatisticKind>(event & 0xFFFF);
  const auto sub_key = static_cast<std::uint32_t>((event >> 16) & 0xFFFF);
  const auto amount = static_cast<std::uint32_t>(event >> 32);
  UserStatisticsData& record = find_statistics(data, id);
  auto add = [](std::uint32_t& count, std::uint32_t by) { count = saturating_add(count, by); };
  // Indexing a map creates a missing entry at 0 before the addition. For the kinds that add 1, the
  // amount in the word is ignored.
  switch (kind) {
    case StatisticKind::Kill: add(record.kill[sub_key], 1); break;
    case StatisticKind::Build: add(record.build[sub_key], 1); break;
    case StatisticKind::Gather: add(record.gather[sub_key], amount); break;
    case StatisticKind::Death: add(record.death[sub_key], 1); break;
    case StatisticKind::Suicide: add(record.suicide, 1); break;
    case StatisticKind::Craft: add(record.craft[sub_key], amount); break;
    case StatisticKind::Shop: add(record.shop[sub_key], 1); break;
    case StatisticKind::DaysSurvived: add(record.days_survived, amount); break;
  }
}

// The reference stays valid while other players' records are added, because rehashing an
// unordered_map does not move its elements; erasing this record ends it.
UserStatisticsData& find_statistics(StatisticsData& data, std::uint64_t id) { return data.records[id]; }

void add_user_statistics(UserStatisticsData& target, const UserStatisticsData& source) {
  add_counts(target.kill, source.kill);
  add_counts(target.build, source.build);
  add_counts(target.gather, source.gather);
  add_counts(target.death, source.death);
  target.suicide = saturating_add(target.suicide, source.suicide);
  add_counts(target.craft, source.craft);
  target.days_survived = saturating_add(target.days_survived, source.days_survived);
  add_counts(target.shop, source.shop);
}

std::string write_user_statistics(const UserStatisticsData& record) {
  std::string out;
  // A record with empty maps and zero counts takes exactly 96 bytes; fuller ones grow the string.
  out.reserve(96);
  out += "{\"kill\":";
  append_counts(out, record.kill);
  out += ",\"build\":";
  append_counts(out, record.build);
  out += ",\"gather\":";
  append_counts(out, record.gather);
  out += ",\"death\":";
  append_counts(out, record.death);
  out += ",\"suicide\":";
  append_number(out, record.suicide);
  out += ",\"craft\":";
  append_counts(out, record.craft);
  out += ",\"days_survived\":";
  append_number(out, record.days_survived);
  out += ",\"shop\":";
  append_counts(out, record.shop);
  out += '}';
  return out;
}

// The match is exact, including case, so "Kill" is an ignored name.
std::uint8_t visit_statistics_field(std::string_view name) {
  for (std::uint8_t i = 0; i < kFieldNames.size(); ++i) {
    if (kFieldNames[i] == name) return i;
  }
  return kStatisticsFieldIgnored;
}

Expected<UserStatisticsData> read_user_statistics(std::string_view text) {
  auto tree = json::parse_json_tree(text, kMaxDepth);
  if (!tree) {
    if (tree.error().kind == json::JsonParseError::Kind::too_deep) return fail("JSON nested too deeply");
    return fail("malformed JSON at byte " + std::to_string(tree.error().position));
  }
  const JsonValue& root = *tree;
  UserStatisticsData record;
  if (root.kind == JsonValue::Kind::object) {
    std::array<bool, kFieldNames.size()> seen{};
    for (const auto& [name, value] : root.object) {
      const std::uint8_t position = visit_statistics_field(name);
      // Unknown names are skipped before the duplicate check, both because they have no slot in
      // `seen` and so that they may repeat.
      if (position == kStatisticsFieldIgnored) continue;
      // The exchange marks the field and returns the earlier mark, so a second "kill" finds true
      // and is refused.
      if (std::exchange(seen[position], true)) return fail("duplicate member " + std::string(kFieldNames[position]));
      if (auto read = read_field(record, position, value); !read) return fail(read.error());
    }
    return record;
  }
  if (root.kind == JsonValue::Kind::array) {
    // Checked before the loop so that each index is a valid field position. A shorter array leaves
    // the remaining fields empty: [{"3":2}] sets one kill count and nothing else.
    if (root.array.size() > kFieldNames.size()) return fail("more than eight values");
    for (std::size_t i = 0; i < root.array.size(); ++i) {
      if (auto read = read_field(record, static_cast<std::uint8_t>(i), root.array[i]); !read) return fail(read.error());
    }
    return record;
  }
  return fail("expected an object or an array");
}

}  // namespace velmoran::modules::stats
