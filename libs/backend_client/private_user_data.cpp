#include "backend_client/private_user_data.h"

#include <algorithm>
#include <array>

#include "backend_client/json_value.h"
#include "backend_client/record_fields.h"

namespace velmoran::backend {
namespace {

constexpr std::array<std::string_view, 8> kKeys = {
    "community_subscription_expire_date", "community_active", "premium_expire_date", "badges",
    "unlocked_recipes", "unlocked_buildings", "unlocked_skins", "unlocked_item_skins"};

template <class T>
Expected<bool> assign(Expected<T> decoded, T& into) {
  if (!decoded) return fail(decoded.error());
  into = std::move(*decoded);
  return true;
}

Expected<bool> read_field(std::size_t index, const JsonValue& value, PrivateUserData& out) {
  switch (index) {
    case 0: return assign(detail::json_date_time(value), out.community_subscription_expire_date);
    case 1: return assign(json_bool(value), out.community_active);
    case 2: return assign(detail::json_date_time(value), out.premium_expire_date);
    case 3: return assign(detail::json_int32_list(value), out.badges);
    case 4: return assign(detail::json_int32_list(value), out.unlocked_recipes);
    case 5: return assign(detail::json_int32_list(value), out.unlocked_buildings);
    case 6: return assign(detail::json_int32_list(value), out.unlocked_skins);
    default: return assign(detail::json_item_skin_map(value), out.unlocked_item_skins);
  }
}

// The two text members of a wrapper object; both required, each once.
Expected<PrivateUserDataWrapper> read_wrapper(const JsonValue& value) {
  if (value.kind != JsonValue::Kind::object) return fail("expected the signed data object");
  PrivateUserDataWrapper wrapper;
  bool has_data = false, has_signature = false;
  for (const auto& [key, member] : value.object) {
    bool* seen = key == "data" ? &has_data : key == "signature" ? &has_signature : nullptr;
    if (!seen) continue;
    if (*seen) return fail("duplicate field `" + key + "`");
    *seen = true;
    auto text = json_string(member);
    if (!text) return fail("invalid value for field `" + key + "`: " + text.error());
    (key == "data" ? wrapper.data : wrapper.signature) = std::move(*text);
  }
  if (!has_data) return fail("missing field `data`");
  if (!has_signature) return fail("missing field `signature`");
  return wrapper;
}

// The sorted union of both lists, without duplicates.
std::vector<std::int32_t> united(const std::vector<std::int32_t>& kept, const std::vector<std::int32_t>& fetched) {
  std::vector<std::int32_t> all(kept);
  all.insert(all.end(), fetched.begin(), fetched.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

}  // namespace

Expected<PrivateUserData> PrivateUserData::from_json(std::string_view text) {
  auto root = parse_json(text);
  if (!root) return fail(root.error());
  if (root->kind != JsonValue::Kind::object) return fail("expected struct PrivateUserData");
  PrivateUserData record;
  std::array<bool, kKeys.size()> seen{};
  for (const auto& [key, value] : root->object) {
    std::size_t index = 0;
    while (index < kKeys.size() && kKeys[index] != key) ++index;
    if (index == kKeys.size()) continue;
    if (seen[index]) return fail("duplicate field `" + key + "`");
    seen[index] = true;
    auto read = read_field(index, value, record);
    if (!read) return fail("invalid value for field `" + key + "`: " + read.error());
  }
  return record;
}

void PrivateUserData::apply_to(UserData& record) const {
  record.community_subscription_expire_date = community_subscription_expire_date;
  record.community_active = community_active;
  record.premium_expire_date = premium_expire_date;
  record.badges = badges;
  // An unlock earned in play is stored in the local record only: the
  // backend's lists add to what the account holds and never take it away.
  record.unlocked_recipes = united(record.unlocked_recipes, unlocked_recipes);
  record.unlocked_buildings = united(record.unlocked_buildings, unlocked_buildings);
  record.unlocked_skins = united(record.unlocked_skins, unlocked_skins);
  for (auto& [item, skins] : record.unlocked_item_skins) {
    const auto fetched = unlocked_item_skins.find(item);
    skins = united(skins, fetched != unlocked_item_skins.end() ? fetched->second : std::vector<std::int32_t>{});
  }
  for (const auto& [item, skins] : unlocked_item_skins) {
    if (!record.unlocked_item_skins.contains(item)) record.unlocked_item_skins[item] = united({}, skins);
  }
}

Expected<PrivateUserDataWrapper> read_private_user_data_answer(std::string_view body) {
  auto root = parse_json(body);
  if (!root) return fail(root.error());
  if (root->kind != JsonValue::Kind::object) return fail("expected the answer object");
  const JsonValue* data = nullptr;
  for (const auto& [key, member] : root->object) {
    if (key != "data") continue;
    if (data) return fail("duplicate field `data`");
    data = &member;
  }
  if (!data) return fail("missing field `data`");
  return read_wrapper(*data);
}

}  // namespace velmoran::backend
