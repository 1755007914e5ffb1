#pragma once
// Bans kept in the local store, one row per user: key "ban:" + user id, the
// value the ban's end in UTC seconds since 1970 as text ("inf": for good).
// Written by the repository worker; read once at world set-up.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend_client/backend_error.h"
#include "backend_client/local_store.h"
#include "utils/expected.h"

namespace velmoran::modules::authentication {

inline constexpr std::string_view kBanKeyPrefix = "ban:";

// Writes (or overwrites) the user's ban; a store failure is Empty.
Expected<bool, backend::BackendError> store_ban(backend::SqliteLocalClient& client, std::string_view uid,
                                                double until_utc);
Expected<bool, backend::BackendError> remove_stored_ban(backend::SqliteLocalClient& client, std::string_view uid);

struct StoredBan {
  std::string uid;
  double until_utc = 0.0;
};

// The bans still running at `now_utc`; the rows of ended bans (and rows that
// do not read) are deleted on the way.
Expected<std::vector<StoredBan>> load_live_bans(backend::SqliteLocalClient& client, double now_utc);

}  // namespace velmoran::modules::authentication
