// The final quit's saved inventory: what is stored and deleted for whom.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "modules/authentication/components.h"
#include "modules/building/components.h"
#include "modules/hierarchy/components.h"
#include "modules/network/protos/main.msg.h"
#include "modules/inventory/grid.h"
#include "modules/inventory/saved_inventory.h"
#include "modules/network/connections/connections_fixture.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/network/systems/logout.h"

namespace velmoran::modules::network::testing {
namespace final_quit_cases {

using authentication::RepositoryRequest;
namespace request = authentication::request;

struct QuitWorld : ConnectionsFixture {
  std::shared_ptr<authentication::RepositoryQueue> queue = std::make_shared<authentication::RepositoryQueue>(64);

  QuitWorld() {
    world.register_component<inventory::InventoryComponent>();
    world.register_component<authentication::BadgeComponent>();
    world.insert_resource(authentication::AuthCache{});
    world.insert_resource(authentication::RepositoryChannel{authentication::RepositorySender(queue)});
    world.insert_resource(ecs::EventChannel<accounts::AnalyticsEvent>{});
    info->instance_label = "eu-1";
    set_up();
  }

  void sign_in(ecs::Entity e, const std::string& user_id) {
    world.insert(e, authentication::AuthenticationComponent{user_id});
    auto& user = world.fetch_mut<authentication::AuthCache>().users[user_id];
    user.data.id = user_id;
    user.data.session_token = "token-of-" + user_id;
    user.entities.push_back(e);
  }

  std::vector<RepositoryRequest> requests() {
    queue->close(std::chrono::steady_clock::now() + std::chrono::hours(1));
    std::vector<RepositoryRequest> out;
    while (auto r = queue->pop()) out.push_back(std::move(*r));
    return out;
  }
};

inventory::ItemStack log_stack(std::uint64_t count) {
  inventory::ItemInfo info;
  info.item_type = inventory::item::Log;
  info.stack = 20;
  return inventory::make_item_stack(info, count);
}

// One line per request: "set <key>" or "delete <key>".
std::vector<std::string> describe(const std::vector<RepositoryRequest>& requests) {
  std::vector<std::string> out;
  for (const RepositoryRequest& r : requests) {
    if (const auto* set = std::get_if<request::SetUserEntity>(&r)) out.push_back("set " + set->name);
    if (const auto* del = std::get_if<request::DeleteUserEntity>(&r)) out.push_back("delete " + del->name);
  }
  return out;
}

// How the client leaves.
enum class Leave { close, kick, logout };

TEST(FinalQuitSavedInventory, SavedOnceForEveryPlayerWithAnAccountOutsidePvpAndBattleRoyale) {
  using gamemode::GameMode;
  using entities::EntityType;
  const std::vector<std::string> saved = {"set serialized_player_inventory",
                                          "delete serialized_player_inventory_eu-1"};
  struct Case {
    const char* name;
    GameMode mode;
    EntityType kind;
    Leave leave;
    bool signed_in;
    std::vector<std::string> expected;
    bool unwritable = false;  // a stack text that is not UTF-8
  };
  const Case cases[] = {
      {"player leaving", GameMode::Standard, EntityType::Player, Leave::close, true, saved},
      // A kick never costs the player its items: the inventory is saved too.
      {"kicked player", GameMode::Standard, EntityType::Player, Leave::kick, true, saved},
      // The logout detaches the user before the final quit: saved once, under its account.
      {"logged out player", GameMode::Standard, EntityType::Player, Leave::logout, true, saved},
      {"mode036 key", GameMode::Mode036, EntityType::Player, Leave::close, true,
       {"set mode036_serialized_player_inventory", "delete mode036_serialized_player_inventory_eu-1"}},
      {"pvp", GameMode::Pvp, EntityType::Player, Leave::close, true, {}},
      {"battle royale", GameMode::BattleRoyale, EntityType::Player, Leave::kick, true, {}},
      {"logout in pvp", GameMode::Pvp, EntityType::Player, Leave::logout, true, {}},
      {"spectator", GameMode::Standard, EntityType::Spectator, Leave::close, true, {}},
      {"no account", GameMode::Standard, EntityType::Player, Leave::close, false, {}},
      // Nothing is sent, so the record stored from an earlier stay is kept.
      {"unwritable record", GameMode::Standard, EntityType::Player, Leave::close, true, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuitWorld f;
    f.world.fetch_mut<gamemode::GameModeResource>().mode = c.mode;
    const auto reader = f.world.fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>().register_reader();
    auto [e, client] = f.admitted();
    if (c.kind == EntityType::Player) f.make_player(e, "Ann", true);
    auto items = inventory::new_player_inventory();
    items.grid.slots[4].stack = log_stack(7);
    if (c.unwritable) items.grid.slots[4].stack->source = "\xff";
    f.world.insert(e, std::move(items));
    if (c.signed_in) f.sign_in(e, "user-1");

    switch (c.leave) {
      case Leave::kick:
        f.kick(kick(e, "By Administrator"));
        f.tick();
        break;
      case Leave::logout:
        f.network(e).received.push_back(protos::make_message(protos::RequestLogout{}));
        LogoutSystem{}.run(f.world);
        f.tick();
        break;
      case Leave::close:
        client.send(InboundEvent::close("bye"));
        f.tick(61.0);
        break;
    }
    if (c.kind == EntityType::Player) f.tick(61.0);
    ASSERT_FALSE(f.world.is_alive(e));

    const auto requests = f.requests();
    EXPECT_EQ(describe(requests), c.expected);
    std::vector<std::string> analytics;
    for (const auto& event : f.world.fetch<ecs::EventChannel<accounts::AnalyticsEvent>>().read(reader)) {
      analytics.push_back(event.name.value_or(""));
    }
    EXPECT_EQ(std::count(analytics.begin(), analytics.end(), "player_inventory_serialized"), c.expected.empty() ? 0 : 1);
    if (c.signed_in) {
      EXPECT_TRUE(f.world.fetch<authentication::AuthCache>().users.at("user-1").entities.empty())
          << "the user keeps no link to the entity";
    }
    if (c.expected.empty()) continue;
    const auto& set = std::get<request::SetUserEntity>(requests[0]);
    EXPECT_EQ(set.uid, "user-1");
    EXPECT_EQ(set.session_token, "token-of-user-1");
    EXPECT_EQ(set.entity, ecs::Entity{}) << "a stored record answers to no entity";
    inventory::ItemsDatabase database;
    database.records[inventory::item::Log] = log_stack(1).item;
    auto record = inventory::read_saved_inventory(set.value, database);
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(record->state, "disconnect");
    EXPECT_EQ(record->server, "eu-1");
    ASSERT_TRUE(record->inventory.grid.slots[4].stack);
    EXPECT_EQ(record->inventory.grid.slots[4].stack->count, 7u);
    EXPECT_EQ(std::get<request::DeleteUserEntity>(requests[1]).uid, "user-1");
  }
}

// A quitting player's buildings go to a team mate, who is told of each.
TEST(FinalQuitBuildings, TheTeamMateThatTakesABuildingIsToldOfIt) {
  QuitWorld f;
  f.world.register_component<hierarchy::ParentComponent>();
  f.world.register_component<hierarchy::ChildComponent>();
  f.world.insert_resource(teams::TeamManager{});
  f.world.insert_resource(building::BuildingsConfiguration{});
  f.world.fetch_mut<building::BuildingsConfiguration>().buildings[entities::EntityType::Place] = {};
  auto [leaving, leaving_client] = f.admitted();
  auto [mate, mate_client] = f.admitted("10.0.0.8");
  f.make_player(leaving, "Ann", true);
  f.make_player(mate, "Bob", true);
  auto& table = f.world.fetch_mut<id::EntityTable>();
  auto& teams = f.world.fetch_mut<teams::TeamManager>();
  std::uint64_t next_id = 100;
  auto with_id = [&](ecs::Entity e) {
    f.world.write<id::IdComponent>().insert(e, id::IdComponent{next_id});
    id::register_in_entity_table(table, next_id, e);
    return next_id++;
  };
  const std::uint64_t leaving_id = with_id(leaving), mate_id = with_id(mate);
  teams.members[1] = {leaving_id, mate_id};
  teams.member_to_team[leaving_id] = teams.member_to_team[mate_id] = 1;
  const ecs::Entity place = f.world.create_entity();
  f.world.insert(place, entities::EntityTypeComponent{entities::EntityType::Place});
  hierarchy::ChildComponent link;
  link.parent = leaving;
  f.world.insert(place, link);
  f.world.insert(leaving, hierarchy::ParentComponent{{place}});
  const std::uint64_t place_id = with_id(place);
  f.world.maintain();

  f.network(mate).outgoing.clear();
  leaving_client.send(InboundEvent::close("bye"));
  f.tick(61.0);
  f.tick(61.0);
  ASSERT_FALSE(f.world.is_alive(leaving));
  ASSERT_TRUE(f.world.is_alive(place)) << "the building stays in the world with its new owner";
  EXPECT_EQ(f.world.get<hierarchy::ChildComponent>(place)->parent, mate);
  std::vector<protos::ReplicateChildAdded> told;
  for (const auto& message : f.network(mate).outgoing) {
    if (const auto* added = message.as<protos::ReplicateChildAdded>()) told.push_back(*added);
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].id, place_id);
  EXPECT_EQ(told[0].ty, entities::entity_type_code(entities::EntityType::Place));
}

// A quitting player's join requests go first, then it leaves its team, whose
// next member leads it.
TEST(FinalQuitTeams, TheQuittingPlayersRequestsGoAndItLeavesItsTeam) {
  QuitWorld f;
  f.world.insert_resource(teams::TeamManager{});
  auto [leaving, leaving_client] = f.admitted();
  f.make_player(leaving, "Ann", true);
  f.world.write<id::IdComponent>().insert(leaving, id::IdComponent{100});
  id::register_in_entity_table(f.world.fetch_mut<id::EntityTable>(), 100, leaving);
  auto& teams = f.world.fetch_mut<teams::TeamManager>();
  teams.create_team("Ours", 100);
  teams.create_team("Theirs", 200);
  teams.add_join_request(0, 101);
  teams.approve_join_request(0, 100);
  teams.add_join_request(1, 100);
  (void)teams.take_changes();
  f.world.maintain();

  leaving_client.send(InboundEvent::close("bye"));
  f.tick(61.0);
  f.tick(61.0);
  ASSERT_FALSE(f.world.is_alive(leaving));
  const auto& after = f.world.fetch<teams::TeamManager>();
  EXPECT_TRUE(after.join_requests.empty());
  EXPECT_FALSE(after.team_of(100));
  EXPECT_EQ(after.team_admin(0), 101u);
  const std::vector<teams::TeamChange> expected = {teams::JoinRequestRemoved{{1, 1, 100}},
                                                   teams::MemberLeave{0, 100}, teams::BecomeAdmin{0, 101}};
  EXPECT_EQ(after.changelog, expected);
}

// The life's statistics leave with the player: the event carries them and
// the session record is gone; other players' records stay.
TEST(FinalQuitStatistics, TheDisconnectCarriesTheLifesStatisticsOutOfTheSessionRecords) {
  QuitWorld f;
  auto& statistics = f.world.insert_resource(stats::StatisticsData{});
  const ecs::ReaderId quits = f.world.fetch_mut<ecs::EventChannel<DisconnectedEvent>>().register_reader();
  auto [leaving, leaving_client] = f.admitted();
  f.make_player(leaving, "Ann", true);
  f.world.write<id::IdComponent>().insert(leaving, id::IdComponent{100});
  f.sign_in(leaving, "u1");
  stats::record_statistic(statistics, 100, stats::statistic_event(stats::StatisticKind::Kill, 8));
  stats::record_statistic(statistics, 200, stats::statistic_event(stats::StatisticKind::Build, 30));
  f.world.maintain();

  leaving_client.send(InboundEvent::close("bye"));
  f.tick(61.0);
  f.tick(61.0);
  ASSERT_FALSE(f.world.is_alive(leaving));
  const auto events = f.world.fetch<ecs::EventChannel<DisconnectedEvent>>().read(quits);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].user_id, std::optional<std::string>("u1"));
  EXPECT_EQ(events[0].id, 100u);
  EXPECT_EQ(events[0].statistics.kill, (stats::StatisticCounts{{8, 1}}));
  const auto& left = f.world.fetch<stats::StatisticsData>().records;
  EXPECT_FALSE(left.contains(100));
  EXPECT_TRUE(left.contains(200));
}

// ---- the save of a player marked for saving ----

struct SaveWorld : QuitWorld {
  ecs::ReaderId analytics = world.fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>().register_reader();
  ecs::ReaderId snapshots;

  SaveWorld() {
    world.insert_resource(stats::StatisticsData{});
    snapshots = world.insert_resource(ecs::EventChannel<authentication::AddGlobalStatisticEvent>{}).register_reader();
  }

  // A signed-in player with 7 logs in slot 4, the id given and progress left to report.
  ecs::Entity player(const std::string& user, std::uint64_t id) {
    auto [e, client] = admitted();
    clients.push_back(std::move(client));
    make_player(e, "Ann", true);
    auto items = inventory::new_player_inventory();
    items.grid.slots[4].stack = log_stack(7);
    world.insert(e, std::move(items));
    world.insert(e, accounts::AutoSaveComponent{});
    world.write<id::IdComponent>().insert(e, id::IdComponent{id});
    sign_in(e, user);
    auto& cached = world.fetch_mut<authentication::AuthCache>().users.at(user);
    cached.best_entity = e;
    cached.best_level = 3;
    cached.progress_state = 1;
    return e;
  }

  // The requests sent so far, without closing the queue.
  std::vector<RepositoryRequest> sent() {
    std::vector<RepositoryRequest> out;
    while (queue->size() > 0) out.push_back(*queue->pop());
    return out;
  }
  std::size_t inventories_saved() {
    std::size_t n = 0;
    for (const auto& event : world.fetch<ecs::EventChannel<accounts::AnalyticsEvent>>().read(analytics)) {
      if (event.name == std::optional<std::string>("player_inventory_serialized")) ++n;
    }
    return n;
  }

  std::vector<TestClient> clients;
};

// A marked player is saved in the next run as its final quit saves it (the
// rank report, the statistics of its life so far, the inventory record and
// the removal of the per-server one) but plays on: it keeps its items, its
// statistics and its link, and the mark is cleared. Pvp and battle royale
// keep no inventories, as at the quit.
TEST(AutosaveOfAMarkedPlayer, SavesWhatTheQuitWouldAndLetsThePlayerPlayOn) {
  using gamemode::GameMode;
  struct Case {
    GameMode mode;
    std::vector<std::string> inventory_requests;
  };
  const Case cases[] = {
      {GameMode::Standard, {"set serialized_player_inventory", "delete serialized_player_inventory_eu-1"}},
      {GameMode::Pvp, {}},
      {GameMode::BattleRoyale, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    SaveWorld f;
    f.world.fetch_mut<gamemode::GameModeResource>().mode = c.mode;
    const ecs::Entity e = f.player("user-1", 100);
    stats::record_statistic(f.world.fetch_mut<stats::StatisticsData>(), 100,
                            stats::statistic_event(stats::StatisticKind::Kill, 8));
    f.tick();
    EXPECT_TRUE(f.sent().empty()) << "nothing saved unmarked";

    f.world.get_mut<accounts::AutoSaveComponent>(e)->save = true;
    f.tick();
    const auto requests = f.sent();
    EXPECT_EQ(describe(requests), c.inventory_requests);
    const auto ranks = std::count_if(requests.begin(), requests.end(), [](const RepositoryRequest& r) {
      return std::holds_alternative<request::ChangeRank>(r);
    });
    EXPECT_EQ(ranks, 1) << "the progress left to report goes out";
    const auto snapshots = f.world.fetch<ecs::EventChannel<authentication::AddGlobalStatisticEvent>>().read(f.snapshots);
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_TRUE(snapshots[0].life_goes_on);
    EXPECT_EQ(snapshots[0].uid, "user-1");
    EXPECT_EQ(snapshots[0].id, 100u);
    EXPECT_EQ(snapshots[0].statistics.kill, (stats::StatisticCounts{{8, 1}}));

    ASSERT_TRUE(f.world.is_alive(e));
    EXPECT_FALSE(f.world.get<accounts::AutoSaveComponent>(e)->save) << "the mark is cleared";
    ASSERT_TRUE(f.world.get<inventory::InventoryComponent>(e)->grid.slots[4].stack);
    EXPECT_EQ(f.world.get<inventory::InventoryComponent>(e)->grid.slots[4].stack->count, 7u) << "the items stay";
    EXPECT_TRUE(f.world.fetch<stats::StatisticsData>().records.contains(100)) << "the life goes on";
    EXPECT_EQ(f.world.fetch<authentication::AuthCache>().users.at("user-1").entities.size(), 1u);
    if (!c.inventory_requests.empty()) {
      const auto& set = std::get<request::SetUserEntity>(requests[1]);
      inventory::ItemsDatabase database;
      database.records[inventory::item::Log] = log_stack(1).item;
      auto record = inventory::read_saved_inventory(set.value, database);
      ASSERT_TRUE(record) << record.error();
      EXPECT_EQ(record->state, "disconnect") << "read back at the next spawn as a quit's record is";
      EXPECT_EQ(record->inventory.grid.slots[4].stack->count, 7u);
    }
    f.tick();
    EXPECT_TRUE(f.sent().empty()) << "saved once";
  }
}

// Every player is marked one period after the save first sees it and every
// period after: twelve players who came in one tick are saved at most four a
// run, and none twice within a period.
TEST(AutosaveOfAMarkedPlayer, ThePeriodicSaveMarksEveryPlayerOncePerPeriodAFewARunAtMost) {
  SaveWorld f;
  constexpr std::size_t kPlayers = 12;
  constexpr double kPeriod = 1.0;
  for (std::size_t i = 0; i < kPlayers; ++i) (void)f.player("user-" + std::to_string(i), 100 + i);
  std::map<std::string, std::vector<double>> saved_at;
  std::size_t most_in_one_run = 0;
  const double start = f.world.fetch<core::gameworld::Time>().total + 0.05;  // the first run below
  for (int run = 0; run < 70; ++run) {  // 3.5 seconds of 0.05
    f.tick();
    const double now = f.world.fetch<core::gameworld::Time>().total;
    save_marked_players(f.world);
    mark_players_due(f.world, kPeriod);
    std::size_t this_run = 0;
    for (const auto& r : f.sent()) {
      if (const auto* set = std::get_if<request::SetUserEntity>(&r)) {
        saved_at[set->uid].push_back(now);
        ++this_run;
      }
    }
    most_in_one_run = std::max(most_in_one_run, this_run);
  }
  EXPECT_LE(most_in_one_run, 4u);
  ASSERT_EQ(saved_at.size(), kPlayers);
  for (const auto& [user, times] : saved_at) {
    SCOPED_TRACE(user);
    ASSERT_GE(times.size(), 3u);
    EXPECT_LE(times.front() - start, kPeriod + 0.05 * (1 + kPlayers / 4) + 1e-9) << "the first save within a period";
    for (std::size_t i = 1; i < times.size(); ++i) {
      EXPECT_GE(times[i] - times[i - 1], kPeriod - 1e-9);
      EXPECT_LE(times[i] - times[i - 1], kPeriod + 0.05 * (1 + kPlayers / 4));
    }
  }

  // No period: nobody is marked.
  SaveWorld off;
  const ecs::Entity e = off.player("user-x", 300);
  for (int run = 0; run < 100; ++run) {
    off.tick();
    mark_players_due(off.world, 0.0);
  }
  EXPECT_FALSE(off.world.get<accounts::AutoSaveComponent>(e)->save);
}

}  // namespace final_quit_cases
}  // namespace velmoran::modules::network::testing
