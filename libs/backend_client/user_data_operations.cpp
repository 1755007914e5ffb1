#include "backend_client/user_data_operations.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <limits>

namespace velmoran::backend {
namespace {

Unexpected<BackendError> empty() { return Unexpected{BackendError::empty()}; }

bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  while (i < text.size()) {
    const unsigned char lead = byte(i);
    std::size_t extra = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, code = lead & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      code = (code << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Fetches the private data into `record` and answers with it.
Expected<UserData, BackendError> refreshed(SqliteLocalClient& client, UserData record) {
  auto fetched = fetch_private_user_data(local_store_backend(client), record);
  if (!fetched) return Unexpected{fetched.error()};
  return record;
}

std::int32_t next_coins_age(std::int32_t age) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(age) + 1u);
}

template <class Change>
Expected<bool, BackendError> change_record(SqliteLocalClient& client, std::string_view user_key, Change&& change) {
  auto record = load_user_data(client, user_key);
  if (!record) return Unexpected{record.error()};
  if (!change(*record)) return true;  // nothing to change
  return store_user_data(client, *record);
}

bool append_once(std::vector<std::int32_t>& list, std::int32_t number) {
  if (std::find(list.begin(), list.end(), number) != list.end()) return false;
  list.push_back(number);
  return true;
}

}  // namespace

Expected<UserData, BackendError> parse_stored_record(const std::string& bytes) {
  if (!is_utf8(bytes)) return empty();
  auto record = UserData::from_json(bytes);
  if (!record) return empty();
  return std::move(*record);
}

std::string draw_access_token() {
  std::string token;
  token.reserve(kAccessTokenLength);
  while (token.size() < kAccessTokenLength) {
    const std::uint32_t number = randombytes_random();
    if (number > 0xF7FFFFFFu) continue;  // keeps the top six bits below 62
    token += kAccessTokenAlphabet[number >> 26];
  }
  return token;
}

bool is_access_token(std::string_view text) {
  return text.size() == kAccessTokenLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return kAccessTokenAlphabet.find(c) != std::string_view::npos; });
}

std::string access_token_store_key(std::string_view access_token) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(access_token.data(), access_token.size(), digest.data(), &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key = "token:";
  for (unsigned int i = 0; i < length; ++i) {
    key += kHex[digest[i] >> 4];
    key += kHex[digest[i] & 0xF];
  }
  return key;
}

Expected<UserData, BackendError> load_user_data(SqliteLocalClient& client, std::string_view user_key) {
  auto bytes = local_store_get(client, user_key);
  if (!bytes) return empty();
  return parse_stored_record(*bytes);
}

Expected<bool, BackendError> store_user_data(SqliteLocalClient& client, const UserData& record) {
  if (!local_store_set(client, record.id, record.to_json())) return empty();
  return true;
}

Expected<UserData, BackendError> get_or_create_user_data(SqliteLocalClient& client, std::string_view provider,
                                                         std::string_view user_id, std::string_view name,
                                                         std::string_view server) {
  std::string user_key;
  user_key.append(provider).append(":").append(user_id);
  auto bytes = local_store_get(client, user_key);
  if (bytes) {
    auto record = parse_stored_record(*bytes);
    if (!record) return record;
    record->latest_server.assign(server);
    if (!local_store_set(client, user_key, record->to_json())) return empty();
    return refreshed(client, std::move(*record));
  }
  // Only a confirmed absence makes a new account: a failed read must not replace one.
  if (bytes.error().kind != StoreError::Kind::no_row) return empty();

  UserData record = UserData::make_default();
  record.id = user_key;
  record.name.assign(name);
  record.access_token = draw_access_token();
  record.latest_server.assign(server);
  const std::string json = record.to_json();
  const std::string token_key = access_token_store_key(record.access_token);
  const std::array<StoreEntry, 2> rows = {StoreEntry{user_key, json}, StoreEntry{token_key, user_key}};
  if (!local_store_set_all(client, rows)) return empty();
  return refreshed(client, std::move(record));
}

Expected<UserData, BackendError> quick_authenticate_user(SqliteLocalClient& client, std::string_view access_token,
                                                         std::string_view server) {
  if (!is_access_token(access_token)) return empty();
  auto user_key = local_store_get(client, access_token_store_key(access_token));
  if (!user_key || !is_utf8(*user_key)) return empty();
  auto record = load_user_data(client, *user_key);
  if (!record) return record;
  record->latest_server.assign(server);
  (void)store_user_data(client, *record);  // the answer does not depend on this write
  return refreshed(client, std::move(*record));
}

Expected<bool, BackendError> unlock_recipe(SqliteLocalClient& client, std::string_view user_key, std::int32_t recipe) {
  return change_record(client, user_key, [&](UserData& r) { return append_once(r.unlocked_recipes, recipe); });
}

Expected<bool, BackendError> unlock_building(SqliteLocalClient& client, std::string_view user_key,
                                             std::int32_t building) {
  return change_record(client, user_key, [&](UserData& r) { return append_once(r.unlocked_buildings, building); });
}

Expected<bool, BackendError> unlock_skin(SqliteLocalClient& client, std::string_view user_key, std::int32_t skin) {
  return change_record(client, user_key, [&](UserData& r) { return append_once(r.unlocked_skins, skin); });
}

Expected<bool, BackendError> unlock_item_skin(SqliteLocalClient& client, std::string_view user_key,
                                              std::int32_t item_kind, std::int32_t skin) {
  return change_record(client, user_key,
                       [&](UserData& r) { return append_once(r.unlocked_item_skins[item_kind], skin); });
}

Expected<CoinBalance, BackendError> set_coins(SqliteLocalClient& client, std::string_view user_key,
                                              std::int32_t amount) {
  auto record = load_user_data(client, user_key);
  if (!record) return Unexpected{record.error()};
  record->coins = amount;
  record->coins_age = next_coins_age(record->coins_age);
  auto stored = store_user_data(client, *record);
  if (!stored) return Unexpected{stored.error()};
  return CoinBalance{record->coins, record->coins_age};
}

Expected<CoinBalance, BackendError> add_coins(SqliteLocalClient& client, std::string_view user_key,
                                              std::int32_t amount) {
  auto record = load_user_data(client, user_key);
  if (!record) return Unexpected{record.error()};
  const std::int64_t balance = std::int64_t{record->coins} + amount;
  if (amount < 0 && balance < 0) return Unexpected{BackendError::response(0)};
  // A credit past the top of the balance's range is refused rather than wrapped to a negative balance.
  if (balance > std::numeric_limits<std::int32_t>::max()) return Unexpected{BackendError::response(0)};
  record->coins = static_cast<std::int32_t>(balance);
  record->coins_age = next_coins_age(record->coins_age);
  auto stored = store_user_data(client, *record);
  if (!stored) return Unexpected{stored.error()};
  return CoinBalance{record->coins, record->coins_age};
}

Expected<bool, BackendError> delete_entity_record(SqliteLocalClient& client, std::string_view user_key,
                                                  std::string_view entity_name) {
  std::string key = "entity:";
  key.append(user_key).append(":").append(entity_name);
  if (!local_store_delete(client, key)) return empty();
  return true;
}

}  // namespace velmoran::backend
