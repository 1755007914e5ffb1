// Game events and the game mode on the whole server: a repository that lists
// events (the local store lists none) starts and finishes them for every
// client on the clock, a client joining during one is told of it before the
// game mode, a paying player signing in during Premium gets the event's
// finish, and -g chooses what clients and the server list are told.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection_flow.h"
#include "modules/announcement/systems/announcement_system.h"
#include "modules/gameevents/components.h"
#include "modules/gameevents/systems/game_events.h"
#include "modules/network/protos/auth.msg.h"
#include "support/memory_log_capture.h"

namespace velmoran::server {
namespace {

namespace auth = modules::authentication;
using modules::gameevents::EventManager;
using modules::gameevents::EventTime;
using modules::gameevents::GameEvent;
using modules::gameevents::GameEventKind;
using Type = GameEventKind::Type;
using namespace std::chrono_literals;

EventTime wall_now() { return modules::gameevents::system_event_time(); }

const EventTime kPremiumFinish = EventTime(std::chrono::seconds(4'102'444'800)) + 250ms;  // 2100-01-01

class GameEventsFlow : public ConnectionFlow {
 protected:
  auth::RepositoryHandler repository_handler() override {
    const EventTime now = wall_now();
    soon_start_ = now + 2s;
    soon_finish_ = now + 4s;
    std::vector<GameEvent> events = {
        {"halloween", "Halloween", "Pumpkins", now - 1h, now + 1h, GameEventKind{Type::Halloween, 0.0f}},
        {"premium", "Premium", "For all", now - 1h, kPremiumFinish, GameEventKind{Type::Premium, 0.0f}},
        {"soon", "Sale", "Half price", soon_start_, soon_finish_, GameEventKind{Type::Sale, 0.5f}},
    };
    return [events](backend::SqliteLocalClient& client, const auth::RepositoryRequest& request,
                    bool may_retry) -> auth::RepositoryResult {
      if (std::holds_alternative<auth::request::GetEvents>(request)) {
        return auth::RepositoryResponse(auth::response::Events{auth::Outcome<std::vector<GameEvent>>::done(events)});
      }
      if (const auto* quick = std::get_if<auth::request::QuickAuthenticate>(&request)) {
        backend::UserData payer;
        payer.id = "payer";
        payer.is_paying = true;
        payer.premium_expire_date = backend::UtcTime{1'600'000'000, 0};
        return auth::RepositoryResponse(
            auth::response::Authenticated{quick->uid, auth::Outcome<backend::UserData>::done(payer), quick->entity});
      }
      return auth::handle_repository_request(client, request, may_retry);
    };
  }

  bool active(const std::string& id) {
    std::lock_guard lock(game_->world->lock);
    return game_->world->world.fetch<EventManager>().active.contains(id);
  }

  // The messages the client receives over the next frames, until `found`
  // holds for one of them; nothing when none came within `limit` (a read
  // that times out ends the client's stream, so the limit is generous).
  template <class F>
  std::optional<AnyMessage> read_until(GameClient& client, F&& found, std::chrono::milliseconds limit = 2000ms) {
    for (;;) {
      const auto frame = client.try_read_frame(limit);
      if (!frame) return std::nullopt;
      for (AnyMessage& m : without_replication(*frame)) {
        if (found(m)) return std::move(m);
      }
    }
  }

  EventTime soon_start_{};
  EventTime soon_finish_{};
};

TEST_F(GameEventsFlow, AClientJoiningDuringHalloweenIsToldBeforeTheGameMode) {
  ASSERT_TRUE(tick_until([&](ecs::World& w) { return w.fetch<EventManager>().active.contains("halloween"); }));
  EXPECT_FALSE(active("soon")) << "not before its start";
  auto client = connect();
  ASSERT_TRUE(tick_until([&](ecs::World& w) { return !connected(w).empty(); }));
  std::vector<MessageType> types;
  std::vector<protos::EventStarted> started;
  while (types.empty() || types.back() != MessageType::MapDataPatch) {
    const AnyMessage m = decode(next_frame(*client));
    types.push_back(m.type);
    if (const auto* e = m.as<protos::EventStarted>()) started.push_back(*e);
  }
  ASSERT_GE(types.size(), 12u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(types[i], MessageType::ConfigurationFile);
  EXPECT_EQ(types[9], MessageType::EventStarted);
  EXPECT_EQ(types[10], MessageType::EventStarted);
  EXPECT_EQ(types[11], MessageType::ServerGameMode);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].id, "halloween");
  EXPECT_EQ(started[0].kind, "Halloween");
  EXPECT_EQ(started[0].coef, 0.0f);
  EXPECT_EQ(started[1].id, "premium");
  EXPECT_EQ(started[1].finish_time, 4'102'444'800);

  // The server list hears of the events in force.
  std::lock_guard lock(game_->world->lock);
  const auto announced = modules::announcement::build_announcement(game_->world->world, "");
  ASSERT_EQ(announced.events.size(), 2u);
  EXPECT_EQ(announced.events[0].id, "halloween");
}

TEST_F(GameEventsFlow, EventsStartAndFinishForEveryClientOnTheClock) {
  auto client = connect();
  (void)join(*client);
  ASSERT_FALSE(active("soon"));
  std::optional<EventTime> seen_start;
  ASSERT_TRUE(tick_until([&](ecs::World& w) {
    if (w.fetch<EventManager>().active.contains("soon")) seen_start = wall_now();
    return seen_start.has_value();
  }));
  EXPECT_GE(*seen_start, soon_start_);
  EXPECT_LE(*seen_start - soon_start_, 1500ms);
  for (int i = 0; i < 3; ++i) tick_once();
  const auto started = read_until(*client, [](const AnyMessage& m) {
    const auto* e = m.as<protos::EventStarted>();
    return e != nullptr && e->id == "soon";
  });
  ASSERT_TRUE(started.has_value());
  EXPECT_EQ(started->as<protos::EventStarted>()->kind, "Sale");
  EXPECT_EQ(started->as<protos::EventStarted>()->coef, 0.5f);

  std::optional<EventTime> seen_finish;
  ASSERT_TRUE(tick_until([&](ecs::World& w) {
    if (!w.fetch<EventManager>().active.contains("soon")) seen_finish = wall_now();
    return seen_finish.has_value();
  }));
  EXPECT_GE(*seen_finish, soon_finish_);
  EXPECT_LE(*seen_finish - soon_finish_, 1500ms);
  for (int i = 0; i < 3; ++i) tick_once();
  const auto finished = read_until(*client, [](const AnyMessage& m) {
    const auto* e = m.as<protos::EventFinished>();
    return e != nullptr && e->id == "soon";
  });
  EXPECT_TRUE(finished.has_value());
  EXPECT_TRUE(active("halloween"));

  // A notice on the events channel asks the repository again; the same list
  // changes nothing.
  {
    std::lock_guard lock(game_->world->lock);
    game_->world->world.fetch_mut<ecs::EventChannel<modules::accounts::PubSubIncomingEvent>>().write(
        {"", "game-events"});
  }
  for (int i = 0; i < 40; ++i) tick_once();
  EXPECT_TRUE(active("halloween"));
  EXPECT_FALSE(active("soon"));
}

TEST_F(GameEventsFlow, APayingPlayerSigningInDuringPremiumKeepsItUntilTheEventsFinish) {
  ASSERT_TRUE(tick_until([&](ecs::World& w) { return w.fetch<EventManager>().active.contains("premium"); }));
  auto client = connect();
  (void)join(*client);
  protos::RequestKeyAuthentication login;
  login.qkey = "paying-key";
  client->send_frame(protos::FrameCodec(mask_).encode_frame(login));
  std::optional<AnyMessage> authorized;
  ASSERT_TRUE(tick_until([&](ecs::World& w) {
    return w.fetch<auth::AuthCache>().users.contains("payer");
  }));
  for (int i = 0; i < 3; ++i) tick_once();
  authorized = read_until(*client, [](const AnyMessage& m) { return m.type == MessageType::Authorized; });
  ASSERT_TRUE(authorized.has_value());
  const auto user = backend::UserData::from_json(authorized->as<protos::Authorized>()->data);
  ASSERT_TRUE(user.has_value()) << user.error();
  EXPECT_EQ(user->premium_expire_date, backend::to_utc_time(kPremiumFinish));
}

class GameModeFlow : public ConnectionFlow, public ::testing::WithParamInterface<const char*> {
 protected:
  void add_options(CommandLine& cmd) override {
    log_.emplace();  // before the world's set-up reads the option
    cmd.add("gamemode", {GetParam()});
  }
  void TearDown() override {
    ConnectionFlow::TearDown();
    log_.reset();
  }

  std::optional<velmoran::testing::MemoryLogCapture> log_;
};

TEST_P(GameModeFlow, TheModeReachesClientsAndTheServerList) {
  const bool known = std::string(GetParam()) == "BattleRoyale";
  auto client = connect();
  ASSERT_TRUE(tick_until([&](ecs::World& w) { return !connected(w).empty(); }));
  std::optional<std::uint32_t> mode;
  while (!mode) {
    // The pointer names a message the decoded frame owns.
    const auto frame = decode(next_frame(*client));
    if (const auto* m = frame.as<protos::ServerGameMode>()) mode = m->mode;
  }
  EXPECT_EQ(*mode, known ? 4u : 0u);
  // A value that names no mode is said once, by name.
  const std::string text = log_->text();
  std::size_t warnings = 0;
  for (auto at = text.find("Unknown game mode"); at != std::string::npos; at = text.find("Unknown game mode", at + 1)) {
    ++warnings;
  }
  EXPECT_EQ(warnings, known ? 0u : 1u) << text.substr(0, 2000);
  if (!known) {
    EXPECT_TRUE(log_->contains("\"battle_royale\""));
  }
  std::lock_guard lock(game_->world->lock);
  EXPECT_EQ(modules::announcement::build_announcement(game_->world->world, "").game_mode,
            known ? "battleroyale" : "standard");
}

INSTANTIATE_TEST_SUITE_P(Modes, GameModeFlow, ::testing::Values("BattleRoyale", "battle_royale"));

}  // namespace
}  // namespace velmoran::server
