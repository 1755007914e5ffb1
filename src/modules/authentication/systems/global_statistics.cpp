#include "modules/authentication/systems/global_statistics.h"

#include <string>
#include <utility>

#include "core/gameworld/system_registry.h"
#include "core/gameworld/termination.h"
#include "modules/network/protos/main.msg.h"
#include "utils/log.h"

namespace velmoran::modules::authentication {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::authentication::globalstat";

template <class E>
void register_once(ecs::World& world, ecs::ReaderId& reader) {
  if (!reader.valid()) reader = world.fetch_mut<ecs::EventChannel<E>>().register_reader();
}

const CachedUser* cached_user(const AuthCache& cache, const std::string& user_id) {
  const auto it = cache.users.find(user_id);
  return it == cache.users.end() ? nullptr : &it->second;
}

protos::GlobalStatistics statistics_message(std::string text) {
  protos::GlobalStatistics message;
  message.json = std::move(text);
  return message;
}

}  // namespace

std::optional<stats::UserStatisticsData> stored_totals(const Outcome<std::string>& value) {
  switch (value.state) {
    case OutcomeState::empty: return stats::UserStatisticsData{};
    case OutcomeState::failed: return std::nullopt;
    case OutcomeState::done: break;
  }
  auto record = stats::read_user_statistics(value.value);
  if (!record) return std::nullopt;
  return std::move(record).value();
}

void GlobalStatisticsSystem::setup(ecs::World& world) {
  register_once<AuthorizedEvent>(world, authorized_reader_);
  register_once<network::DisconnectedEvent>(world, disconnected_reader_);
  register_once<AddGlobalStatisticEvent>(world, added_reader_);
  if (auto* steps = world.try_fetch_mut<core::gameworld::TerminationSteps>()) {
    // A stopping server quits every client still online in an earlier step
    // (the connection system's, set up before this one); their totals are
    // saved here, before the store's last writes.
    steps->world_steps.push_back([this](ecs::World& stopping) { save_before_stop(stopping); });
  }
}

void GlobalStatisticsSystem::save_before_stop(ecs::World& world) {
  if (const auto* channel = world.try_fetch<RepositoryChannel>(); channel != nullptr && !backlog_.empty()) {
    backlog_.flush(channel->sender);
  }
  add_disconnects(world);
}

void GlobalStatisticsSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (const auto* channel = world.try_fetch<RepositoryChannel>(); channel != nullptr && !backlog_.empty()) {
      backlog_.flush(channel->sender);
    }
    request_totals(world);
    take_answers(world);
    take_save_answers(world);
    resend_refused_saves(world);
    add_disconnects(world);
    add_deaths(world);
  });
}

void GlobalStatisticsSystem::request_totals(ecs::World& world) {
  const auto logins = world.fetch<ecs::EventChannel<AuthorizedEvent>>().read(authorized_reader_);
  if (logins.empty()) return;
  const auto* channel = world.try_fetch<RepositoryChannel>();
  const auto& cache = world.fetch<AuthCache>();
  const auto& links = world.read<AuthenticationComponent>();
  const auto& ids = world.read<id::IdComponent>();
  for (const AuthorizedEvent& login : logins) {
    VLOG_TRACE(kLogTarget, "Client authorized, and global stats requested...");
    if (!world.is_alive(login.entity)) continue;
    const auto* link = links.get(login.entity);
    const CachedUser* user = link != nullptr ? cached_user(cache, link->user_id) : nullptr;
    if (user == nullptr || channel == nullptr) continue;
    if (const auto* id = ids.get(login.entity)) asked_[login.entity] = id->id;
    (void)backlog_.send(channel->sender, request::GetUserEntity{user->data.id, user->data.session_token,
                                                                std::string(kStatisticsEntityName), login.entity});
  }
}

void GlobalStatisticsSystem::take_answers(ecs::World& world) {
  const auto* answers = world.try_fetch<ResponseQueue>();
  if (answers == nullptr || answers->answers.empty()) return;
  const auto& ids = world.read<id::IdComponent>();
  auto& addressed = world.fetch_mut<network::AddressedMessageQueue>().entries;
  for (const RepositoryResponse& answer : answers->answers) {
    const auto* stored = std::get_if<response::UserEntity>(&answer);
    if (stored == nullptr || stored->name != kStatisticsEntityName) continue;
    std::optional<std::uint64_t> id;
    if (const auto asked = asked_.find(stored->entity); asked != asked_.end()) {
      id = asked->second;
      asked_.erase(asked);
    }
    const bool alive = world.is_alive(stored->entity);
    if (const auto* current = alive ? ids.get(stored->entity) : nullptr) id = current->id;
    if (!id) continue;
    auto totals = stored_totals(stored->value);
    if (!totals) continue;
    std::string text = stats::write_user_statistics(totals_[*id] = std::move(*totals));
    // Addressed by the id, not queued on the entity: a spectator that spawns
    // before the next send pass leaves its queue behind, and the player's
    // entity of then has the same id.
    addressed.push_back(
        network::AddressedMessage{*id, protos::make_message(statistics_message(std::move(text))), kAddressedMessagePasses});
  }
}

void GlobalStatisticsSystem::add_disconnects(ecs::World& world) {
  const auto quits = world.fetch<ecs::EventChannel<network::DisconnectedEvent>>().read(disconnected_reader_);
  if (quits.empty()) return;
  const auto* channel = world.try_fetch<RepositoryChannel>();
  const auto& cache = world.fetch<AuthCache>();
  for (const network::DisconnectedEvent& quit : quits) {
    asked_.erase(quit.entity);
    if (!quit.user_id) continue;
    const auto found = totals_.find(quit.id);
    if (found == totals_.end()) continue;
    if (const CachedUser* user = cached_user(cache, *quit.user_id); user != nullptr && channel != nullptr) {
      stats::add_user_statistics(found->second, quit.statistics);
      VLOG_TRACE(kLogTarget, "Global stats stored, cause client disconnected.");
      save(*user, stats::write_user_statistics(found->second), channel->sender);
    }
    totals_.erase(found);
  }
}

void GlobalStatisticsSystem::add_deaths(ecs::World& world) {
  const auto deaths = world.fetch<ecs::EventChannel<AddGlobalStatisticEvent>>().read(added_reader_);
  if (deaths.empty()) return;
  const auto* channel = world.try_fetch<RepositoryChannel>();
  const auto& cache = world.fetch<AuthCache>();
  auto& addressed = world.fetch_mut<network::AddressedMessageQueue>().entries;
  for (const AddGlobalStatisticEvent& death : deaths) {
    const auto found = totals_.find(death.id);
    // Before the stored totals arrived there is nothing to add to: the life's
    // statistics are not counted anywhere.
    if (found == totals_.end()) continue;
    if (death.life_goes_on) {
      const CachedUser* user = cached_user(cache, death.uid);
      if (user == nullptr || channel == nullptr) continue;
      stats::UserStatisticsData so_far = found->second;
      stats::add_user_statistics(so_far, death.statistics);
      save(*user, stats::write_user_statistics(so_far), channel->sender);
      continue;
    }
    stats::add_user_statistics(found->second, death.statistics);
    // A user no longer cached keeps the sum here; the final quit saves it if
    // the user is cached again by then.
    const CachedUser* user = cached_user(cache, death.uid);
    if (user == nullptr) continue;
    std::string text = stats::write_user_statistics(found->second);
    if (channel != nullptr) save(*user, text, channel->sender);
    addressed.push_back(network::AddressedMessage{death.id, protos::make_message(statistics_message(std::move(text))),
                                                  kAddressedMessagePasses});
  }
}

void GlobalStatisticsSystem::save(const CachedUser& user, std::string text, const RepositorySender& sender) {
  SaveInFlight& latest = saves_[user.data.id];
  latest.session_token = user.data.session_token;
  latest.text = text;
  latest.in_flight += 1;
  latest.retry_at.reset();
  (void)backlog_.send(sender, request::SetUserEntity{user.data.id, user.data.session_token,
                                                     std::string(kStatisticsEntityName), std::move(text),
                                                     ecs::Entity{}});
}

// The store answers a user's saves in the order they were sent. A refusal
// schedules the latest text again; once every save is answered and none was
// refused, nothing is kept.
void GlobalStatisticsSystem::take_save_answers(ecs::World& world) {
  const auto* answers = world.try_fetch<ResponseQueue>();
  if (answers == nullptr || answers->answers.empty() || saves_.empty()) return;
  const double now = world.fetch<core::gameworld::Time>().total;
  for (const RepositoryResponse& answer : answers->answers) {
    const auto* saved = std::get_if<response::UserEntitySaved>(&answer);
    if (saved == nullptr || saved->name != kStatisticsEntityName) continue;
    const auto found = saves_.find(saved->uid);
    if (found == saves_.end()) continue;
    SaveInFlight& latest = found->second;
    if (latest.in_flight > 0) latest.in_flight -= 1;
    if (!saved->saved.is_done()) {
      VLOG_WARN(kLogTarget, "The store refused the statistics of {}: sent again in {} s", saved->uid,
                kRefusedSaveRetry);
      latest.retry_at = now + kRefusedSaveRetry;
    }
    if (latest.in_flight == 0 && !latest.retry_at) saves_.erase(found);
  }
}

void GlobalStatisticsSystem::resend_refused_saves(ecs::World& world) {
  if (saves_.empty()) return;
  const auto* channel = world.try_fetch<RepositoryChannel>();
  if (channel == nullptr) return;
  const double now = world.fetch<core::gameworld::Time>().total;
  for (auto& [uid, latest] : saves_) {
    if (!latest.retry_at || *latest.retry_at > now) continue;
    latest.retry_at.reset();
    latest.in_flight += 1;
    (void)backlog_.send(channel->sender, request::SetUserEntity{uid, latest.session_token,
                                                                std::string(kStatisticsEntityName), latest.text,
                                                                ecs::Entity{}});
  }
}

}  // namespace velmoran::modules::authentication
