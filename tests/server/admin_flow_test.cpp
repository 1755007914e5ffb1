// Administration end to end: signed-in players of the server's own world,
// connected over loopback WebSocket, type administrator commands; an operator
// posts commands to "/cmd" with the server's secret. Bans outlive a restart
// of the server over the same local store.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "connection_flow.h"
#include "interaction_flow.h"
#include "modules/admin/components.h"
#include "modules/hierarchy/components.h"
#include "modules/interaction/components.h"
#include "modules/tiled/components.h"
#include "modules/grouploader/group_loader.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/teams/components.h"
#include "support/memory_log_capture.h"

namespace velmoran::server::admin_flow_test_cases {
namespace {

constexpr const char* kAdminUser = "flow-admin";

constexpr const char* kServerSecret = "admin-key";

class AdminFlow : public interaction_flow::InteractionFlow {
 protected:
  // The posts' secret is a setting the web server reads at start-up.
  AdminFlow() { extra_environment_.push_back({"VELMORAN__SERVER__AUTH_SECRET", kServerSecret}); }
  void add_options(CommandLine& cmd) override { cmd.add("admin", {kAdminUser}); }

  // A signed-in player named `name`, with the (empty) badge list that a
  // granted login gives.
  std::unique_ptr<Player> named(const std::string& user, const std::string& name) {
    auto player = enter(user);
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    w.get_mut<modules::teams::NameComponent>(player->entity)->name.set(name);
    if (w.get<modules::authentication::BadgeComponent>(player->entity) == nullptr) {
      w.insert(player->entity, modules::authentication::BadgeComponent{});
    }
    return player;
  }
  void type(Player& player, const std::string& text) {
    protos::InputCheatMessage m;
    m.command = text;
    send(player, m);
  }
  static std::vector<std::string> system_messages(const Player& player) {
    std::vector<std::string> out;
    for (const auto& m : all_of<protos::RPCSystemMessage>(player.heard)) out.push_back(m.message);
    return out;
  }
  static bool heard_system_message(const Player& player, const std::string& text) {
    const auto all = system_messages(player);
    return std::find(all.begin(), all.end(), text) != all.end();
  }
  int post_cmd(const std::string& body) {
    velmoran::testing::RawHttpClient client(port_);
    return client
        .request("POST /cmd HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                 "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body)
        .result_int();
  }

  // A new client of `user` asks to spawn; the refusal it hears within a few
  // ticks (its type), or nothing when a player was spawned.
  struct Attempt {
    std::unique_ptr<GameClient> client;
    ecs::Entity spectator;
    std::string challenge;
  };
  Attempt joiner(const std::string& user) {
    Attempt a;
    a.client = connect();
    std::tie(a.spectator, a.challenge) = join(*a.client);
    sign_in(a.spectator, user);
    return a;
  }
  std::optional<MessageType> ask_to_spawn(Attempt& a) {
    protos::Spawn request;
    request.nickname = "Late";
    request.spawn_code = velmoran::testing::test_spawn_code(secret_, a.challenge);
    const protos::FrameCodec codec(mask_);
    a.client->send_frame(codec.encode_frame(request));
    for (int i = 0; i < 40; ++i) {
      for (const AnyMessage& m : tick_and_read(*this, *a.client, codec)) {
        if (m.type == MessageType::ServerLockdown || m.type == MessageType::ServerBanned) return m.type;
        if (m.type == MessageType::PlayerSpawn) return std::nullopt;
      }
    }
    ADD_FAILURE() << "no answer to the spawn request";
    return std::nullopt;
  }
};

// An administrator (on the --admin list) kicks a player, announces to all
// and locks the server down until it releases it; a player not on the list
// gets nothing done and nothing logged.
TEST_F(AdminFlow, AnAdministratorKicksAnnouncesAndLocksDown) {
  auto boss = named(kAdminUser, "Boss");
  auto bob = named("flow-bob", "Bobby");
  auto cid = named("flow-cid", "Cid");
  const std::vector<Player*> staying = {boss.get(), cid.get()};

  velmoran::testing::MemoryLogCapture log;
  type(*cid, "kick Boss");
  run(staying, 3);
  EXPECT_TRUE(system_messages(*cid).empty());
  EXPECT_FALSE(log.contains("[USER][CHEAT]")) << log.text();
  {
    std::lock_guard lock(game_->world->lock);
    EXPECT_TRUE(game_->world->world.is_alive(boss->entity));
  }

  type(*boss, "kick Bobby");
  ASSERT_TRUE(run_until(staying, [&] { return heard_system_message(*boss, "Player Bobby was kicked"); }));
  EXPECT_EQ(kick_reason(*bob), std::optional<std::string>("By Administrator"));
  EXPECT_TRUE(log.contains("[USER][CHEAT] Some(\"flow-admin\") Boss command:kick Bobby")) << log.text();

  type(*boss, "sysmsg hi");
  // Each client's frames of one tick may come on either side of its Ping's
  // echo: the two may hear the message a tick apart.
  EXPECT_TRUE(run_until(staying, [&] { return heard_system_message(*cid, "hi") && heard_system_message(*boss, "hi"); }));

  type(*boss, "lockdown 1 test");
  ASSERT_TRUE(run_until(staying, [&] {
    return heard_system_message(*boss, "Server successfully locked down for 1 minutes with reason: test");
  }));
  Attempt late = joiner("flow-late");
  EXPECT_EQ(ask_to_spawn(late), std::optional(MessageType::ServerLockdown));

  type(*boss, "release");
  ASSERT_TRUE(run_until(staying, [&] { return heard_system_message(*boss, "Lockdown removed"); }));
  EXPECT_EQ(ask_to_spawn(late), std::nullopt) << "released, the new player spawns";
}

// "spawn_group" places the bundled fort group near the administrator: its
// place (the group's main object) is created there as the group's parent.
TEST_F(AdminFlow, ASpawnedGroupIsLinkedToItsMainObject) {
  auto boss = named(kAdminUser, "Boss");
  const Vec2 at = position_of(boss->entity);
  // The mains of placed groups: the entities made parents by a group spawn.
  const auto mains = [&] {
    std::vector<ecs::Entity> out;
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    ecs::join(w.entities(), w.read<tiled::TiledObjectComponent>(),
              w.read<modules::hierarchy::ParentComponent>())
        .each([&](ecs::Entity e, const auto&, const auto&) { out.push_back(e); });
    return out;
  };
  const std::vector<ecs::Entity> before = mains();
  protos::InputCheatMessage m;
  m.command = "spawn_group fort1";
  m.x = at.x;
  m.y = at.y;
  send(*boss, m);
  ASSERT_TRUE(run_until({boss.get()}, [&] { return mains().size() == before.size() + 1; }));
  ecs::Entity main;
  for (const ecs::Entity e : mains()) {
    if (std::find(before.begin(), before.end(), e) == before.end()) main = e;
  }
  std::lock_guard lock(game_->world->lock);
  ecs::World& w = game_->world->world;
  const ObjectGroup& fort = w.fetch<GroupLoader>().groups.at("fort1");
  const auto& main_object = fort.tilemap.objects.at(*fort.main_index);
  EXPECT_EQ(w.get<tiled::TiledObjectComponent>(main)->object_id, main_object.id)
      << "the main is the entity made from the object named main";
  const auto* main_id = w.get<modules::id::IdComponent>(main);
  ASSERT_NE(main_id, nullptr);
  ecs::join(w.entities(), w.read<modules::hierarchy::ChildComponent>())
      .each([&](ecs::Entity e, const modules::hierarchy::ChildComponent& child) {
        if (child.parent == main) { EXPECT_EQ(child.parent_id.get(), main_id->id) << e.index; }
      });
  const auto* place = w.get<TransformComponent>(main);
  ASSERT_NE(place, nullptr);
  // Each object moves by a free spot within twice the group's diagonal of the
  // point, in x and in y. The main, a rectangle, stands at its centre: half
  // its width right of and half its height below the object's point.
  const auto bounds = group_bounds(fort);
  ASSERT_TRUE(bounds.has_value());
  ASSERT_EQ(main_object.shape.kind, tiled::ShapeKind::Rectangle);
  const float diagonal = std::hypot(bounds->max.x - bounds->min.x, bounds->max.y - bounds->min.y);
  const float dx = place->position.value.x - (main_object.x + main_object.shape.width / 2.0f) - at.x;
  const float dy = place->position.value.y - (main_object.y - main_object.shape.height / 2.0f) - at.y;
  EXPECT_LE(std::hypot(dx, dy), 2.0f * diagonal * 1.4143f) << "the group stands near the administrator";
}

// A ban posted to "/cmd" with the server's secret kicks the player; the ban
// holds after the server restarts over the same store, until "unban" with
// the user id lifts it.
TEST_F(AdminFlow, APostedBanKicksAndOutlivesARestartUntilLifted) {
  auto bob = named("flow-bob", "Bobby");
  EXPECT_EQ(post_cmd("command=ban+Bobby+60&secret=wrong"), 200);
  run({bob.get()}, 3);
  {
    std::lock_guard lock(game_->world->lock);
    EXPECT_TRUE(game_->world->world.fetch<modules::admin::BanList>().until.empty()) << "a wrong secret does nothing";
  }
  EXPECT_EQ(post_cmd("command=ban+Bobby+60&secret=admin-key"), 200);
  EXPECT_EQ(kick_reason(*bob), std::optional<std::string>("Banned by Administrator"));
  bob.reset();

  restart_world();
  // The worker reads the stored bans once the store is open, before it
  // answers any sign-in; this fixture's sign-in does not wait for the store.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < give_up) {
    tick_once();
    {
      std::lock_guard lock(game_->world->lock);
      if (game_->world->world.fetch<modules::admin::BanList>().until.contains("flow-bob")) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Attempt back = joiner("flow-bob");
  EXPECT_EQ(ask_to_spawn(back), std::optional(MessageType::ServerBanned)) << "the ban was kept in the store";

  EXPECT_EQ(post_cmd("command=unban+flow-bob&secret=admin-key"), 200);
  for (int i = 0; i < 3; ++i) tick_once();
  EXPECT_EQ(ask_to_spawn(back), std::nullopt) << "unbanned, the player spawns";

  restart_world();
  Attempt again = joiner("flow-bob");
  EXPECT_EQ(ask_to_spawn(again), std::nullopt) << "the lifted ban is gone from the store too";
}

}  // namespace
}  // namespace velmoran::server::admin_flow_test_cases
