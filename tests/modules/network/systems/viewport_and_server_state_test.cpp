// The viewport reports and the server state broadcast.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/argconfig/server_settings.h"
#include "core/ecs/event_channel.h"
#include "core/gameworld/web_command.h"
#include "modules/accounts/components.h"

#include "modules/network/protos/main.msg.h"
#include "modules/network/systems/network_set_viewport_size.h"
#include "modules/network/systems/server_state.h"
#include "modules/network/systems/world_fixture.h"

namespace velmoran::modules::network {
namespace viewport_and_server_state_cases {

using entities::EntityType;
using testing::SessionWorld;

// Comparisons with NaN are false, so a check that refused sizes by asking whether they are too
// small or too large would let this value through. The cases below therefore demand its refusal in
// either dimension.
constexpr float kQuietNaN = std::numeric_limits<float>::quiet_NaN();

protos::SetViewportSize size(float width, float height) {
  protos::SetViewportSize m;
  m.width = width;
  m.height = height;
  return m;
}

// The JSON has to parse, since the result is unwrapped without a check. The fallbacks tested below
// thus concern values missing or unusable in well-formed JSON. The returned Config is a temporary
// where a system is built from it, so the system must take its limits during construction.
Config limits(std::string_view json) { return Config::from_json_text(json).value(); }

TEST(SetViewportSize, LimitsComeFromTheSettingsAndFallBackSilently) {
  struct Case {
    const char* json;
    std::int32_t width, height;
  };
  // With no usable setting the limits are 60 by 40. In the third row "wide" is not a number and
  // 3000000000 is above the 32-bit signed maximum of 2147483647, so both fall back. The last row
  // shows that each limit falls back on its own: the height is 45 while the width stays 60.
  const Case cases[] = {
      {R"({"viewport": {"width_limit": 80, "height_limit": 50}})", 80, 50},
      {R"({})", 60, 40},
      {R"({"viewport": {"width_limit": "wide", "height_limit": 3000000000}})", 60, 40},
      {R"({"viewport": {"height_limit": 45}})", 60, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const SetViewportSizeSystem system(limits(c.json));
    EXPECT_EQ(system.width_limit(), c.width);
    EXPECT_EQ(system.height_limit(), c.height);
  }
}

TEST(SetViewportSize, AcceptsOnlySizesStrictlyInsideTheLimits) {
  struct Case {
    const char* what;
    float width, height;
    bool accepted;
  };
  // Both dimensions must lie strictly between 1 and their limit, and one bad dimension refuses the
  // whole report. So 1.001 passes and 1.0 does not, 59.99 passes and 60 does not.
  const Case cases[] = {
      {"inside", 30.0f, 20.0f, true},
      {"just above 1", 1.001f, 1.001f, true},
      {"just below the limits", 59.99f, 39.99f, true},
      {"width exactly 1", 1.0f, 20.0f, false},
      {"height exactly 1", 30.0f, 1.0f, false},
      {"width at the limit", 60.0f, 20.0f, false},
      {"height at the limit", 30.0f, 40.0f, false},
      {"negative", -30.0f, 20.0f, false},
      {"NaN width", kQuietNaN, 20.0f, false},
      {"NaN height", 30.0f, kQuietNaN, false},
      {"infinite", std::numeric_limits<float>::infinity(), 20.0f, false},
  };
  SetViewportSizeSystem system(limits(R"({"viewport": {"width_limit": 60, "height_limit": 40}})"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new world, so a size accepted in one row cannot show up as the result of
    // the next. The system is shared, as its limits are the same for every row.
    SessionWorld s;
    // Spectators may report a size too; the tests below use players.
    const ecs::Entity e = s.client(EntityType::Spectator);
    s.receive(e, size(c.width, c.height));
    system.run(s.world);
    const Viewport v = s.network(e).viewport;
    if (c.accepted) {
      // Exact equality is meant: an accepted size is stored as sent, neither rounded nor clamped.
      EXPECT_EQ(v.width, c.width);
      EXPECT_EQ(v.height, c.height);
    } else {
      // A new client has a viewport of 24 by 24, and a refused report leaves it untouched,
      // including the dimension that was valid by itself.
      EXPECT_EQ(v.width, 24.0f);
      EXPECT_EQ(v.height, 24.0f);
    }
  }
}

// One run works through all the reports a client has received, in order of arrival. 30x20 is
// replaced by 40x30, then 100x30 fails on its width alone, so 40x30 remains. The second client is
// handled in the same run with its own reports.
TEST(SetViewportSize, TheLastAcceptedReportOfTheTickStays) {
  SessionWorld s;
  SetViewportSizeSystem system(limits(R"({"viewport": {"width_limit": 60, "height_limit": 40}})"));
  const ecs::Entity e = s.client(EntityType::Player);
  const ecs::Entity other = s.client(EntityType::Player);
  s.receive(e, size(30.0f, 20.0f));
  s.receive(e, size(40.0f, 30.0f));
  s.receive(e, size(100.0f, 30.0f));  // refused: the one before stays
  s.receive(other, size(10.0f, 10.0f));
  system.run(s.world);
  EXPECT_EQ(s.network(e).viewport.width, 40.0f);
  EXPECT_EQ(s.network(e).viewport.height, 30.0f);
  EXPECT_EQ(s.network(other).viewport.width, 10.0f);
  EXPECT_TRUE(s.world.fetch<core::gameworld::PerfStatistics>().records.contains("SetViewportSizeSystem"));
}

// The analytics user properties written by one run, in order.
std::vector<accounts::AnalyticsEvent> analytics_of_run(SessionWorld& s, SetViewportSizeSystem& system) {
  // The fixture has no analytics channel, so it is added here on first use. The tests that skip
  // this helper run the system without inserting one.
  auto& channel = s.world.has_resource<ecs::EventChannel<accounts::AnalyticsEvent>>()
                      ? s.world.fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>()
                      : s.world.insert_resource(ecs::EventChannel<accounts::AnalyticsEvent>{});
  // The reader must be registered before the run, or it would miss the events that the run writes.
  const ecs::ReaderId reader = channel.register_reader();
  system.run(s.world);
  std::vector<accounts::AnalyticsEvent> out;
  for (const accounts::AnalyticsEvent& event : s.world.fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>().read(reader)) {
    out.push_back(event);
  }
  return out;
}

// Events are counted per accepted report and not per client: one client sends two good sizes in a
// tick and gets two events, though only the last size remains as its viewport. The limits are
// raised to 2000 so that 1280 is accepted while a height of 3000 is still refused.
TEST(SetViewportSize, EveryAcceptedReportIsRecordedAsUserProperties) {
  SessionWorld s;
  SetViewportSizeSystem system(limits(R"({"viewport": {"width_limit": 2000, "height_limit": 2000}})"));
  const ecs::Entity e = s.client(EntityType::Player);
  const ecs::Entity quiet = s.client(EntityType::Player);
  s.receive(e, size(1280.0f, 720.5f));
  s.receive(e, size(30.0f, 3000.0f));  // refused: no event
  s.receive(e, size(1.5f, 1.1f));
  s.receive(quiet, size(kQuietNaN, 20.0f));
  const auto events = analytics_of_run(s, system);
  // This must be an ASSERT, because the events are indexed below and a shorter list would be read
  // past its end.
  ASSERT_EQ(events.size(), 2u);
  for (const accounts::AnalyticsEvent& event : events) {
    EXPECT_EQ(event.entity, e);
    EXPECT_FALSE(event.name.has_value());  // user properties, not a named event
  }
  using Properties = std::unordered_map<std::string, std::string>;
  EXPECT_EQ(events[0].properties, (Properties{{"viewport_size_x", "1280"}, {"viewport_size_y", "720.5"}}));
  EXPECT_EQ(events[1].properties, (Properties{{"viewport_size_x", "1.5"}, {"viewport_size_y", "1.1"}}));
  EXPECT_EQ(s.network(e).viewport.width, 1.5f);
  EXPECT_EQ(s.network(quiet).viewport.width, 24.0f);
}

TEST(SetViewportSize, PropertyTextsArePlainDecimalsThatReadBackExactly) {
  struct Case {
    float value;
    const char* text;
  };
  // The text is the short decimal that gives the same float again, without an exponent: 1e-5
  // becomes 0.00001 and 3e10 is written out in full. The nearest float to 123456790 is 123456792,
  // but the shorter digits read back to the same value and are expected here. Negative numbers are
  // formatted too, since the range check is not part of this function.
  const Case cases[] = {
      {1280.0f, "1280"},       {720.5f, "720.5"},         {1.1f, "1.1"},       {0.1f, "0.1"},
      {123456790.0f, "123456790"}, {1e-5f, "0.00001"}, {33.333332f, "33.333332"}, {-2.5f, "-2.5"},
      {3e10f, "30000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(viewport_property_text(c.value), c.text) << c.value;
}

TEST(SetViewportSize, TheLimitsAreComparedAsFloats) {
  // 16777217 is no float: as one it is 16777216, so a width of exactly
  // 16777216 reaches the limit and is refused.
  SetViewportSizeSystem system(
      limits(R"({"viewport": {"width_limit": 16777217, "height_limit": 40}})"));
  SessionWorld s;
  const ecs::Entity e = s.client(EntityType::Player);
  s.receive(e, size(16777216.0f, 20.0f));
  s.receive(e, size(16777214.0f, 20.0f));
  system.run(s.world);
  EXPECT_EQ(s.network(e).viewport.width, 16777214.0f);
}

// ---- server_state ----

std::vector<std::string> broadcast_texts(SessionWorld& s) {
  // The queue is read and not emptied, so the result holds every broadcast since it was last
  // cleared, not just those of the latest run.
  std::vector<std::string> out;
  for (const NetworkBroadcastMessageType& item : s.world.fetch<NetworkBroadcastQueue>().items) {
    EXPECT_TRUE(std::holds_alternative<BroadcastToAll>(item.recipients));
    const auto* message = std::get_if<AnyMessage>(&item.payload);
    // A wrong payload is reported as a failure and skipped, so the pointer is not dereferenced
    // when null and the remaining items are still collected.
    if (!message || !message->as<protos::ServerState>()) {
      ADD_FAILURE() << "not a ServerState message";
      continue;
    }
    out.push_back(message->as<protos::ServerState>()->message);
  }
  return out;
}

TEST(ServerState, BroadcastsToEveryClientOncePerChange) {
  SessionWorld s;
  ServerStateSystem system;
  system.run(s.world);
  EXPECT_TRUE(broadcast_texts(s).empty());  // nothing changed yet

  auto& state = s.world.fetch_mut<serverstate::ServerStateResource>();
  serverstate::set_server_state(state, "first");
  // Two changes before a run give one broadcast with the latest text, so "first" is not sent.
  serverstate::set_server_state(state, "maintenance at noon");
  system.run(s.world);
  // The run before has reset the changed flag, so this one adds nothing.
  system.run(s.world);
  EXPECT_EQ(broadcast_texts(s), std::vector<std::string>{"maintenance at noon"});
  EXPECT_FALSE(s.world.fetch<serverstate::ServerStateResource>().changed);
  EXPECT_TRUE(s.world.fetch<serverstate::ServerStateResource>().state_set);

  // Clearing the state is a change too, shown as an empty text.
  serverstate::set_server_state(s.world.fetch_mut<serverstate::ServerStateResource>(), std::nullopt);
  system.run(s.world);
  // The earlier text is still listed because nothing clears the queue in this test.
  EXPECT_EQ(broadcast_texts(s), (std::vector<std::string>{"maintenance at noon", ""}));
  EXPECT_TRUE(s.world.fetch<core::gameworld::PerfStatistics>().records.contains("ServerStateSystem"));
}

// A world with the inputs of the server state system: the server's secret,
// the publish/subscribe channel and the web command queue.
struct ServerStateInputs {
  SessionWorld s;
  ServerStateSystem system;

  explicit ServerStateInputs(std::string server_secret) {
    s.world.insert_resource(SecretAuthKey{std::move(server_secret)});
    s.world.insert_resource(ecs::EventChannel<accounts::PubSubIncomingEvent>{});
    s.world.insert_resource(core::web_command::WebCommandQueue{});
  }

  // The event takes its data before its channel, the reverse of the parameters here. Both are
  // strings, so swapping them would compile and the message would be filed under the wrong
  // channel.
  void publish(std::string channel, std::string data) {
    s.world.fetch_mut<ecs::EventChannel<accounts::PubSubIncomingEvent>>().write(
        accounts::PubSubIncomingEvent{std::move(data), std::move(channel)});
  }

  // One tick: the queue holds exactly `commands`, then the system runs.
  std::vector<std::string> tick(std::vector<core::web_command::WebCommand> commands) {
    // The commands are replaced because the system leaves them in the queue; appended ones would
    // be applied again on the next tick. The broadcasts are cleared so that the returned texts
    // belong to this tick alone.
    s.world.fetch_mut<core::web_command::WebCommandQueue>().commands = std::move(commands);
    s.world.fetch_mut<NetworkBroadcastQueue>().items.clear();
    system.run(s.world);
    return broadcast_texts(s);
  }
};

TEST(ServerState, StatusPostsActOnlyWithTheServersSecret) {
  using core::web_command::Cheat;
  using core::web_command::RequestReboot;
  using core::web_command::ServerStatus;
  using Texts = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string server_secret;
    std::vector<core::web_command::WebCommand> commands;
    Texts broadcasts;
    std::optional<std::string> state;
  };
  const std::optional<std::string> old = "old";
  // The secret must match in full and in case, so "K" and "kk" both fail against "k". An absent
  // and an empty status both clear the state and send an empty text. In the row with three posts
  // "b" is skipped, "c" overwrites "a", and only "c" is sent.
  const Case cases[] = {
      {"right secret sets", "k", {ServerStatus{"open", "k"}}, {"open"}, "open"},
      {"wrong secret is passed over", "k", {ServerStatus{"open", "K"}}, {}, old},
      {"longer secret is passed over", "k", {ServerStatus{"open", "kk"}}, {}, old},
      {"absent status clears", "k", {ServerStatus{std::nullopt, "k"}}, {""}, std::nullopt},
      {"empty status clears", "k", {ServerStatus{"", "k"}}, {""}, std::nullopt},
      {"other kinds are passed over", "k", {RequestReboot{"k"}, Cheat{"kick_all", "k"}}, {}, old},
      {"last right one wins, one broadcast", "k",
       {ServerStatus{"a", "k"}, ServerStatus{"b", "wrong"}, ServerStatus{"c", "k"}}, {"c"}, "c"},
      {"empty server secret refuses an empty secret", "", {ServerStatus{"hijack", ""}}, {}, old},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerStateInputs world(c.server_secret);
    // The field is written directly, bypassing set_server_state, so that no change is flagged.
    // Otherwise the rows with a refused post would broadcast "old" instead of nothing.
    world.s.world.fetch_mut<serverstate::ServerStateResource>().state = old;
    EXPECT_EQ(world.tick(c.commands), c.broadcasts);
    EXPECT_EQ(world.s.world.fetch<serverstate::ServerStateResource>().state, c.state);
    // The queue is read, not consumed: it is the web command system's to empty.
    EXPECT_EQ(world.s.world.fetch<core::web_command::WebCommandQueue>().commands.size(), c.commands.size());
  }
}

TEST(ServerState, PublishedStateMessagesFromTheFirstRunOn) {
  ServerStateInputs world("k");
  world.publish("server_state", "before the first run");
  // A message published before the system has run for the first time is not delivered, so the
  // first tick stays silent and listening starts from there.
  EXPECT_EQ(world.tick({}), std::vector<std::string>{});

  world.publish("server_state", "from the link");
  world.publish("server_states", "ignored");
  // The channel name has to match exactly: "server_states" is ignored although it begins with the
  // right name.
  EXPECT_EQ(world.tick({}), std::vector<std::string>{"from the link"});

  // A post of the same tick is applied after the messages and wins.
  world.publish("server_state", "loses");
  // Both the message and the post change the state in this tick, yet only the final text is sent.
  EXPECT_EQ(world.tick({core::web_command::ServerStatus{"posted", "k"}}), std::vector<std::string>{"posted"});

  world.publish("server_state", "");
  // An empty published text clears the state just as an empty post does: clients get "" and the
  // stored state becomes nullopt, not an empty string.
  EXPECT_EQ(world.tick({}), std::vector<std::string>{""});
  EXPECT_EQ(world.s.world.fetch<serverstate::ServerStateResource>().state, std::nullopt);
}

}  // namespace viewport_and_server_state_cases
}  // namespace velmoran::modules::network
