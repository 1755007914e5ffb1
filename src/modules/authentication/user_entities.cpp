#include "modules/authentication/user_entities.h"

#include "backend_client/json_value.h"

namespace velmoran::modules::authentication {

using backend::BackendError;

namespace {

// A store that failed to read or write, or a stored value that does not
// decode: a failure, never the "nothing stored" of Empty, so that no caller
// takes it for an absent entity and writes an empty one over the stored text.
BackendError store_failure() { return BackendError::response(500, "local store failure"); }

}  // namespace

Expected<std::string, BackendError> decode_entity_value(std::string_view stored) {
  // parse_json refuses invalid UTF-8 and anything but white space around the value.
  auto value = backend::parse_json(stored);
  if (!value || value->kind != backend::JsonValue::Kind::string) return Unexpected{BackendError::empty()};
  return std::move(value->string);
}

std::string user_entity_key(std::string_view uid, std::string_view name) {
  std::string key = "entity:";
  key.append(uid).append(":").append(name);
  return key;
}

Expected<bool, BackendError> set_user_entity(backend::SqliteLocalClient& client, std::string_view uid,
                                             std::string_view name, std::string_view value) {
  std::string text;
  backend::append_json_string(text, value);
  if (!backend::local_store_set(client, user_entity_key(uid, name), text)) return Unexpected{store_failure()};
  return true;
}

Expected<std::string, BackendError> get_user_entity(backend::SqliteLocalClient& client, std::string_view uid,
                                                    std::string_view name) {
  auto stored = backend::local_store_get(client, user_entity_key(uid, name));
  if (!stored) {
    if (stored.error().kind == backend::StoreError::Kind::no_row) return Unexpected{BackendError::empty()};
    return Unexpected{store_failure()};
  }
  auto text = decode_entity_value(*stored);
  if (!text) return Unexpected{store_failure()};
  return text;
}

Expected<std::string, BackendError> take_user_entity(backend::SqliteLocalClient& client, std::string_view uid,
                                                     std::string_view name) {
  const std::string key = user_entity_key(uid, name);
  auto stored = backend::local_store_get(client, key);
  if (!stored) return Unexpected{BackendError::empty()};
  if (!backend::local_store_delete(client, key)) return Unexpected{BackendError::empty()};
  return decode_entity_value(*stored);
}

Expected<bool, BackendError> keep_rewards(backend::SqliteLocalClient& client, std::string_view uid,
                                          const std::vector<Reward>& rewards) {
  std::vector<Reward> kept;
  auto stored = get_user_entity(client, uid, kKeptRewardsName);
  if (stored) {
    auto earlier = read_kept_rewards(*stored, uid);
    if (!earlier) return Unexpected{store_failure()};
    kept = std::move(*earlier);
  } else if (stored.error().kind != BackendError::Kind::empty) {
    return Unexpected{stored.error()};
  }
  kept.insert(kept.end(), rewards.begin(), rewards.end());
  return set_user_entity(client, uid, kKeptRewardsName, write_kept_rewards(kept));
}

Expected<std::vector<Reward>, BackendError> take_kept_rewards(backend::SqliteLocalClient& client,
                                                             std::string_view uid) {
  auto stored = get_user_entity(client, uid, kKeptRewardsName);
  if (!stored) return Unexpected{stored.error()};
  auto kept = read_kept_rewards(*stored, uid);
  if (!kept) return Unexpected{store_failure()};
  if (!backend::local_store_delete(client, user_entity_key(uid, kKeptRewardsName))) {
    return Unexpected{BackendError::empty()};
  }
  return std::move(*kept);
}

}  // namespace velmoran::modules::authentication
