#pragma once
// The part of an account that the backend owns, and the signed wrapper in
// which the backend sends it.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend_client/user_data.h"
#include "utils/expected.h"

namespace velmoran::backend {

struct PrivateUserData {
  UtcTime community_subscription_expire_date = default_user_date();
  bool community_active = false;
  UtcTime premium_expire_date = default_user_date();
  std::vector<std::int32_t> badges;
  std::vector<std::int32_t> unlocked_recipes;
  std::vector<std::int32_t> unlocked_buildings;
  std::vector<std::int32_t> unlocked_skins;
  std::unordered_map<std::int32_t, std::vector<std::int32_t>> unlocked_item_skins;

  bool operator==(const PrivateUserData&) const = default;

  // Every key optional; unknown keys skipped; a repeated key is an error.
  static Expected<PrivateUserData> from_json(std::string_view text);

  // Replaces the four fields the backend owns alone (the dates, the
  // community flag and the badges) and adds its four unlock lists to the
  // record's (sorted, without duplicates); the rest of `record` stays.
  void apply_to(UserData& record) const;
};

// {"data": <PrivateUserData as a JSON string>, "signature": <its signature>}
struct PrivateUserDataWrapper {
  std::string data;
  std::string signature;
};

// The backend's answer body: {"data": {"data": "...", "signature": "..."}}.
Expected<PrivateUserDataWrapper> read_private_user_data_answer(std::string_view body);

}  // namespace velmoran::backend
