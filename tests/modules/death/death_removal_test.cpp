// After the death step: the dead leave the world or are taken out of play,
// and a dead player's client continues as a spectator.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "modules/authentication/repository_queue.h"
#include "core/ecs/dispatcher.h"
#include "modules/authentication/user_cache.h"
#include "modules/death/systems/death_events.h"
#include "modules/death/systems/death_network_system.h"
#include "modules/death/systems/death_system.h"
#include "modules/network/protos/main.msg.h"
#include "modules/death/test_world.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"

namespace velmoran::modules::death {
namespace {

using entities::EntityType;

TEST(DeathSystem, RemovesTheDeadOrTakesRecoveringOnesOutOfPlay) {
  ecs::World world;
  testing::prepare_world_for<DeathSystem>(world);
  DeathSystem system;
  // This run comes before any death is written, so that the system is already reading the channel
  // when the deaths arrive. No set-up call does that for it here.
  system.run(world);

  const ecs::Entity creature = world.create_entity();
  const ecs::Entity player = world.create_entity();
  // An empty NetworkComponent is all that sets this entity apart from the creature. Both die with
  // recovers false, yet only the creature is expected to be deleted, because removing a networked
  // entity is left to DeathNetworkSystem.
  world.insert(player, network::NetworkComponent{});
  // The tree carries each component that a recovering death changes: its body is disabled and
  // marked for rebuild, its replication mode becomes Noone and its minimap entry is removed. The
  // rock carries none of them and must pass through the same branch untouched.
  const ecs::Entity tree = world.create_entity();
  world.insert(tree, physics::PhysicsComponent{});
  world.insert(tree, replication::ReplicationControllerComponent{});
  world.insert(tree, minimap::StaticMinimapComponent{});
  const ecs::Entity rock = world.create_entity();  // recovers, no replication controller
  // This entity is already gone when its death is read, so the system must cope with an event
  // whose entity no longer exists. The maintenance below completes the deletion before the event
  // is written.
  const ecs::Entity gone = world.create_entity();
  world.delete_entity(gone);
  world.maintain();

  auto& deaths = world.fetch_mut<ecs::EventChannel<DeathEvent>>();
  for (const auto& [e, recovers] : {std::pair{creature, false}, std::pair{player, false}, std::pair{tree, true},
                                    std::pair{rock, true}, std::pair{gone, false}}) {
    deaths.write(DeathEvent{std::nullopt, e, std::nullopt, recovers});
  }
  system.run(world);
  // The run only requests the deletion, so systems later in the same tick can still look the
  // creature up. The entity goes at the next maintain().
  EXPECT_TRUE(world.is_alive(creature)) << "deletion waits for the maintenance";
  world.maintain();

  EXPECT_FALSE(world.is_alive(creature));
  EXPECT_TRUE(world.is_alive(player));
  ASSERT_TRUE(world.is_alive(tree));
  EXPECT_FALSE(world.get<physics::PhysicsComponent>(tree)->enabled);
  EXPECT_TRUE(world.get<physics::PhysicsComponent>(tree)->rebuild) << "the built body must leave the physics world";
  EXPECT_EQ(world.get<replication::ReplicationControllerComponent>(tree)->mode, replication::ReplicationMode::Noone);
  EXPECT_FALSE(world.has<minimap::StaticMinimapComponent>(tree));
  EXPECT_TRUE(world.is_alive(rock));
}

// The readers of the deaths start with the dispatcher's set-up: a death
// announced in the very first tick is still handled in that tick, and no
// reader is added while the other readers of the channel run beside it.
TEST(DeathSystem, ADeathOfTheFirstTickLeavesTheWorldThatTick) {
  ecs::World world;
  ecs::DispatcherBuilder builder;
  builder.add(DeathEventSendSystem(DeathSettings{}, testing::items()));
  // Both readers name "death_events" as a dependency, so the deaths are written before either of
  // them reads the channel in the same tick. Without that order a death could wait until the next
  // tick.
  builder.add(DeathSystem(), {"death_events"});
  builder.add(DeathNetworkSystem(), {"death_events"});
  ecs::Dispatcher dispatcher = builder.build();
  // Set-up has to come before the first run, because this test has no empty warm-up run to start
  // the readers.
  dispatcher.setup(world);

  const ecs::Entity creature = world.create_entity();
  world.insert(creature, health::HealthComponent{});  // health 0
  world.insert(creature, id::IdComponent{5});
  world.maintain();  // entities join from the maintenance after their creation
  dispatcher.run_sequential(world);
  // The mark is checked before the maintenance, while the creature still exists; afterwards there
  // would be no entity left to ask.
  ASSERT_TRUE(world.has<DeadComponent>(creature));
  world.maintain();
  EXPECT_FALSE(world.is_alive(creature));
}

// Runs DeathNetworkSystem without DeathSystem beside it. A death that the network system ignores
// therefore leaves its entity alive, and an entity that does disappear was removed by the network
// system itself. The queue is shared with the sender stored in the world, so a test can inspect,
// drain or close it from outside.
struct NetworkDeathWorld {
  ecs::World world;
  DeathNetworkSystem system;
  std::shared_ptr<authentication::RepositoryQueue> queue;
  ecs::ReaderId statistics_out;

  // A capacity of 16 easily holds the two removals of one death. A test passes 1 to have the
  // second removal refused.
  explicit NetworkDeathWorld(std::size_t queue_capacity = 16)
      : queue(std::make_shared<authentication::RepositoryQueue>(queue_capacity)) {
    testing::prepare_world_for<DeathNetworkSystem>(world);
    world.insert_resource(authentication::RepositoryChannel{authentication::RepositorySender(queue)});
    auto info = std::make_shared<network::ServerInfo>();
    // The label turns up again as the suffix of the second saved inventory key,
    // "serialized_player_inventory_eu-1".
    info->instance_label = "eu-1";
    info->player_count = 3;
    world.insert_resource(network::SharedServerInfo{info});
    // Registered before any death, so that the statistics event a death sends is still there for
    // this reader.
    statistics_out =
        world.fetch_mut<ecs::EventChannel<authentication::AddGlobalStatisticEvent>>().register_reader();
    // A run without deaths starts the system's reading, so the first die() is not missed.
    system.run(world);
  }

  // A signed-in player of user "u1" with id 77 at (5, 6).
  ecs::Entity player() {
    const ecs::Entity e = world.create_entity();
    world.insert(e, entities::EntityTypeComponent{EntityType::Player});
    world.insert(e, id::IdComponent{77});
    world.insert(e, TransformComponent(Vec2{5.0f, 6.0f}, 0.0f));
    // The address and the integrity request are marker values: the spectator must show the same
    // ones, which proves that the client's state moved over instead of being created afresh. The
    // counted_as_player flag marks this client as one of the 3 counted players.
    network::NetworkComponent network;
    network.connection.emplace();
    network.connection->address = "10.0.0.1";
    network.integrity_request = "check";
    network.counted_as_player = true;
    world.insert(e, std::move(network));
    world.insert(e, authentication::AuthenticationComponent{"u1"});
    backend::UserData data;
    data.id = "u1";
    data.session_token = "token";
    // The cached user data ties "u1" to this entity, alongside the AuthenticationComponent, so the
    // player is signed in on both sides before it dies.
    authentication::auth_cache_insert(world.fetch_mut<authentication::AuthCache>(), data, e);
    return e;
  }

  // Plays one death to its end: the event is written, the system handles it, and the maintenance
  // applies the deletions and creations. Checks after this call see the settled world. DeathSystem
  // does not run here, so recovers only affects what the network system does.
  void die(ecs::Entity e, bool recovers = false) {
    world.fetch_mut<ecs::EventChannel<DeathEvent>>().write(DeathEvent{std::nullopt, e, std::nullopt, recovers});
    system.run(world);
    world.maintain();
  }

  // Empties the queue as it reads. Requests of other kinds are popped and dropped without being
  // listed, and a second call reports only what was pushed after the first. The keys keep their
  // queue order, which the tests compare.
  std::vector<std::string> removed_keys() {
    std::vector<std::string> keys;
    while (queue->size() > 0) {
      auto request = queue->pop();
      if (const auto* removal = std::get_if<authentication::request::DeleteUserEntity>(&*request)) {
        keys.push_back(removal->name);
      }
    }
    return keys;
  }

  // Finds the spectator by entity type, since the new entity's handle is not reported to the test.
  // With no spectator the result is empty; with several, the last one visited wins.
  std::optional<ecs::Entity> spectator() {
    std::optional<ecs::Entity> found;
    ecs::join(world.entities(), world.read<entities::EntityTypeComponent>())
        .each([&](ecs::Entity e, const entities::EntityTypeComponent& t) {
          if (t.kind == EntityType::Spectator) found = e;
        });
    return found;
  }
};

TEST(DeathNetworkSystem, TheClientContinuesAsASpectatorWithItsIdAndStatistics) {
  NetworkDeathWorld w;
  const ecs::Entity dead = w.player();
  // One kill of kind 8 under the player's id 77. It must appear both in the despawn message as
  // "kill":{"8":1} and in the event handed on for the lifetime record.
  stats::record_statistic(w.world.fetch_mut<stats::StatisticsData>(), 77,
                          stats::statistic_event(stats::StatisticKind::Kill, 8));
  // The 60.0 differs on purpose from the 5.0 expected under the spectator, so a countdown copied
  // over unchanged would fail the test.
  w.world.fetch_mut<network::DelayedDisconnects>().entries[dead] = 60.0;
  w.world.insert(dead, authentication::BadgeComponent{});
  w.die(dead);

  // The network system removes the dead player's entity itself; the client lives on in a different
  // entity that has the same id.
  EXPECT_FALSE(w.world.is_alive(dead));
  const auto spectator = w.spectator();
  ASSERT_TRUE(spectator);
  EXPECT_EQ(w.world.get<id::IdComponent>(*spectator)->id, 77u);
  EXPECT_EQ(w.world.get<TransformComponent>(*spectator)->position.get(), (Vec2{5.0f, 6.0f}));
  const auto& network = *w.world.get<network::NetworkComponent>(*spectator);
  ASSERT_TRUE(network.connection);
  EXPECT_EQ(network.connection->address, "10.0.0.1");
  EXPECT_EQ(network.integrity_request, "check");
  // The despawn message must be the only one queued. The size is asserted first because the next
  // step indexes the list.
  ASSERT_EQ(network.outgoing.size(), 1u);
  const auto* despawn = network.outgoing[0].as<protos::PlayerDespawn>();
  ASSERT_NE(despawn, nullptr);
  EXPECT_EQ(despawn->stats,
            R"({"kill":{"8":1},"build":{},"gather":{},"death":{},"suicide":0,"craft":{},"days_survived":0,"shop":{}})");
  EXPECT_EQ(w.world.get<authentication::AuthenticationComponent>(*spectator)->user_id, "u1");
  EXPECT_TRUE(w.world.has<authentication::BadgeComponent>(*spectator));
  EXPECT_EQ(w.world.fetch<network::DelayedDisconnects>().entries.at(*spectator), 5.0);
  // The count started at 3 and the dead player was counted, so 2 remain: a spectator does not
  // count as a player.
  EXPECT_EQ(w.world.fetch<network::SharedServerInfo>().info->player_count.load(), 2u);

  // The life's statistics leave for the lifetime record; the next life starts empty.
  const auto handed = w.world.fetch<ecs::EventChannel<authentication::AddGlobalStatisticEvent>>().read(w.statistics_out);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].uid, "u1");
  EXPECT_EQ(handed[0].id, 77u);
  EXPECT_EQ(handed[0].statistics.kill.at(8), 1u);
  EXPECT_FALSE(w.world.fetch<stats::StatisticsData>().records.contains(77));
}

// The dead player's buildings go to a team mate, who is told of each once
// the spectator has taken the client over.
TEST(DeathNetworkSystem, TheDeadPlayersBuildingsGoToATeamMate) {
  NetworkDeathWorld w;
  const ecs::Entity dead = w.player();
  // An empty entry is enough to make Place a known building type; the test needs none of its
  // settings.
  w.world.fetch_mut<building::BuildingsConfiguration>().buildings[EntityType::Place] = {};
  auto& table = w.world.fetch_mut<id::EntityTable>();
  id::register_in_entity_table(table, 77, dead);
  const ecs::Entity mate = w.world.create_entity();
  w.world.insert(mate, id::IdComponent{78});
  id::register_in_entity_table(table, 78, mate);
  // The mate has no connection, but its outgoing list is where the notice about the building is
  // expected.
  w.world.insert(mate, network::NetworkComponent{});
  auto& teams = w.world.fetch_mut<teams::TeamManager>();
  // Membership is kept in two directions, team to members and member to team. This test writes the
  // maps directly, so it has to fill both consistently.
  teams.members[1] = {77, 78};
  teams.member_to_team[77] = teams.member_to_team[78] = 1;
  const ecs::Entity place = w.world.create_entity();
  w.world.insert(place, entities::EntityTypeComponent{EntityType::Place});
  w.world.insert(place, id::IdComponent{79});
  id::register_in_entity_table(table, 79, place);
  // The link also has two sides: the child's parent and the parent's list of children. Both are
  // set so that the building can be found from the dead player and its parent can be changed.
  hierarchy::ChildComponent link;
  link.parent = dead;
  w.world.insert(place, link);
  w.world.insert(dead, hierarchy::ParentComponent{{place}});
  w.world.maintain();

  w.die(dead);
  EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(place)->parent, mate);
  const auto& outgoing = w.world.get<network::NetworkComponent>(mate)->outgoing;
  ASSERT_EQ(outgoing.size(), 1u);
  const auto* added = outgoing[0].as<protos::ReplicateChildAdded>();
  ASSERT_NE(added, nullptr);
  // The notice names the building by its id 79, not by the id of either player.
  EXPECT_EQ(added->id, 79u);
  EXPECT_EQ(added->ty, entities::entity_type_code(EntityType::Place));
}

// A life's requests to join other teams end with it; the player's own team
// membership stays with the id its spectator keeps.
TEST(DeathNetworkSystem, TheDeadPlayersJoinRequestsGoAndItsTeamStays) {
  NetworkDeathWorld w;
  const ecs::Entity dead = w.player();
  auto& teams = w.world.fetch_mut<teams::TeamManager>();
  // The teams are numbered from 0 in order of creation, so "Mine" is 0 and "Other" is 1. Both join
  // requests below go to team 1 and get the ids 0 and 1; only request 0, from player 77, should
  // disappear.
  teams.create_team("Mine", 77);
  teams.create_team("Other", 80);
  teams.add_join_request(1, 77);
  teams.add_join_request(1, 81);
  (void)teams.take_changes();
  w.die(dead);
  const auto& after = w.world.fetch<teams::TeamManager>();
  EXPECT_EQ(after.join_requests, (std::vector<teams::JoinRequest>{{1, 1, 81}}));
  // The changes made while setting up were taken before the death, so the single entry left comes
  // from the death itself.
  ASSERT_EQ(after.changelog.size(), 1u);
  EXPECT_EQ(after.changelog[0], teams::TeamChange(teams::JoinRequestRemoved{{0, 1, 77}}));
  EXPECT_EQ(after.team_of(77), 0u);
}

TEST(DeathNetworkSystem, SavedInventoryKeysAreRemovedOutsidePvpModes) {
  struct Case {
    gamemode::GameMode mode;
    std::vector<std::string> keys;
  } cases[] = {
      {gamemode::GameMode::Standard, {"serialized_player_inventory", "serialized_player_inventory_eu-1"}},
      {gamemode::GameMode::Pvp, {}},
      {gamemode::GameMode::BattleRoyale, {}},
  };
  // Each mode gets a fresh world, so no queued request or spectator carries over from the case
  // before.
  for (const auto& c : cases) {
    NetworkDeathWorld w;
    w.world.fetch_mut<gamemode::GameModeResource>().mode = c.mode;
    w.die(w.player());
    EXPECT_EQ(w.removed_keys(), c.keys) << static_cast<int>(c.mode);
  }
}

TEST(DeathNetworkSystem, AFullRepositoryQueueNeverBlocksAndRefusedRemovalsGoFirstNextTick) {
  // With room for one request, the first key is queued and the second is refused. The system keeps
  // the refused one and does not wait for space.
  NetworkDeathWorld w(1);
  w.die(w.player());
  EXPECT_EQ(w.system.waiting_requests(), 1u);
  EXPECT_EQ(w.removed_keys(), std::vector<std::string>{"serialized_player_inventory"});
  // No new death is written: draining the queue freed its one slot, and an ordinary run must send
  // the waiting request by itself.
  w.system.run(w.world);
  EXPECT_EQ(w.system.waiting_requests(), 0u);
  EXPECT_EQ(w.removed_keys(), std::vector<std::string>{"serialized_player_inventory_eu-1"});

  // A closed queue will never take them: they are dropped.
  NetworkDeathWorld closed(1);
  // Closed before the death, so both removals are refused for good. Keeping them would leave a
  // list that can never be emptied.
  closed.queue->close(std::chrono::steady_clock::now());
  closed.die(closed.player());
  EXPECT_EQ(closed.system.waiting_requests(), 0u);
}

TEST(DeathNetworkSystem, RecoveringAndUnconnectedDeathsAreLeftAlone) {
  NetworkDeathWorld w;
  const ecs::Entity recovering = w.player();
  // A recovering player keeps its entity and its client, although it is connected and signed in
  // just like the players that become spectators elsewhere.
  w.die(recovering, true);
  EXPECT_TRUE(w.world.is_alive(recovering));
  // The creature has no NetworkComponent, so there is no client to hand over. It stays alive here
  // because deleting such entities is DeathSystem's work, which this world does not run.
  const ecs::Entity creature = w.world.create_entity();
  w.die(creature);
  EXPECT_TRUE(w.world.is_alive(creature));
  EXPECT_FALSE(w.spectator());
}

}  // namespace
}  // namespace velmoran::modules::death
