#pragma once
// The user cache: one record per signed-in user, and the operations that keep
// a player entity's `AuthenticationComponent` and its user's `entities` list
// in step. An entity that carries the component always has a record; a
// lookup that finds the invariant broken stops the program with
// "User cache is missing".
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "backend_client/user_data.h"
#include "core/ecs/entities.h"
#include "core/ecs/entity.h"
#include "core/ecs/storage.h"
#include "core/ecs/world.h"
#include "modules/authentication/components.h"
#include "modules/authentication/repository_queue.h"

namespace velmoran::modules::authentication {

// What the entity-side lookups borrow for one system run: the live
// entities, the user links and the cache itself.
struct UserCache {
  const ecs::Entities& entities;
  ecs::Storage<AuthenticationComponent>& links;
  AuthCache& cache;

  // Borrows the three from a world that holds them.
  static UserCache of(ecs::World& world) {
    return UserCache{world.entities(), world.write<AuthenticationComponent>(), world.fetch_mut<AuthCache>()};
  }
};

// A granted login: a new record for an unknown user, or the fresh account
// merged into the cached one (the newer coin balance wins) with the entity
// added to the user's list.
void auth_cache_insert(AuthCache& cache, backend::UserData data, ecs::Entity entity);

// The record of an entity's user; none when the entity is dead or carries no
// link. Stops the program when the linked user is not cached.
CachedUser* user_cache_get(UserCache& cache, ecs::Entity entity);

// The record of the entity at a storage index already known to carry a link
// (from a join). Stops the program when the linked user is not cached.
CachedUser& user_cache_get_dense(UserCache& cache, std::uint32_t index);
// The same lookup, for the administrator command input.
CachedUser& user_cache_get_2(UserCache& cache, std::uint32_t index);

CachedUser* user_cache_lookup(AuthCache& cache, std::string_view user_id);

// The user's live entities; empty when the user is not cached.
std::span<const ecs::Entity> user_entities_lookup(const AuthCache& cache, std::string_view user_id);

// The given user id with its record; none when no id is given or it is not cached.
std::optional<std::pair<std::string, CachedUser*>> find_cached_user(AuthCache& cache,
                                                                     const std::optional<std::string>& user_id);

// Takes the entity's link off and removes the entity from its user's list.
// The user's record, or none when the entity had no link or the user is no
// longer cached.
CachedUser* detach_user_on_logout(UserCache& cache, ecs::Entity entity);

// Moves the user link from an entity being replaced to its successor. Nothing
// happens when `old_entity` is dead, has no link, or is not in its user's list.
void user_cache_replace_entity(UserCache& cache, ecs::Entity old_entity, ecs::Entity new_entity);

// Removes every occurrence of the entity from the user's list and returns the
// record; none (and no change) when the user is not cached.
CachedUser* unregister_user_entity(AuthCache& cache, std::string_view user_id, ecs::Entity entity);

// The rank report the record calls for, marked as sent (in flight); none when
// there is nothing to report: a report already in flight, no best entity, no
// progress, a prestige under way, or progress (state 1) not above the
// account's rank (which leaves the state as it is).
std::optional<request::ChangeRank> take_rank_report(CachedUser& user);

// The last report of a session that ends, or of a server that stops: as
// take_rank_report, and also while a report is in flight, since the progress
// made after that one was sent would otherwise end with the record (the
// store applies the two in order, and a report that raises nothing is refused).
std::optional<request::ChangeRank> take_last_rank_report(CachedUser& user);

// Once per authentication run: ends the session of every user who has been
// without an entity for more than a second, with one `FinishSession` request
// (after the user's last rank report, take_last_rank_report, when progress
// is left to report); the
// record goes even when the request could not be sent. A full queue keeps the
// requests in `backlog`, sent first on the next run.
void finish_timed_out_sessions(AuthCache& cache, const ecs::Entities& alive, double delta,
                               RepositoryBacklog& backlog, const RepositorySender& sender);
// The same with a backlog of its own (requests a full queue refuses are lost).
void finish_timed_out_sessions(AuthCache& cache, const ecs::Entities& alive, double delta,
                               const RepositorySender& sender);

}  // namespace velmoran::modules::authentication
