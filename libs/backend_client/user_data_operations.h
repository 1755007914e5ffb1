#pragma once
// The account operations that the repository worker carries out on the local
// store: whole records are read, changed and written back.
#include <cstdint>
#include <string>
#include <string_view>

#include "backend_client/backend_error.h"
#include "backend_client/local_store.h"
#include "backend_client/user_data.h"
#include "utils/expected.h"

namespace velmoran::backend {

inline constexpr std::size_t kAccessTokenLength = 30;
inline constexpr std::string_view kAccessTokenAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The record of a store row's value: Empty unless the bytes are UTF-8 and one
// record text (UserData::from_json).
Expected<UserData, BackendError> parse_stored_record(const std::string& bytes);

// 30 characters drawn uniformly from the alphabet with the system's secure random source.
std::string draw_access_token();
// 30 characters, all from the alphabet.
bool is_access_token(std::string_view text);
// The store key of an access token's row: "token:" + SHA-256 hex of the
// token, so the store never holds a usable key in its key column.
std::string access_token_store_key(std::string_view access_token);

// Finds the account of provider:user_id, or creates it when the store has no
// row for it (a failed read creates nothing); a new record and its token row
// are written in one transaction. `latest_server` becomes `server`; the
// backend's private data is fetched into the returned record.
Expected<UserData, BackendError> get_or_create_user_data(SqliteLocalClient& client, std::string_view provider,
                                                         std::string_view user_id, std::string_view name,
                                                         std::string_view server);
// Finds the account by its access token; a text that is not an access token is refused unread.
Expected<UserData, BackendError> quick_authenticate_user(SqliteLocalClient& client, std::string_view access_token,
                                                         std::string_view server);

Expected<UserData, BackendError> load_user_data(SqliteLocalClient& client, std::string_view user_key);
// Stores the record under its id.
Expected<bool, BackendError> store_user_data(SqliteLocalClient& client, const UserData& record);

// Each unlock lists a number once: one already listed leaves the record as it is.
Expected<bool, BackendError> unlock_recipe(SqliteLocalClient& client, std::string_view user_key, std::int32_t recipe);
Expected<bool, BackendError> unlock_building(SqliteLocalClient& client, std::string_view user_key, std::int32_t building);
Expected<bool, BackendError> unlock_skin(SqliteLocalClient& client, std::string_view user_key, std::int32_t skin);
Expected<bool, BackendError> unlock_item_skin(SqliteLocalClient& client, std::string_view user_key,
                                              std::int32_t item_kind, std::int32_t skin);

struct CoinBalance {
  std::int32_t coins = 0;
  std::int32_t coins_age = 0;
  bool operator==(const CoinBalance&) const = default;
};

// Sets the balance; every change raises coins_age by one.
Expected<CoinBalance, BackendError> set_coins(SqliteLocalClient& client, std::string_view user_key, std::int32_t amount);
// Adds to the balance. Refused with ResponseError{0} when a spending would
// leave it negative or a credit would pass 2,147,483,647.
Expected<CoinBalance, BackendError> add_coins(SqliteLocalClient& client, std::string_view user_key, std::int32_t amount);

// Removes "entity:" + user key + ":" + entity name; an absent row is no failure.
Expected<bool, BackendError> delete_entity_record(SqliteLocalClient& client, std::string_view user_key,
                                                  std::string_view entity_name);

}  // namespace velmoran::backend
