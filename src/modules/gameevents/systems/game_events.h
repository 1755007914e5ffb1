#pragma once
// Keeps EventManager from the backend's event list: asks the repository for
// the events once at start and again on each "game-events" notice, starts
// each event once its start time has passed and finishes it once its finish
// time has, and tells every client (EventStarted, EventFinished). A listed
// factor outside kMinEventFactor to kMaxEventFactor is held at that end, and
// one that is no number becomes 1, each warned of when the list arrives.
#include <functional>
#include <optional>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/accounts/components.h"
#include "modules/authentication/components.h"
#include "modules/gameevents/components.h"
#include "modules/network/components.h"

namespace velmoran::modules::gameevents {

// The range of an event's factor (the four kinds that carry one).
inline constexpr float kMinEventFactor = 0.0f;
inline constexpr float kMaxEventFactor = 100.0f;

// The UTC wall clock the start/finish pass compares against.
using EventClock = std::function<EventTime()>;
EventTime system_event_time();

class GameEventSystem {
 public:
  static constexpr std::string_view name = "game_events";
  static constexpr std::string_view timer_name = "GameEventSystem";
  using Reads = ecs::Types<core::gameworld::Time, authentication::ResponseQueue, authentication::RepositoryChannel>;
  using Writes = ecs::Types<EventManager, ecs::EventChannel<accounts::PubSubIncomingEvent>,
                            network::NetworkBroadcastQueue, core::gameworld::PerfStatistics>;

  GameEventSystem() = default;
  explicit GameEventSystem(const Config&) {}
  explicit GameEventSystem(EventClock clock) : clock_(std::move(clock)) {}

  void run(ecs::World& world);

 private:
  void request_events(const ecs::World& world, bool wanted);
  void apply_answers(const ecs::World& world, EventManager& manager, network::NetworkBroadcastQueue& broadcasts);
  void start_and_finish(EventManager& manager, network::NetworkBroadcastQueue& broadcasts);

  EventClock clock_ = system_event_time;
  std::optional<ecs::ReaderId> pubsub_reader_;
  double countdown_ = 0.0;
  bool requested_ = false;
  // A request the full repository queue refused waits here for the next run;
  // while one waits, new notices need no request of their own.
  authentication::RepositoryBacklog backlog_;
};

}  // namespace velmoran::modules::gameevents
