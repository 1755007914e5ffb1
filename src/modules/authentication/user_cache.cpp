#include "modules/authentication/user_cache.h"

#include <algorithm>

#include <fmt/format.h>

#include "utils/log.h"
#include "utils/panic.h"

namespace velmoran::modules::authentication {
namespace {

constexpr std::string_view kAuthDataTarget = "velmoran::modules::authentication::auth_data";
constexpr std::string_view kAuthenticationTarget = "velmoran::modules::authentication::authentication";
constexpr double kSessionGraceSeconds = 1.0;

CachedUser& record_of_link(AuthCache& cache, const AuthenticationComponent& link) {
  auto found = cache.users.find(link.user_id);
  if (found == cache.users.end()) panic("User cache is missing");
  return found->second;
}

CachedUser& record_at(UserCache& cache, std::uint32_t index) {
  const AuthenticationComponent* link = cache.links.get_index(index);
  if (!link) panic("User cache is missing");
  return record_of_link(cache.cache, *link);
}

}  // namespace

void auth_cache_insert(AuthCache& cache, backend::UserData data, ecs::Entity entity) {
  std::string key = data.id;
  auto found = cache.users.find(key);
  if (found == cache.users.end()) {
    CachedUser user;
    user.best_level = data.level;
    user.best_experience = data.experience;
    user.data = std::move(data);
    user.entities.push_back(entity);
    cache.users.emplace(std::move(key), std::move(user));
    return;
  }
  CachedUser& user = found->second;
  // The repository may answer a login with a balance older than the one the
  // server already holds from coin changes of the running session.
  if (data.coins_age < user.data.coins_age) {
    data.coins = user.data.coins;
    data.coins_age = user.data.coins_age;
  } else {
    user.coins_changed = true;
  }
  user.data = std::move(data);
  user.entities.push_back(entity);
}

CachedUser* user_cache_get(UserCache& cache, ecs::Entity entity) {
  if (!cache.entities.is_alive(entity)) return nullptr;
  const AuthenticationComponent* link = cache.links.get(entity);
  if (!link) return nullptr;
  return &record_of_link(cache.cache, *link);
}

CachedUser& user_cache_get_dense(UserCache& cache, std::uint32_t index) { return record_at(cache, index); }

CachedUser& user_cache_get_2(UserCache& cache, std::uint32_t index) { return record_at(cache, index); }

CachedUser* user_cache_lookup(AuthCache& cache, std::string_view user_id) {
  auto found = cache.users.find(std::string(user_id));
  return found == cache.users.end() ? nullptr : &found->second;
}

std::span<const ecs::Entity> user_entities_lookup(const AuthCache& cache, std::string_view user_id) {
  auto found = cache.users.find(std::string(user_id));
  if (found == cache.users.end()) return {};
  return {found->second.entities.data(), found->second.entities.size()};
}

std::optional<std::pair<std::string, CachedUser*>> find_cached_user(AuthCache& cache,
                                                                     const std::optional<std::string>& user_id) {
  if (!user_id) return std::nullopt;
  auto found = cache.users.find(*user_id);
  if (found == cache.users.end()) return std::nullopt;
  return std::pair<std::string, CachedUser*>{*user_id, &found->second};
}

CachedUser* detach_user_on_logout(UserCache& cache, ecs::Entity entity) {
  std::optional<AuthenticationComponent> link = cache.links.remove(entity);
  if (!link) return nullptr;
  return unregister_user_entity(cache.cache, link->user_id, entity);
}

void user_cache_replace_entity(UserCache& cache, ecs::Entity old_entity, ecs::Entity new_entity) {
  if (!cache.entities.is_alive(old_entity)) return;
  const AuthenticationComponent* link = cache.links.get(old_entity);
  if (!link) return;
  CachedUser& user = record_of_link(cache.cache, *link);
  auto slot = std::find(user.entities.begin(), user.entities.end(), old_entity);
  if (slot == user.entities.end()) return;
  *slot = new_entity;

  std::optional<AuthenticationComponent> moved = cache.links.remove(old_entity);
  if (!moved) panic("Checked in cache_mut above");
  if (!cache.links.insert(new_entity, std::move(*moved))) {
    VLOG_ERROR(kAuthDataTarget,
               "Error replacing entity in UserCache, can't add component to new Entity: {}",
               fmt::format("the entity {} is not alive", new_entity));
  }
}

CachedUser* unregister_user_entity(AuthCache& cache, std::string_view user_id, ecs::Entity entity) {
  CachedUser* user = user_cache_lookup(cache, user_id);
  if (!user) return nullptr;
  user->entities.erase(std::remove(user->entities.begin(), user->entities.end(), entity), user->entities.end());
  return user;
}

namespace {

std::optional<request::ChangeRank> take_report(CachedUser& user, bool beside_one_in_flight) {
  if ((user.rank_sync_in_flight && !beside_one_in_flight) || !user.best_entity || user.progress_state == 0 ||
      user.prestige_pending) {
    return std::nullopt;
  }
  const auto& prestiged = user.prestiged_entities;
  if (std::find(prestiged.begin(), prestiged.end(), *user.best_entity) != prestiged.end()) {
    // Progress of an entity from before the prestige: the prestige used it up.
    user.best_level = user.data.level;
    user.best_experience = user.data.experience;
    user.best_entity.reset();
    user.progress_state = 0;
    return std::nullopt;
  }
  const bool forced = user.progress_state == 2;
  if (!forced) {
    const bool ahead = user.best_level > user.data.level ||
                       (user.best_level == user.data.level && user.best_experience > user.data.experience);
    if (!ahead) return std::nullopt;
  }
  user.rank_report_state = user.progress_state;
  user.progress_state = 0;
  user.rank_sync_in_flight = true;
  return request::ChangeRank{user.data.id, *user.best_entity, user.best_level, user.best_experience, forced,
                             user.data.prestige};
}

}  // namespace

std::optional<request::ChangeRank> take_rank_report(CachedUser& user) { return take_report(user, false); }

std::optional<request::ChangeRank> take_last_rank_report(CachedUser& user) { return take_report(user, true); }

void finish_timed_out_sessions(AuthCache& cache, const ecs::Entities& alive, double delta,
                               const RepositorySender& sender) {
  RepositoryBacklog backlog;
  finish_timed_out_sessions(cache, alive, delta, backlog, sender);
}

void finish_timed_out_sessions(AuthCache& cache, const ecs::Entities& alive, double delta,
                               RepositoryBacklog& backlog, const RepositorySender& sender) {
  backlog.flush(sender);
  for (auto it = cache.users.begin(); it != cache.users.end();) {
    CachedUser& user = it->second;
    // Only a live entity keeps the session: one that died without leaving
    // the list must not hold the record for ever.
    const bool present =
        std::any_of(user.entities.begin(), user.entities.end(), [&](ecs::Entity e) { return alive.is_alive(e); });
    if (present) {
      user.idle_seconds = 0.0;
    } else if (user.idle_seconds > kSessionGraceSeconds) {
      VLOG_INFO(kAuthenticationTarget, "Finish session for {}", user.data.id);
      // Progress the rank system has not reported yet would end with the
      // record: it goes out first.
      if (auto report = take_last_rank_report(user)) (void)backlog.send(sender, std::move(*report));
      // A refused send (the worker is gone) changes nothing: the session ends here either way.
      (void)backlog.send(sender, request::FinishSession{user.data.id, user.data.session_token});
      it = cache.users.erase(it);
      continue;
    } else {
      user.idle_seconds += delta;
    }
    ++it;
  }
}

}  // namespace velmoran::modules::authentication
