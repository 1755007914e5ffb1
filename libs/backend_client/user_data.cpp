#include "backend_client/user_data.h"

#include <array>

#include "backend_client/json_value.h"
#include "backend_client/record_fields.h"

namespace velmoran::backend {
namespace {

using detail::append_int32_list;

// Each field's key, whether an object must name it, whether the array form
// must reach it, how its value is read into a record and how it is written.
struct Field {
  std::string_view key;
  bool required;
  bool required_in_array;
  Expected<bool> (*read)(const JsonValue&, UserData&);
  void (*write)(std::string&, const UserData&);
};

// Adapts a decoder and a member into a Field's read function.
template <auto Decode, auto Member>
Expected<bool> read_into(const JsonValue& value, UserData& record) {
  auto decoded = Decode(value);
  if (!decoded) return fail(decoded.error());
  record.*Member = std::move(*decoded);
  return true;
}

void write_text(std::string& out, const std::string& text) { append_json_string(out, text); }
void write_texts(std::string& out, const std::vector<std::string>& list) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    append_json_string(out, list[i]);
  }
  out += ']';
}
void write_bool(std::string& out, bool value) { out += value ? "true" : "false"; }
void write_date(std::string& out, const UtcTime& time) {
  out += '"';
  out += format_rfc3339_utc(time);
  out += '"';
}
void write_quest_map(std::string& out, const std::unordered_map<std::string, std::int32_t>& map) {
  out += '{';
  bool first = true;
  for (const auto& [key, number] : map) {
    if (!first) out += ',';
    first = false;
    append_json_string(out, key);
    out += ':';
    out += std::to_string(number);
  }
  out += '}';
}

Expected<std::optional<std::string>> json_role(const JsonValue& value) {
  if (value.kind == JsonValue::Kind::null) return std::optional<std::string>();
  auto text = json_string(value);
  if (!text) return fail(text.error());
  return std::optional<std::string>(std::move(*text));
}

#define TEXT(member, req, req_arr)                                              \
  Field{#member, req, req_arr, &read_into<json_string, &UserData::member>,      \
        [](std::string& out, const UserData& r) { write_text(out, r.member); }}
#define INT(member, req, req_arr)                                               \
  Field{#member, req, req_arr, &read_into<json_int32, &UserData::member>,       \
        [](std::string& out, const UserData& r) { out += std::to_string(r.member); }}
#define INTS(member, req, req_arr)                                                      \
  Field{#member, req, req_arr, &read_into<detail::json_int32_list, &UserData::member>,  \
        [](std::string& out, const UserData& r) { append_int32_list(out, r.member); }}
#define TEXTS(member)                                                                       \
  Field{#member, false, false, &read_into<detail::json_string_list, &UserData::member>,     \
        [](std::string& out, const UserData& r) { write_texts(out, r.member); }}
#define BOOL(member, req, req_arr)                                              \
  Field{#member, req, req_arr, &read_into<json_bool, &UserData::member>,        \
        [](std::string& out, const UserData& r) { write_bool(out, r.member); }}
#define DATE(member, req, req_arr)                                                    \
  Field{#member, req, req_arr, &read_into<detail::json_date_time, &UserData::member>, \
        [](std::string& out, const UserData& r) { write_date(out, r.member); }}
#define QUESTS(member)                                                                        \
  Field{#member, false, false, &read_into<detail::json_string_int32_map, &UserData::member>,  \
        [](std::string& out, const UserData& r) { write_quest_map(out, r.member); }}

const std::array<Field, 33> kFields = {
    TEXT(id, true, true),
    TEXT(name, true, true),
    TEXTS(youtube_channel_names),
    TEXT(access_token, true, true),
    TEXT(session_token, true, true),
    TEXT(latest_server, true, true),
    TEXT(pincode, false, false),
    TEXT(vid, false, false),
    TEXT(current_server_url, false, false),
    INT(prestige, false, false),
    INT(coins, true, true),
    INT(coins_age, false, false),
    INT(level, false, false),
    INT(experience, false, false),
    INTS(badges, true, true),
    INTS(unlocked_recipes, true, true),
    INTS(unlocked_buildings, true, true),
    INTS(unlocked_skins, true, true),
    Field{"unlocked_item_skins", false, false, &read_into<detail::json_item_skin_map, &UserData::unlocked_item_skins>,
          [](std::string& out, const UserData& r) { detail::append_item_skin_map(out, r.unlocked_item_skins); }},
    TEXT(paystation_token, false, false),
    BOOL(is_paying, true, true),
    Field{"role", false, true, &read_into<json_role, &UserData::role>,
          [](std::string& out, const UserData& r) {
            if (r.role) {
              write_text(out, *r.role);
            } else {
              out += "null";
            }
          }},
    QUESTS(quest_progress),
    QUESTS(quest_status),
    DATE(premium_expire_date, false, false),
    DATE(community_subscription_expire_date, true, true),
    BOOL(community_active, false, false),
    TEXT(latest_nickname, false, false),
    TEXTS(ips),
    TEXTS(device_ids),
    BOOL(is_banned, false, false),
    TEXT(ban_reason, false, false),
    DATE(last_active_at, false, false),
};

#undef TEXT
#undef INT
#undef INTS
#undef TEXTS
#undef BOOL
#undef DATE
#undef QUESTS

// The record with the If-absent values that differ from a default record.
UserData absent_defaults() {
  UserData record;
  record.paystation_token = default_paystation_token();
  return record;
}

Expected<UserData> field_error(std::size_t index, const std::string& message) {
  return fail("invalid value for field `" + std::string(kFields[index].key) + "`: " + message);
}

Expected<UserData> read_object(const JsonValue& root) {
  UserData record = absent_defaults();
  std::array<bool, kFields.size()> seen{};
  for (const auto& [key, value] : root.object) {
    const auto index = user_data_field_index(key);
    if (!index) continue;
    if (seen[*index]) return fail("duplicate field `" + key + "`");
    seen[*index] = true;
    auto read = kFields[*index].read(value, record);
    if (!read) return field_error(*index, read.error());
  }
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (kFields[i].required && !seen[i]) return fail("missing field `" + std::string(kFields[i].key) + "`");
  }
  return record;
}

Expected<UserData> read_array(const JsonValue& root) {
  if (root.array.size() > kFields.size()) {
    return fail("invalid length " + std::to_string(root.array.size()) + ", expected struct UserData with 33 elements");
  }
  UserData record = absent_defaults();
  for (std::size_t i = 0; i < root.array.size(); ++i) {
    auto read = kFields[i].read(root.array[i], record);
    if (!read) return field_error(i, read.error());
  }
  for (std::size_t i = root.array.size(); i < kFields.size(); ++i) {
    if (kFields[i].required_in_array) {
      return fail("invalid length " + std::to_string(i) + ", expected struct UserData with 33 elements");
    }
  }
  return record;
}

}  // namespace

UtcTime default_user_date() { return UtcTime{3661, 0}; }

std::string default_paystation_token() { return "undefined"; }

std::optional<std::size_t> user_data_field_index(std::string_view key) {
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (kFields[i].key == key) return i;
  }
  return std::nullopt;
}

std::string UserData::to_json() const {
  std::string out;
  out.reserve(512);
  out += '{';
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (i) out += ',';
    out += '"';
    out += kFields[i].key;
    out += "\":";
    kFields[i].write(out, *this);
  }
  out += '}';
  return out;
}

Expected<UserData> UserData::from_json(std::string_view text) {
  auto root = parse_json(text);
  if (!root) return fail(root.error());
  switch (root->kind) {
    case JsonValue::Kind::object: return read_object(*root);
    case JsonValue::Kind::array: return read_array(*root);
    default: return fail("invalid type: " + std::string(json_kind_name(*root)) + ", expected struct UserData");
  }
}

bool UserData::is_premium_at(const UtcTime& now) const {
  if (premium_expire_date > now) return true;
  if (level <= 10) return false;
  const UtcDate today = utc_date(now);
  return today.month == 8 && today.day == 17 && is_paying;
}

bool UserData::is_community_subscription_active_at(const UtcTime& now) const {
  return community_subscription_expire_date > now && community_active;
}

}  // namespace velmoran::backend
