#include "modules/authentication/authenticator_user_data.h"

#include <array>
#include <cstddef>
#include <optional>

namespace velmoran::modules::authentication {
namespace {

using backend::JsonValue;
using backend::UtcTime;

constexpr std::size_t kFieldCount = 9;
constexpr std::size_t kRequiredFields = 3;
constexpr std::array<std::string_view, kFieldCount> kKeys = {
    "id",
    "provider",
    "name",
    "community_subscription_expire_date",
    "premium_expire_date",
    "email",
    "provider_access_token",
    "provider_refresh_token",
    "provider_profile",
};

std::optional<std::size_t> field_index(std::string_view key) {
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (kKeys[i] == key) return i;
  }
  return std::nullopt;
}

Expected<UtcTime> read_date_time(const JsonValue& value) {
  auto text = backend::json_string(value);
  if (!text) return fail(text.error());
  auto time = backend::parse_rfc3339(*text);
  if (!time) return fail(time.error());
  return *time;
}

// Reads one field's value into the record; fails naming the field.
Expected<bool> read_field(AuthenticatorUserData& record, std::size_t index, const JsonValue& value) {
  auto fail_field = [&](const std::string& message) {
    return fail("invalid value for field `" + std::string(kKeys[index]) + "`: " + message);
  };
  if (index == 3 || index == 4) {
    auto time = read_date_time(value);
    if (!time) return fail_field(time.error());
    (index == 3 ? record.community_subscription_expire_date : record.premium_expire_date) = *time;
    return true;
  }
  auto text = backend::json_string(value);
  if (!text) return fail_field(text.error());
  std::string* const targets[kFieldCount] = {&record.id,
                                             &record.provider,
                                             &record.name,
                                             nullptr,
                                             nullptr,
                                             &record.email,
                                             &record.provider_access_token,
                                             &record.provider_refresh_token,
                                             &record.provider_profile};
  *targets[index] = std::move(*text);
  return true;
}

Expected<AuthenticatorUserData> read_object(const JsonValue& root) {
  AuthenticatorUserData record;
  std::array<bool, kFieldCount> seen{};
  for (const auto& [key, value] : root.object) {
    const auto index = field_index(key);
    if (!index) continue;
    if (seen[*index]) return fail("duplicate field `" + key + "`");
    seen[*index] = true;
    auto read = read_field(record, *index, value);
    if (!read) return fail(read.error());
  }
  for (std::size_t i = 0; i < kRequiredFields; ++i) {
    if (!seen[i]) return fail("missing field `" + std::string(kKeys[i]) + "`");
  }
  return record;
}

Expected<AuthenticatorUserData> read_array(const JsonValue& root) {
  const std::size_t size = root.array.size();
  if (size < kRequiredFields || size > kFieldCount) {
    return fail("invalid length " + std::to_string(size) + ", expected struct AuthenticatorUserData with 9 elements");
  }
  AuthenticatorUserData record;
  for (std::size_t i = 0; i < size; ++i) {
    auto read = read_field(record, i, root.array[i]);
    if (!read) return fail(read.error());
  }
  return record;
}

}  // namespace

Expected<AuthenticatorUserData> AuthenticatorUserData::from_json_value(const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::object: return read_object(value);
    case JsonValue::Kind::array: return read_array(value);
    default:
      return fail("invalid type: " + std::string(backend::json_kind_name(value)) +
                  ", expected struct AuthenticatorUserData");
  }
}

Expected<AuthenticatorUserData> AuthenticatorUserData::from_json(std::string_view text) {
  auto root = backend::parse_json(text);
  if (!root) return fail(root.error());
  return from_json_value(*root);
}

std::string AuthenticatorUserData::to_json() const {
  const std::string community = backend::format_rfc3339_utc(community_subscription_expire_date);
  const std::string premium = backend::format_rfc3339_utc(premium_expire_date);
  const std::array<const std::string*, kFieldCount> values = {
      &id, &provider, &name, &community, &premium, &email, &provider_access_token, &provider_refresh_token,
      &provider_profile};
  std::string out = "{";
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (i != 0) out += ',';
    backend::append_json_string(out, kKeys[i]);
    out += ':';
    backend::append_json_string(out, *values[i]);
  }
  out += '}';
  return out;
}

}  // namespace velmoran::modules::authentication
