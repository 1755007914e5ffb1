#pragma once
// The records that arrive as JSON text with rewards and storage chests: the
// reward notification, the coin and item payloads, the quest reward map and
// the stored content of a storage chest. Each is read strictly: a text that
// does not hold the record is refused whole, so it changes nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utils/expected.h"

namespace velmoran::modules::authentication {

// One reward handed over by the repository: its account text (printed only),
// its kind ("coins", "item", "quest") and its payload as JSON text.
struct Reward {
  std::string uid;
  std::string ty;
  std::string data;
  bool operator==(const Reward&) const = default;
};

// "Reward { uid: \"..\", ty: \"..\", data: \"..\" }".
std::string describe_reward(const Reward& reward);

// A notification that the user with this account key has rewards waiting.
struct RewardUserNotify {
  std::string uid;
};
struct CoinReward {
  std::int64_t count = 0;
};
struct ItemReward {
  std::int64_t id = 0;  // the item kind's number
  std::int64_t count = 0;
};

// Each takes an object (its members by name, any order, other members
// skipped, each member once and all required) or an array of the member
// values in order; integers are whole JSON numbers in the signed 64-bit range.
Expected<RewardUserNotify> read_reward_user_notify(std::string_view text);
Expected<CoinReward> read_coin_reward(std::string_view text);
Expected<ItemReward> read_item_reward(std::string_view text);
// An object of names to signed 32-bit integers; a repeated name keeps its last value.
Expected<std::unordered_map<std::string, std::int32_t>> read_quest_reward(std::string_view text);
// The quest reward's object form, names in ascending order.
std::string write_quest_reward(const std::unordered_map<std::string, std::int32_t>& entries);

// The rewards kept for an account that had no live player when they were
// taken: `[{"ty":"item","data":"{...}"},...]`, compact. The reader takes
// exactly that (each entry an object with both texts, other members skipped)
// and gives each reward the account `uid`.
std::string write_kept_rewards(const std::vector<Reward>& rewards);
Expected<std::vector<Reward>> read_kept_rewards(std::string_view text, std::string_view uid);

// One slot of a storage chest as stored.
struct ChestItem {
  std::uint64_t slot = 0;
  std::uint64_t kind = 0;  // the item kind's number
  std::uint64_t count = 0;
  std::int32_t durability = -1;
  std::optional<std::string> owner;   // the stack's owner tag
  std::optional<std::string> source;  // who brought the stack into the game
  std::string identity;
  bool operator==(const ChestItem&) const = default;
};

// The stored content of a storage chest.
struct ChestData {
  std::vector<ChestItem> items;
  bool operator==(const ChestData&) const = default;
};

// `{"items":[[slot,kind,count,durability,owner,source,"identity"],...]}`,
// compact, owner and source null when absent.
std::string write_chest_data(const ChestData& data);
// The object with "items" (other members skipped) or a one-value array; every
// entry an array of exactly seven values of the kinds above.
Expected<ChestData> read_chest_data(std::string_view text);

}  // namespace velmoran::modules::authentication
