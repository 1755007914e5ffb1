#pragma once
// Stored user entities: named texts of one account kept in the local store
// under "entity:" + account key + ":" + name, each value one JSON string.
#include <string>
#include <string_view>
#include <vector>

#include "backend_client/backend_error.h"
#include "backend_client/local_store.h"
#include "modules/authentication/reward_records.h"
#include "utils/expected.h"

namespace velmoran::modules::authentication {

// The store key of an entity; neither part is escaped.
std::string user_entity_key(std::string_view uid, std::string_view name);

// A stored entity value: the text of its one JSON string; Empty for anything
// else (invalid UTF-8, another JSON value, text around the value).
Expected<std::string, backend::BackendError> decode_entity_value(std::string_view stored);

// Writes the text, replacing an earlier one; a store failure is a failure
// (the answer's outcome says Failed).
Expected<bool, backend::BackendError> set_user_entity(backend::SqliteLocalClient& client, std::string_view uid,
                                                      std::string_view name, std::string_view value);
// The stored text; Empty only when there is no such row. A failed read, or a
// stored value that is not exactly one JSON string, is a failure (Failed in
// the answer), so a reader never mistakes a damaged text for none.
Expected<std::string, backend::BackendError> get_user_entity(backend::SqliteLocalClient& client,
                                                             std::string_view uid, std::string_view name);
// Like get, removing the row before the value is decoded; a failed removal is
// Empty and leaves the row stored.
Expected<std::string, backend::BackendError> take_user_entity(backend::SqliteLocalClient& client,
                                                              std::string_view uid, std::string_view name);

// The name of the rewards kept for an account that had no live player when
// they were taken (reward_records.h has their form).
inline constexpr std::string_view kKeptRewardsName = "kept_rewards";

// Adds the rewards to those kept for the account. A kept record that cannot
// be read is a failure and stays as it is.
Expected<bool, backend::BackendError> keep_rewards(backend::SqliteLocalClient& client, std::string_view uid,
                                                   const std::vector<Reward>& rewards);
// Takes (reads and removes) the rewards kept for the account: Empty when none
// are kept or the removal failed (the row then stays); a failure when the
// kept record cannot be read (it stays too).
Expected<std::vector<Reward>, backend::BackendError> take_kept_rewards(backend::SqliteLocalClient& client,
                                                                      std::string_view uid);

}  // namespace velmoran::modules::authentication
