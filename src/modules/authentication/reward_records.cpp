#include "modules/authentication/reward_records.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <span>

#include "backend_client/json_value.h"

namespace velmoran::modules::authentication {
namespace {

using backend::JsonValue;

std::string kind_of(const JsonValue& value) { return std::string(backend::json_kind_name(value)); }

Expected<std::int64_t> read_int64(const JsonValue& value) {
  if (value.kind == JsonValue::Kind::integer) return value.integer;
  if (value.kind == JsonValue::Kind::unsigned_integer) {
    if (value.unsigned_integer > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return fail("invalid value: integer " + std::to_string(value.unsigned_integer) + ", expected i64");
    }
    return static_cast<std::int64_t>(value.unsigned_integer);
  }
  return fail("invalid type: " + kind_of(value) + ", expected i64");
}

Expected<std::uint64_t> read_uint64(const JsonValue& value) {
  if (value.kind == JsonValue::Kind::unsigned_integer) return value.unsigned_integer;
  if (value.kind == JsonValue::Kind::integer) {
    return fail("invalid value: integer " + std::to_string(value.integer) + ", expected u64");
  }
  return fail("invalid type: " + kind_of(value) + ", expected u64");
}

Expected<std::optional<std::string>> read_optional_text(const JsonValue& value) {
  if (value.kind == JsonValue::Kind::null) return std::optional<std::string>{};
  if (value.kind == JsonValue::Kind::string) return std::optional<std::string>{value.string};
  return fail("invalid type: " + kind_of(value) + ", expected a string or null");
}

// The members of a record, by name from an object or by position from an
// array; `read(i, value)` takes member i. Every member is required, once.
template <std::size_t N, class Read>
Expected<bool> read_members(const JsonValue& root, const std::array<std::string_view, N>& names,
                            std::string_view record, Read&& read) {
  if (root.kind == JsonValue::Kind::array) {
    if (root.array.size() != N) {
      return fail("invalid length " + std::to_string(root.array.size()) + ", expected struct " + std::string(record) +
                  " with " + std::to_string(N) + (N == 1 ? " element" : " elements"));
    }
    for (std::size_t i = 0; i < N; ++i) {
      auto done = read(i, root.array[i]);
      if (!done) return fail(done.error());
    }
    return true;
  }
  if (root.kind != JsonValue::Kind::object) {
    return fail("invalid type: " + kind_of(root) + ", expected struct " + std::string(record));
  }
  std::array<bool, N> seen{};
  for (const auto& [key, value] : root.object) {
    std::size_t index = N;
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i] == key) index = i;
    }
    if (index == N) continue;
    if (seen[index]) return fail("duplicate field `" + key + "`");
    seen[index] = true;
    auto done = read(index, value);
    if (!done) return fail(done.error());
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (!seen[i]) return fail("missing field `" + std::string(names[i]) + "`");
  }
  return true;
}

Expected<ChestItem> read_chest_item(const JsonValue& value) {
  if (value.kind != JsonValue::Kind::array || value.array.size() != 7) {
    return fail("invalid chest item: expected an array of 7 values, found " + kind_of(value));
  }
  const auto& v = value.array;
  ChestItem item;
  auto slot = read_uint64(v[0]);
  if (!slot) return fail(slot.error());
  auto kind = read_uint64(v[1]);
  if (!kind) return fail(kind.error());
  auto count = read_uint64(v[2]);
  if (!count) return fail(count.error());
  auto durability = backend::json_int32(v[3]);
  if (!durability) return fail(durability.error());
  auto owner = read_optional_text(v[4]);
  if (!owner) return fail(owner.error());
  auto source = read_optional_text(v[5]);
  if (!source) return fail(source.error());
  auto identity = backend::json_string(v[6]);
  if (!identity) return fail(identity.error());
  item.slot = *slot;
  item.kind = *kind;
  item.count = *count;
  item.durability = *durability;
  item.owner = std::move(*owner);
  item.source = std::move(*source);
  item.identity = std::move(*identity);
  return item;
}

void append_optional_text(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    backend::append_json_string(out, *text);
  } else {
    out += "null";
  }
}

}  // namespace

std::string describe_reward(const Reward& reward) {
  std::string out = "Reward { uid: ";
  backend::append_json_string(out, reward.uid);
  out += ", ty: ";
  backend::append_json_string(out, reward.ty);
  out += ", data: ";
  backend::append_json_string(out, reward.data);
  out += " }";
  return out;
}

Expected<RewardUserNotify> read_reward_user_notify(std::string_view text) {
  auto root = backend::parse_json(text);
  if (!root) return fail(root.error());
  RewardUserNotify notify;
  auto read = read_members<1>(*root, {"uid"}, "RewardUserNotify", [&](std::size_t, const JsonValue& v) -> Expected<bool> {
    auto uid = backend::json_string(v);
    if (!uid) return fail(uid.error());
    notify.uid = std::move(*uid);
    return true;
  });
  if (!read) return fail(read.error());
  return notify;
}

Expected<CoinReward> read_coin_reward(std::string_view text) {
  auto root = backend::parse_json(text);
  if (!root) return fail(root.error());
  CoinReward reward;
  auto read = read_members<1>(*root, {"count"}, "CoinReward", [&](std::size_t, const JsonValue& v) -> Expected<bool> {
    auto count = read_int64(v);
    if (!count) return fail(count.error());
    reward.count = *count;
    return true;
  });
  if (!read) return fail(read.error());
  return reward;
}

Expected<ItemReward> read_item_reward(std::string_view text) {
  auto root = backend::parse_json(text);
  if (!root) return fail(root.error());
  ItemReward reward;
  auto read = read_members<2>(*root, {"id", "count"}, "ItemReward",
                              [&](std::size_t i, const JsonValue& v) -> Expected<bool> {
                                auto number = read_int64(v);
                                if (!number) return fail(number.error());
                                (i == 0 ? reward.id : reward.count) = *number;
                                return true;
                              });
  if (!read) return fail(read.error());
  return reward;
}

Expected<std::unordered_map<std::string, std::int32_t>> read_quest_reward(std::string_view text) {
  auto root = backend::parse_json(text);
  if (!root) return fail(root.error());
  if (root->kind != JsonValue::Kind::object) return fail("invalid type: " + kind_of(*root) + ", expected a map");
  std::unordered_map<std::string, std::int32_t> entries;
  for (const auto& [name, value] : root->object) {
    auto count = backend::json_int32(value);
    if (!count) return fail(count.error());
    entries[name] = *count;
  }
  return entries;
}

std::string write_quest_reward(const std::unordered_map<std::string, std::int32_t>& entries) {
  std::vector<std::pair<std::string_view, std::int32_t>> sorted(entries.begin(), entries.end());
  std::sort(sorted.begin(), sorted.end());
  std::string out = "{";
  for (const auto& [name, value] : sorted) {
    if (out.size() > 1) out += ',';
    backend::append_json_string(out, name);
    out += ':';
    out += std::to_string(value);
  }
  out += '}';
  return out;
}

std::string write_kept_rewards(const std::vector<Reward>& rewards) {
  std::string out = "[";
  for (const Reward& reward : rewards) {
    if (out.size() > 1) out += ',';
    out += "{\"ty\":";
    backend::append_json_string(out, reward.ty);
    out += ",\"data\":";
    backend::append_json_string(out, reward.data);
    out += '}';
  }
  out += ']';
  return out;
}

Expected<std::vector<Reward>> read_kept_rewards(std::string_view text, std::string_view uid) {
  auto root = backend::parse_json(text);
  if (!root) return fail(root.error());
  if (root->kind != JsonValue::Kind::array) return fail("invalid type: " + kind_of(*root) + ", expected a sequence");
  std::vector<Reward> rewards;
  rewards.reserve(root->array.size());
  for (const JsonValue& entry : root->array) {
    if (entry.kind != JsonValue::Kind::object) return fail("invalid type: " + kind_of(entry) + ", expected struct Reward");
    Reward reward{std::string(uid), {}, {}};
    auto read = read_members<2>(entry, {"ty", "data"}, "Reward", [&](std::size_t i, const JsonValue& v) -> Expected<bool> {
      auto value = backend::json_string(v);
      if (!value) return fail(value.error());
      (i == 0 ? reward.ty : reward.data) = std::move(*value);
      return true;
    });
    if (!read) return fail(read.error());
    rewards.push_back(std::move(reward));
  }
  return rewards;
}

std::string write_chest_data(const ChestData& data) {
  std::string out = "{\"items\":[";
  bool first = true;
  for (const ChestItem& item : data.items) {
    if (!first) out += ',';
    first = false;
    out += '[';
    out += std::to_string(item.slot);
    out += ',';
    out += std::to_string(item.kind);
    out += ',';
    out += std::to_string(item.count);
    out += ',';
    out += std::to_string(item.durability);
    out += ',';
    append_optional_text(out, item.owner);
    out += ',';
    append_optional_text(out, item.source);
    out += ',';
    backend::append_json_string(out, item.identity);
    out += ']';
  }
  out += "]}";
  return out;
}

Expected<ChestData> read_chest_data(std::string_view text) {
  auto root = backend::parse_json(text);
  if (!root) return fail(root.error());
  ChestData data;
  auto read = read_members<1>(*root, {"items"}, "ChestData", [&](std::size_t, const JsonValue& v) -> Expected<bool> {
    if (v.kind != JsonValue::Kind::array) return fail("invalid type: " + kind_of(v) + ", expected a sequence");
    data.items.reserve(v.array.size());
    for (const JsonValue& entry : v.array) {
      auto item = read_chest_item(entry);
      if (!item) return fail(item.error());
      data.items.push_back(std::move(*item));
    }
    return true;
  });
  if (!read) return fail(read.error());
  return data;
}

}  // namespace velmoran::modules::authentication
