#include "modules/gameevents/systems/game_events.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>

#include "core/gameworld/system_registry.h"
#include "modules/gameevents/event_messages.h"
#include "modules/network/protos/codec.h"
#include "utils/log.h"

namespace velmoran::modules::gameevents {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::gameevents";
constexpr std::string_view kEventsChannel = "game-events";
constexpr double kPassPeriod = 1.0;

void announce_started(network::NetworkBroadcastQueue& broadcasts, const GameEvent& event) {
  broadcasts.push(network::BroadcastToAll{}, protos::make_message(event_started_message(event)));
  VLOG_INFO(kLogTarget, "{} event started.", event.id);
}

void announce_finished(network::NetworkBroadcastQueue& broadcasts, const GameEvent& event) {
  broadcasts.push(network::BroadcastToAll{}, protos::make_message(event_finished_message(event)));
  VLOG_INFO(kLogTarget, "{} event finished.", event.id);
}

// A listed event's factor held within kMinEventFactor to kMaxEventFactor:
// every reader multiplies by it (prices, coins, experience, the drop
// allowance), and a mistyped factor in the backend's list must not stall or
// flood the game. A factor that is no number has no effect (1).
GameEvent with_held_factor(GameEvent event) {
  if (!GameEventKind::has_coef(event.kind.type)) return event;
  const float coef = event.kind.coef;
  const float held = std::isnan(coef) ? 1.0f : std::clamp(coef, kMinEventFactor, kMaxEventFactor);
  if (held == coef) return event;
  VLOG_WARN(kLogTarget, "Game event \"{}\": the {} factor {} is outside {} to {}: {} is used", event.id,
            backend::game_event_kind_name(event.kind.type), coef, kMinEventFactor, kMaxEventFactor, held);
  event.kind.coef = held;
  return event;
}

}  // namespace

EventTime system_event_time() {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

void GameEventSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    bool wanted = !requested_;
    requested_ = true;
    if (auto* pubsub = world.try_fetch_mut<ecs::EventChannel<accounts::PubSubIncomingEvent>>()) {
      if (!pubsub_reader_) pubsub_reader_ = pubsub->register_reader();
      for (const accounts::PubSubIncomingEvent& notice : pubsub->read(*pubsub_reader_)) {
        if (notice.channel == kEventsChannel) wanted = true;
      }
    }
    request_events(world, wanted);

    auto& manager = world.fetch_mut<EventManager>();
    auto& broadcasts = world.fetch_mut<network::NetworkBroadcastQueue>();
    apply_answers(world, manager, broadcasts);

    countdown_ -= world.fetch<core::gameworld::Time>().delta;
    if (countdown_ < 0.0) {
      countdown_ = kPassPeriod;
      start_and_finish(manager, broadcasts);
    }
  });
}

// One request covers every notice of the tick, and one still waiting for
// room in the queue covers the notices that came since.
void GameEventSystem::request_events(const ecs::World& world, bool wanted) {
  const auto* channel = world.try_fetch<authentication::RepositoryChannel>();
  if (channel == nullptr) return;
  backlog_.flush(channel->sender);
  if (!wanted || !backlog_.empty()) return;
  backlog_.send(channel->sender, authentication::request::GetEvents{});
}

void GameEventSystem::apply_answers(const ecs::World& world, EventManager& manager,
                                    network::NetworkBroadcastQueue& broadcasts) {
  const auto* queue = world.try_fetch<authentication::ResponseQueue>();
  if (queue == nullptr) return;
  for (const authentication::RepositoryResponse& answer : queue->answers) {
    const auto* events = std::get_if<authentication::response::Events>(&answer);
    // An error answer leaves the manager as it was.
    if (events == nullptr || !events->events.is_done()) continue;
    const std::vector<GameEvent>& listed = events->events.value;
    std::unordered_set<std::string_view> ids;
    ids.reserve(listed.size());
    for (const GameEvent& event : listed) ids.insert(event.id);

    std::erase_if(manager.pending, [&](const auto& entry) { return !ids.contains(entry.first); });
    for (auto at = manager.active.begin(); at != manager.active.end();) {
      if (ids.contains(at->first)) {
        ++at;
        continue;
      }
      announce_finished(broadcasts, at->second);
      at = manager.active.erase(at);
    }
    for (const GameEvent& listed_event : listed) {
      GameEvent event = with_held_factor(listed_event);
      std::string id = event.id;
      if (manager.active.contains(id)) {
        // Still running: the record is replaced without a new EventStarted.
        manager.active.insert_or_assign(std::move(id), std::move(event));
      } else {
        manager.pending.insert_or_assign(std::move(id), std::move(event));
      }
    }
  }
}

void GameEventSystem::start_and_finish(EventManager& manager, network::NetworkBroadcastQueue& broadcasts) {
  const EventTime now = clock_();
  for (auto at = manager.pending.begin(); at != manager.pending.end();) {
    if (at->second.start_time > now) {
      ++at;
      continue;
    }
    auto node = manager.pending.extract(at++);
    GameEvent& event = node.mapped();
    // Over before it began: never announced, never active.
    if (event.finish_time <= now) continue;
    announce_started(broadcasts, event);
    manager.active.insert_or_assign(std::move(node.key()), std::move(event));
  }
  for (auto at = manager.active.begin(); at != manager.active.end();) {
    if (at->second.finish_time > now) {
      ++at;
      continue;
    }
    announce_finished(broadcasts, at->second);
    at = manager.active.erase(at);
  }
}

}  // namespace velmoran::modules::gameevents
