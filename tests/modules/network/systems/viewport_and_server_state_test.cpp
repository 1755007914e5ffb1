// The viewport reports and the server state broadcast.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "modules/network/protos/main.msg.h"
#include "modules/network/systems/network_set_viewport_size.h"
#include "modules/network/systems/server_state.h"
#include "modules/network/systems/world_fixture.h"

namespace velmoran::modules::network {
namespace {

using entities::EntityType;
using testing::SessionWorld;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

protos::SetViewportSize size(float width, float height) {
  protos::SetViewportSize m;
  m.width = width;
  m.height = height;
  return m;
}

Config limits(std::string_view json) { return Config::from_json_text(json).value(); }

TEST(SetViewportSize, LimitsComeFromTheSettingsAndFallBackSilently) {
  struct Case {
    const char* json;
    std::int32_t width, height;
  };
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
  const Case cases[] = {
      {"inside", 30.0f, 20.0f, true},
      {"just above 1", 1.001f, 1.001f, true},
      {"just below the limits", 59.99f, 39.99f, true},
      {"width exactly 1", 1.0f, 20.0f, false},
      {"height exactly 1", 30.0f, 1.0f, false},
      {"width at the limit", 60.0f, 20.0f, false},
      {"height at the limit", 30.0f, 40.0f, false},
      {"negative", -30.0f, 20.0f, false},
      {"NaN width", kNaN, 20.0f, false},
      {"NaN height", 30.0f, kNaN, false},
      {"infinite", std::numeric_limits<float>::infinity(), 20.0f, false},
  };
  SetViewportSizeSystem system(limits(R"({"viewport": {"width_limit": 60, "height_limit": 40}})"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionWorld s;
    const ecs::Entity e = s.client(EntityType::Spectator);
    s.receive(e, size(c.width, c.height));
    system.run(s.world);
    const Viewport v = s.network(e).viewport;
    if (c.accepted) {
      EXPECT_EQ(v.width, c.width);
      EXPECT_EQ(v.height, c.height);
    } else {
      EXPECT_EQ(v.width, 24.0f);
      EXPECT_EQ(v.height, 24.0f);
    }
  }
}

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

// ---- server_state ----

std::vector<std::string> broadcast_texts(SessionWorld& s) {
  std::vector<std::string> out;
  for (const NetworkBroadcastMessageType& item : s.world.fetch<NetworkBroadcastQueue>().items) {
    EXPECT_TRUE(std::holds_alternative<BroadcastToAll>(item.recipients));
    const auto* message = std::get_if<AnyMessage>(&item.payload);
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
  serverstate::set_server_state(state, "maintenance at noon");
  system.run(s.world);
  system.run(s.world);
  EXPECT_EQ(broadcast_texts(s), std::vector<std::string>{"maintenance at noon"});
  EXPECT_FALSE(s.world.fetch<serverstate::ServerStateResource>().changed);
  EXPECT_TRUE(s.world.fetch<serverstate::ServerStateResource>().state_set);

  // Clearing the state is a change too, shown as an empty text.
  serverstate::set_server_state(s.world.fetch_mut<serverstate::ServerStateResource>(), std::nullopt);
  system.run(s.world);
  EXPECT_EQ(broadcast_texts(s), (std::vector<std::string>{"maintenance at noon", ""}));
  EXPECT_TRUE(s.world.fetch<core::gameworld::PerfStatistics>().records.contains("ServerStateSystem"));
}

}  // namespace
}  // namespace velmoran::modules::network
