// The event manager and the game event system: what the backend's list does
// to the manager, when events start and finish on the clock, what clients are
// told, and when the repository is asked.
#include "modules/gameevents/systems/game_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ecs/world.h"
#include "modules/gameevents/event_messages.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/main.msg.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::gameevents {
namespace {

using namespace std::chrono_literals;
using authentication::Outcome;
using Type = GameEventKind::Type;

// 2024-12-24T18:00:00Z.
constexpr std::int64_t kChristmasEve = 1'735'063'200;
const EventTime kNow = EventTime(std::chrono::seconds(kChristmasEve));

GameEvent event(std::string id, Type type, EventTime start, EventTime finish, float coef = 0.0f) {
  return GameEvent{id, id + " header", id + " text", start, finish, GameEventKind{type, coef}};
}

// What a broadcast told the clients: "+id" for EventStarted, "-id" for EventFinished.
std::vector<std::string> told(network::NetworkBroadcastQueue& queue) {
  std::vector<std::string> out;
  for (const auto& item : queue.items) {
    const auto* message = std::get_if<protos::AnyMessage>(&item.payload);
    if (message == nullptr) continue;
    if (const auto* started = message->as<protos::EventStarted>()) out.push_back("+" + started->id);
    if (const auto* finished = message->as<protos::EventFinished>()) out.push_back("-" + finished->id);
  }
  queue.items.clear();
  return out;
}

class GameEventSystemTest : public ::testing::Test {
 protected:
  explicit GameEventSystemTest(std::size_t queue_capacity = 16)
      : queue_(std::make_shared<authentication::RepositoryQueue>(queue_capacity)),
        system_([this] { return now_; }) {
    ecs::ensure_access<GameEventSystem>(world_);
    world_.insert_resource(authentication::RepositoryChannel{authentication::RepositorySender(queue_)});
    world_.fetch_mut<ecs::EventChannel<accounts::PubSubIncomingEvent>>();
  }

  void tick(double delta = 0.05) {
    world_.fetch_mut<core::gameworld::Time>().delta = delta;
    system_.run(world_);
    world_.fetch_mut<authentication::ResponseQueue>().answers.clear();
  }
  // One tick that carries the backend's answer.
  void answer(Outcome<std::vector<GameEvent>> events, double delta = 0.05) {
    world_.fetch_mut<authentication::ResponseQueue>().answers.push_back(authentication::response::Events{events});
    tick(delta);
  }
  void list(std::vector<GameEvent> events, double delta = 0.05) {
    answer(Outcome<std::vector<GameEvent>>::done(std::move(events)), delta);
  }
  void notice(std::string channel) {
    world_.fetch_mut<ecs::EventChannel<accounts::PubSubIncomingEvent>>().write({"", std::move(channel)});
  }
  // Requests the worker would have taken since the last call.
  std::size_t requests() {
    std::size_t n = 0;
    while (queue_->size() > 0) {
      const auto request = queue_->pop();
      EXPECT_TRUE(request && std::holds_alternative<authentication::request::GetEvents>(*request));
      ++n;
    }
    return n;
  }
  std::vector<std::string> told() { return gameevents::told(world_.fetch_mut<network::NetworkBroadcastQueue>()); }
  EventManager& manager() { return world_.fetch_mut<EventManager>(); }
  // Ticks of `delta` until `done` holds, at most `limit` seconds of game time.
  double seconds_until(const std::function<bool()>& done, double delta = 0.05, double limit = 5.0) {
    double spent = 0.0;
    while (!done() && spent < limit) {
      tick(delta);
      spent += delta;
      now_ += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(delta));
    }
    return spent;
  }

  std::shared_ptr<authentication::RepositoryQueue> queue_;
  EventTime now_ = kNow;
  ecs::World world_;
  GameEventSystem system_;
};

TEST_F(GameEventSystemTest, FirstTickAsksOnceAndTellsNothing) {
  tick();
  EXPECT_EQ(requests(), 1u);
  EXPECT_TRUE(told().empty());
  EXPECT_TRUE(manager().active.empty());
  EXPECT_TRUE(world_.fetch<core::gameworld::PerfStatistics>().records.contains("GameEventSystem"));
  for (int i = 0; i < 40; ++i) tick();
  EXPECT_EQ(requests(), 0u) << "no polling";
}

// The lifecycle of listed events, one case per row: what the first answer
// lists, what a later answer lists (if any), and what the clients are told.
TEST_F(GameEventSystemTest, ListedEventsStartAndFinishOnTheClock) {
  tick();  // the first pass, with nothing listed
  (void)requests();

  // Listed with its start an hour ago: pending, started at the next pass
  // about a second later, with one EventStarted.
  list({event("a", Type::Halloween, kNow - 1h, kNow + 1h)});
  EXPECT_TRUE(manager().pending.contains("a"));
  EXPECT_FALSE(is_game_event_active(manager(), "Halloween"));
  EXPECT_TRUE(told().empty());
  const double waited = seconds_until([&] { return manager().active.contains("a"); });
  EXPECT_LE(waited, 1.1);
  EXPECT_TRUE(is_game_event_active(manager(), "halloween"));
  EXPECT_EQ(told(), std::vector<std::string>{"+a"});

  // Listed again with a later finish: stays active, no new EventStarted.
  list({event("a", Type::Halloween, kNow - 1h, now_ + 3s)});
  EXPECT_EQ(manager().active.at("a").finish_time, now_ + 3s);
  seconds_until([&] { return false; }, 0.05, 2.0);
  EXPECT_TRUE(told().empty());
  EXPECT_TRUE(manager().active.contains("a"));
  seconds_until([&] { return !manager().active.contains("a"); });
  EXPECT_EQ(told(), std::vector<std::string>{"-a"}) << "finishes at its new time";
  EXPECT_FALSE(is_game_event_active(manager(), "Halloween"));
}

TEST_F(GameEventSystemTest, AnswersReplaceWhatTheyNoLongerList) {
  tick();
  list({event("a", Type::Sale, kNow - 1h, kNow + 1h, 0.5f), event("b", Type::Easter, kNow + 1h, kNow + 2h)});
  seconds_until([&] { return manager().active.contains("a"); });
  EXPECT_EQ(told(), std::vector<std::string>{"+a"});
  ASSERT_TRUE(manager().pending.contains("b"));

  // No longer listed: the active one finishes while the answer is handled,
  // the pending one leaves without a word.
  list({event("c", Type::Christmas, kNow + 1h, kNow + 2h)}, 0.0);
  EXPECT_EQ(told(), std::vector<std::string>{"-a"});
  EXPECT_TRUE(manager().active.empty());
  EXPECT_FALSE(manager().pending.contains("b"));
  EXPECT_TRUE(manager().pending.contains("c"));

  // An error answer changes nothing.
  answer(Outcome<std::vector<GameEvent>>::failed());
  answer(Outcome<std::vector<GameEvent>>::empty());
  EXPECT_TRUE(manager().pending.contains("c"));

  // An empty list empties the manager.
  list({});
  EXPECT_TRUE(manager().pending.empty());
  EXPECT_TRUE(told().empty());
}

// Every reader multiplies by an event's factor: one far out of range (a
// mistyped 1e7 for 1.7) is held within 0 to 100 as the list arrives, warned
// of; a factor that is no number has no effect. The kinds without a factor
// are left as they are.
TEST_F(GameEventSystemTest, FactorsAreHeldWithinZeroToAHundredWarned) {
  velmoran::testing::MemoryLogCapture log;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* id;
    Type type;
    float listed;
    float held;
    bool warned;
  };
  const Case cases[] = {
      {"drop", Type::IncreasedDrop, 1e7f, 100.0f, true},
      {"sale", Type::Sale, -3.0f, 0.0f, true},
      {"coins", Type::IncreasedCoins, nan, 1.0f, true},
      {"exp", Type::IncreasedExpirience, 50.0f, 50.0f, false},
      {"top", Type::IncreasedDrop, 100.0f, 100.0f, false},
      {"inf", Type::Sale, std::numeric_limits<float>::infinity(), 100.0f, true},
      {"halloween", Type::Halloween, 0.0f, 0.0f, false},
  };
  tick();
  std::vector<GameEvent> listed;
  for (const Case& c : cases) listed.push_back(event(c.id, c.type, kNow + 1h, kNow + 2h, c.listed));
  list(listed);
  const std::string text = log.text();
  for (const Case& c : cases) {
    ASSERT_TRUE(manager().pending.contains(c.id)) << c.id;
    EXPECT_EQ(manager().pending.at(c.id).kind.coef, c.held) << c.id;
    EXPECT_EQ(text.find(std::string("Game event \"") + c.id + "\"") != std::string::npos, c.warned) << c.id << text;
  }
}

TEST_F(GameEventSystemTest, EventsOverBeforeTheyStartAreNeverAnnounced) {
  struct Case {
    const char* name;
    EventTime start;
    EventTime finish;
    bool starts;
  };
  const Case cases[] = {
      {"finished an hour ago", kNow - 2h, kNow - 1h, false},
      {"finish before start", kNow - 1h, kNow - 2h, false},
      {"starts exactly now", kNow, kNow + 1h, true},
      {"finishes exactly now", kNow - 1h, kNow, false},
      {"starts and finishes now", kNow, kNow, false},
      {"starts a nanosecond from now", kNow + 1ns, kNow + 1h, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager() = EventManager{};
    told();
    // The first tick's pass handles the answer that the same tick brings.
    GameEventSystem system([&] { return kNow; });
    world_.fetch_mut<core::gameworld::Time>().delta = 0.05;
    world_.fetch_mut<authentication::ResponseQueue>().answers.push_back(authentication::response::Events{
        Outcome<std::vector<GameEvent>>::done({event("e", Type::Casino, c.start, c.finish)})});
    system.run(world_);
    world_.fetch_mut<authentication::ResponseQueue>().answers.clear();
    EXPECT_EQ(manager().active.contains("e"), c.starts);
    EXPECT_EQ(told(), c.starts ? std::vector<std::string>{"+e"} : std::vector<std::string>{});
    EXPECT_EQ(manager().pending.contains("e"), c.start > kNow);
  }
}

TEST_F(GameEventSystemTest, NoticesOnTheEventsChannelAskAgainOncePerTick) {
  tick();
  EXPECT_EQ(requests(), 1u);
  notice("game-events");
  notice("game-events");
  notice("server_state");
  tick();
  EXPECT_EQ(requests(), 1u) << "two notices in one tick, one request";
  for (const char* other : {"game-events ", "Game-events", "game-event", ""}) notice(other);
  tick();
  EXPECT_EQ(requests(), 0u);
}

class FullQueueTest : public GameEventSystemTest {
 protected:
  FullQueueTest() : GameEventSystemTest(1) {}
};

TEST_F(FullQueueTest, ARefusedRequestGoesOutOnTheNextTickAndCoversLaterNotices) {
  ASSERT_EQ(queue_->push(authentication::request::Ping{"busy"}), authentication::SendStatus::sent);
  tick();  // the first request finds the queue full
  notice("game-events");
  tick();  // still full: the waiting request covers the notice
  ASSERT_EQ(queue_->size(), 1u);
  (void)queue_->pop();  // the worker takes the ping
  tick();
  EXPECT_EQ(requests(), 1u);
  tick();
  EXPECT_EQ(requests(), 0u);

  // A closed queue will never take it: dropped, not retried.
  queue_->close(std::chrono::steady_clock::now());
  notice("game-events");
  tick();
  tick();
  EXPECT_EQ(queue_->size(), 0u);
}

TEST(EventManagerTest, AsksByDisplayNameInAnyCase) {
  EventManager manager;
  manager.active["n"] = event("n", Type::DarkNight, kNow, kNow + 1h);
  struct Case {
    const char* name;
    bool active;
  };
  const Case cases[] = {
      {"DarkNight", true},  {"darknight", true},  {"DARKNIGHT", true}, {"DAR\xE2\x84\xAANIGHT", true},  // Kelvin sign
      {"Dark Night", false}, {"darknight ", false}, {"Halloween", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_game_event_active(manager, c.name), c.active) << c.name;
  manager.pending["h"] = event("h", Type::Halloween, kNow, kNow + 1h);
  EXPECT_FALSE(is_game_event_active(manager, "Halloween")) << "pending events do not count";
}

TEST(EventManagerTest, KindTestsFollowReplacedAndRemovedRecords) {
  EventManager manager;
  manager.active["x"] = event("x", Type::Christmas, kNow, kNow + 1h);
  manager.active.emplace("y", event("y", Type::Christmas, kNow, kNow + 1h));
  EXPECT_FALSE(manager.active.emplace("y", event("y", Type::Easter, kNow, kNow + 1h)).second);
  EXPECT_FALSE(is_game_event_active(manager, "Easter"));
  manager.active["x"] = event("x", Type::Easter, kNow, kNow + 1h);
  EXPECT_TRUE(is_game_event_active(manager, "Easter"));
  EXPECT_TRUE(is_game_event_active(manager, "Christmas"));
  manager.active.erase("y");
  EXPECT_FALSE(is_game_event_active(manager, "Christmas"));
  manager.active.clear();
  EXPECT_FALSE(is_game_event_active(manager, "Easter"));
}

TEST(EventManagerTest, FactorsComeFromTheLastEventOfTheirKindInIdOrder) {
  EventManager manager;
  EXPECT_EQ(active_event_coef(manager, Type::Sale, 1.0f), 1.0f);
  manager.active["b"] = event("b", Type::Sale, kNow, kNow + 1h, 0.25f);
  manager.active["a"] = event("a", Type::Sale, kNow, kNow + 1h, 0.75f);
  manager.active["c"] = event("c", Type::IncreasedCoins, kNow, kNow + 1h, 2.0f);
  EXPECT_EQ(active_event_coef(manager, Type::Sale, 1.0f), 0.25f);
  EXPECT_EQ(active_event_coef(manager, Type::IncreasedCoins, 1.0f), 2.0f);
  std::string order;
  for (const auto& [id, e] : manager.active) order += id;
  EXPECT_EQ(order, "abc");
}

TEST(EventMessagesTest, StartedCarriesWholeSecondsTheDisplayNameAndOnlyRealFactors) {
  const GameEvent christmas = event("x", Type::Christmas, kNow + 500ms, kNow + 1h + 999ms, 7.0f);
  const protos::EventStarted started = event_started_message(christmas);
  EXPECT_EQ(started.id, "x");
  EXPECT_EQ(started.header, "x header");
  EXPECT_EQ(started.description, "x text");
  EXPECT_EQ(started.start_time, kChristmasEve);
  EXPECT_EQ(started.finish_time, kChristmasEve + 3600);
  EXPECT_EQ(started.kind, "Christmas");
  EXPECT_EQ(started.coef, 0.0f);
  const protos::EventStarted drop = event_started_message(event("d", Type::IncreasedDrop, kNow, kNow, 2.0f));
  EXPECT_EQ(drop.kind, "IncreasedDrop");
  EXPECT_EQ(drop.coef, 2.0f);
  EXPECT_EQ(event_finished_message(christmas).id, "x");
  // Before 1970 the fraction is dropped towards the past.
  EXPECT_EQ(event_started_message(event("o", Type::Casino, EventTime(-1500ms), kNow)).start_time, -2);
}

}  // namespace
}  // namespace velmoran::modules::gameevents
