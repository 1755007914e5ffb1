#pragma once
// A player's account record as the backend and the local store keep it: one
// JSON text with 33 keys in a fixed order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend_client/utc_time.h"
#include "utils/expected.h"

namespace velmoran::backend {

// 1970-01-01T01:01:01Z, the date-time of a record whose date keys are absent.
UtcTime default_user_date();
// "undefined", the payment token of a text that lacks its key.
std::string default_paystation_token();

struct UserData {
  std::string id;
  std::string name;
  std::vector<std::string> youtube_channel_names;
  std::string access_token;
  std::string session_token;
  std::string latest_server;
  std::string pincode;
  std::string vid;
  std::string current_server_url;
  std::int32_t prestige = 0;
  std::int32_t coins = 0;
  std::int32_t coins_age = 0;
  std::int32_t level = 0;
  std::int32_t experience = 0;
  std::vector<std::int32_t> badges;
  std::vector<std::int32_t> unlocked_recipes;
  std::vector<std::int32_t> unlocked_buildings;
  std::vector<std::int32_t> unlocked_skins;
  std::unordered_map<std::int32_t, std::vector<std::int32_t>> unlocked_item_skins;
  std::string paystation_token;
  bool is_paying = false;
  std::optional<std::string> role;
  std::unordered_map<std::string, std::int32_t> quest_progress;
  std::unordered_map<std::string, std::int32_t> quest_status;
  UtcTime premium_expire_date = default_user_date();
  UtcTime community_subscription_expire_date = default_user_date();
  bool community_active = false;
  std::string latest_nickname;
  std::vector<std::string> ips;
  std::vector<std::string> device_ids;
  bool is_banned = false;
  std::string ban_reason;
  UtcTime last_active_at = default_user_date();

  bool operator==(const UserData&) const = default;

  // The record of a new account: everything empty, zero or false, no role,
  // all three date-times default_user_date().
  static UserData make_default() { return {}; }

  // Compact JSON, every key in field order.
  std::string to_json() const;
  // The object form or the array form (values in field order).
  static Expected<UserData> from_json(std::string_view text);

  // Premium now: an unexpired premium date, or above level 10, paying, on 17 August (UTC).
  bool is_premium() const { return is_premium_at(utc_now()); }
  bool is_premium_at(const UtcTime& now) const;
  // Community subscription switched on and not expired.
  bool is_community_subscription_active() const { return is_community_subscription_active_at(utc_now()); }
  bool is_community_subscription_active_at(const UtcTime& now) const;
};

// Position 0-32 of a record key, or nothing for a key the record does not name.
std::optional<std::size_t> user_data_field_index(std::string_view key);

}  // namespace velmoran::backend
