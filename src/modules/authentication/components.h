#pragma once
// The records of player accounts on the game side: the link from a player
// entity to its user, the user cache, the badges, the repository channel
// and its answers, and the posts of the authentication service.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "async_runtime/channel.h"
#include "backend_client/user_data.h"
#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/authentication/repository.h"
#include "modules/authentication/repository_queue.h"
#include "modules/stats/components.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::authentication::components {

// The user id of an authenticated entity: its only link to the user cache.
struct AuthenticationComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::string user_id;
};

// A badge's number, as clients receive it (0-44; see badges.h for the names).
using BadgeKind = std::uint8_t;

// The badges shown with a player; replicated as `BadgeComponentRepl`.
struct BadgeComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<std::vector<BadgeKind>> badges;
  ReplicatedField<bool> hide_badges;
};

}  // namespace velmoran::modules::authentication::components

namespace velmoran::modules::authentication {

using components::AuthenticationComponent;
using components::BadgeComponent;
using components::BadgeKind;

// What a prestige request changed in the cached record, put back when the
// store refuses the prestige.
struct PrestigeRestore {
  std::int32_t level = 0;
  std::int32_t experience = 0;
  std::int32_t prestige = 0;
  std::int32_t best_level = 0;
  std::int32_t best_experience = 0;
  std::optional<ecs::Entity> best_entity;
  std::uint8_t progress_state = 0;
};

// One signed-in user with at least one player on this server (or one that
// left less than a second ago).
struct CachedUser {
  backend::UserData data;
  // New coin totals not yet reported to the user's entities.
  std::vector<std::pair<ecs::Entity, std::int32_t>> pending_coin_changes;
  // The user's live player entities, one per connection.
  boost::container::small_vector<ecs::Entity, 4> entities;
  double idle_seconds = 0.0;
  std::int32_t best_level = 0;
  std::int32_t best_experience = 0;
  std::optional<ecs::Entity> best_entity;
  // 0 nothing to report, 1 best progress to report, 2 forced report.
  std::uint8_t progress_state = 0;
  bool rank_sync_in_flight = false;
  // The progress_state of the rank report in flight: a report the store
  // failed to write goes out again with it.
  std::uint8_t rank_report_state = 0;
  // The rank report in flight was sent before a prestige: its answer must not
  // move the reset level.
  bool rank_answer_stale = false;
  bool coins_changed = true;
  bool prestige_pending = false;
  // Set while prestige_pending: the record as it was before the request.
  std::optional<PrestigeRestore> prestige_restore;
  // The entities of the user when a prestige was stored: until they are
  // gone, the levels they still hold must not be reported over the reset rank.
  std::vector<ecs::Entity> prestiged_entities;
};

// World resource: the user cache, keyed by user id.
struct AuthCache {
  std::unordered_map<std::string, CachedUser> users;
};

// World resource: the sending end of the repository worker's request queue.
struct RepositoryChannel {
  RepositorySender sender;
};

// World resource: the repository answers that arrived before this tick's
// authentication run; they stay until its next run.
struct ResponseQueue {
  std::vector<RepositoryResponse> answers;
};

// Written when a login is applied to an entity.
struct AuthorizedEvent {
  ecs::Entity entity;
};

// Written when a signed-in player's life ended: its statistics, to be added to
// the user's lifetime statistics. Also written by the save of a player whose
// life goes on (`life_goes_on`): its statistics so far are saved with the
// totals, but not added to them (the end of the life adds them all).
struct AddGlobalStatisticEvent {
  std::string uid;
  ecs::Entity entity;
  stats::UserStatisticsData statistics;
  std::uint64_t id = 0;
  bool life_goes_on = false;
};

// What the authentication service and the operators post to the web server.
namespace post {
struct Repeat {
  std::string request_token;
};
struct Proceed {
  std::string request_token;
  std::string user;  // the authenticator's user record as JSON
};
struct Kick {
  std::string user;  // a user id, or a user record as JSON
};
}  // namespace post

using AuthPostCommand = std::variant<post::Repeat, post::Proceed, post::Kick>;

struct AuthPost {
  AuthPostCommand command;
  std::string secret;
};

// World resource: the receiving end of the web server's post channel; the
// authentication system takes it over at set-up.
struct AuthPostChannel {
  async::Receiver<AuthPost> receiver;
};

}  // namespace velmoran::modules::authentication
