#include "modules/authentication/systems/rank.h"

#include <algorithm>
#include <span>
#include <utility>

#include "core/gameworld/system_registry.h"
#include "core/gameworld/termination.h"
#include "modules/authentication/user_cache.h"
#include "modules/network/protos/main.msg.h"
#include "utils/log.h"

namespace velmoran::modules::authentication {
namespace {

void send_rank_updated(ecs::World& world, ecs::Entity entity, std::int32_t experience, std::int32_t next_exp,
                       std::int32_t level) {
  if (!world.is_alive(entity)) return;
  auto* network = world.write<network::NetworkComponent>().get_mut(entity);
  if (network == nullptr) return;
  protos::RankUpdated message;
  message.exp = experience;
  message.next_exp = next_exp;
  message.level = level;
  network::queue_message(*network, std::move(message));
}

}  // namespace

void send_rank_progress(AuthCache& cache, RepositoryBacklog& backlog, const RepositorySender& sender) {
  for (auto& [id, user] : cache.users) {
    // A report that can't be sent (the worker is gone) is dropped; the record
    // keeps its report in flight.
    if (auto report = take_rank_report(user)) (void)backlog.send(sender, std::move(*report));
  }
}

void send_last_rank_progress(AuthCache& cache, RepositoryBacklog& backlog, const RepositorySender& sender) {
  for (auto& [id, user] : cache.users) {
    if (auto report = take_last_rank_report(user)) (void)backlog.send(sender, std::move(*report));
  }
}

RankSystem::RankSystem(const Config& config) : RankSystem(read_rank_settings(config)) {}

RankSystem::RankSystem(RankSettings settings) : settings_(std::move(settings)) {}

std::optional<std::int32_t> RankSystem::next_level_exp(std::int32_t level) const {
  const double value = level;
  auto result = settings_.exp_formula.evaluate(
      [&](std::string_view name, std::span<const double> args) -> std::optional<double> {
        if (name == "level" && args.empty()) return value;
        return std::nullopt;
      });
  if (!result) {
    VLOG_ERROR(kRankLogTarget, "RankSystem::next_level_exp, err: {}", result.error());
    return std::nullopt;
  }
  return formula_result_to_i32(*result);
}

void RankSystem::setup(ecs::World& world) {
  logins_ = world.fetch_mut<ecs::EventChannel<AuthorizedEvent>>().register_reader();
  if (auto* steps = world.try_fetch_mut<core::gameworld::TerminationSteps>()) {
    // A world step: it runs before the store's worker finishes its queue.
    steps->world_steps.push_back([this](ecs::World& stopping) { report_before_stop(stopping); });
  }
}

void RankSystem::report_before_stop(ecs::World& world) {
  const auto* channel = world.try_fetch<RepositoryChannel>();
  if (channel == nullptr) return;
  waiting_.flush(channel->sender);
  send_last_rank_progress(world.fetch_mut<AuthCache>(), waiting_, channel->sender);
}

void RankSystem::apply_logins(ecs::World& world) {
  const auto logins = world.fetch<ecs::EventChannel<AuthorizedEvent>>().read(*logins_);
  if (logins.empty()) return;
  UserCache users = UserCache::of(world);
  auto& checks = world.fetch_mut<ecs::EventChannel<CheckUnlockedRecipesEvent>>();
  for (const AuthorizedEvent& login : logins) {
    const CachedUser* user = user_cache_get(users, login.entity);
    if (user == nullptr) continue;
    const std::int32_t level = user->data.level;
    if (auto next = next_level_exp(level)) {
      send_rank_updated(world, login.entity, user->data.experience, *next, level);
    }
    checks.write(CheckUnlockedRecipesEvent{login.entity, level});
  }
}

void RankSystem::apply_answers(ecs::World& world) {
  auto& cache = world.fetch_mut<AuthCache>();
  if (cache.users.empty()) return;
  const auto& entries = world.fetch<UnlockedRecipesConfiguration>().entries;
  auto& reached = world.fetch_mut<ecs::EventChannel<UnlockedRecipesEvent>>();
  for (const RepositoryResponse& answer : world.fetch<ResponseQueue>().answers) {
    const auto* changed = std::get_if<response::RankChanged>(&answer);
    if (changed == nullptr) continue;
    CachedUser* user = user_cache_lookup(cache, changed->uid);
    if (user == nullptr) continue;
    user->rank_sync_in_flight = false;
    const bool stored = changed->rank.is_done();
    // Empty: the store could not write it (a refusal is Failed): the report
    // goes out again with the next one.
    const bool store_failed = changed->rank.state == OutcomeState::empty;
    const std::uint8_t report_state = std::exchange(user->rank_report_state, 0);

    if (std::exchange(user->rank_answer_stale, false)) {
      // Sent before a prestige: the store applied it before the prestige
      // reset the rank, so only a refused prestige brings it back.
      if (user->prestige_restore) {
        if (stored) {
          user->prestige_restore->level = changed->rank.value.level;
          user->prestige_restore->experience = changed->rank.value.experience;
        } else if (store_failed) {
          user->prestige_restore->progress_state = std::max(user->prestige_restore->progress_state, report_state);
        }
      }
      continue;
    }
    if (!stored) {
      if (store_failed) user->progress_state = std::max(user->progress_state, report_state);
      continue;
    }

    const std::int32_t old_level = user->data.level;
    const std::int32_t new_level = changed->rank.value.level;
    user->data.level = new_level;
    user->data.experience = changed->rank.value.experience;
    // Only the levels that unlock something are announced.
    if (new_level > old_level) {
      for (auto it = entries.upper_bound(old_level); it != entries.end() && it->first <= new_level; ++it) {
        reached.write(UnlockedRecipesEvent{changed->entity, it->first});
      }
    }
    if (auto next = next_level_exp(new_level)) {
      for (const ecs::Entity entity : user->entities) {
        send_rank_updated(world, entity, changed->rank.value.experience, *next, new_level);
      }
    }
  }
}

void RankSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (!logins_) setup(world);
    const auto* channel = world.try_fetch<RepositoryChannel>();
    const RepositorySender sender = channel != nullptr ? channel->sender : RepositorySender{};
    waiting_.flush(sender);
    apply_logins(world);
    apply_answers(world);
    settings_.sync_timer -= world.fetch<core::gameworld::Time>().delta;
    if (settings_.sync_timer < 0.0) {
      settings_.sync_timer = settings_.sync_timeout;
      send_rank_progress(world.fetch_mut<AuthCache>(), waiting_, sender);
    }
  });
}

}  // namespace velmoran::modules::authentication
