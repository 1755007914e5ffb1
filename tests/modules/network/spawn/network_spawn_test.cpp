// Spawning: the admission checks in order, the new player, its placement,
// the session restore and the final quit of a signed-in player.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "modules/network/protos/auth.msg.h"
#include "modules/network/protos/team.msg.h"
#include "modules/network/spawn/spawn_fixture.h"

namespace velmoran::modules::network::testing {
namespace network_spawn_cases {

using protos::MessageType;

class NetworkSpawn : public ::testing::Test, public SpawnFixture {};

// What a spectator got back for its request: the refusal text, "banned",
// "spawned", or "" for no answer at all.
std::string outcome(SpawnFixture& f, ecs::Entity spectator, std::uint64_t id) {
  if (!f.world.is_alive(spectator)) {
    const auto player = f.entity_with_id(id);
    return player && f.is_player(*player) ? "spawned" : "gone";
  }
  std::string out;
  for (const auto& m : f.network(spectator).outgoing) {
    if (const auto* lockdown = m.as<protos::ServerLockdown>()) out += lockdown->msg;
    if (m.as<protos::ServerBanned>()) out += "banned";
  }
  return out;
}

TEST_F(NetworkSpawn, AdmissionChecksRunInOrderAndTheFirstFailingOneAnswers) {
  struct Case {
    const char* what;
    std::uint32_t players;
    bool signed_in;
    bool subscribed;
    bool privileged;
    bool good_code;
    bool banned_address;
    bool lockdown;
    bool prestige_pending;
    const char* expected;
  };
  const Case cases[] = {
      {"admitted", 0, true, true, false, true, false, false, false, "spawned"},
      {"full before everything", 10, false, false, false, false, true, true, false, "Server is full"},
      {"full, privileged goes on", 10, true, true, true, true, false, false, false, "spawned"},
      {"not signed in, two players", 2, false, false, false, true, false, false, false, "Must authenticate"},
      {"not signed in, one player", 1, false, false, false, true, false, false, false, "Must subscribe"},
      {"signed in, no subscription", 5, true, false, false, true, false, false, false, "Must subscribe"},
      {"wrong integrity answer", 0, true, true, false, false, false, false, false, "banned"},
      {"banned address", 0, true, true, false, true, true, false, false, "banned"},
      {"banned address, privileged with a good answer", 0, true, true, true, true, true, false, false, "spawned"},
      {"banned address, privileged with a bad answer", 0, true, true, true, false, true, false, false, "banned"},
      {"lockdown", 0, true, true, false, true, false, true, false, "closed for now"},
      {"lockdown, privileged", 0, true, true, true, true, false, true, false, "spawned"},
      {"prestige under way: no answer", 0, true, true, false, true, false, false, true, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpawnFixture f;
    auto [spectator, client] = f.admitted("10.0.0." + std::to_string(++n));
    const std::uint64_t id = f.world.get<id::IdComponent>(spectator)->id;
    f.info->player_count = c.players;
    if (c.signed_in) {
      f.sign_in(spectator, "user-1", c.subscribed);
      f.cached("user-1")->prestige_pending = c.prestige_pending;
    }
    if (c.privileged) {
      authentication::BadgeComponent badges;
      badges.badges.set({3});
      (void)f.world.write<authentication::BadgeComponent>().insert(spectator, std::move(badges));
    }
    if (c.banned_address) f.world.fetch_mut<admin::BanList>().until["10.0.0." + std::to_string(n)] = 1e9;
    if (c.lockdown) f.world.fetch_mut<admin::Lockdown>() = {"closed for now", 1e9};
    protos::Spawn request = f.request_for(spectator);
    if (!c.good_code) request.spawn_code = "7::7::00000000000000000000000000000000";
    f.requests[spectator] = request;
    f.tick_spawn();
    EXPECT_EQ(outcome(f, spectator, id), c.expected);
  }
}

TEST_F(NetworkSpawn, TwoSpectatorsOfOneUserInOneTickTheLaterIsBanned) {
  auto [first, c1] = admitted("10.0.0.1");
  auto [second, c2] = admitted("10.0.0.2");
  sign_in(first, "user-1");
  sign_in(second, "user-1");
  const std::uint64_t first_id = world.get<id::IdComponent>(first)->id;
  const std::uint64_t second_id = world.get<id::IdComponent>(second)->id;
  requests[first] = request_for(first);
  requests[second] = request_for(second);
  tick_spawn();
  EXPECT_EQ(outcome(*this, first, first_id), "spawned");
  EXPECT_EQ(outcome(*this, second, second_id), "banned");
}

TEST_F(NetworkSpawn, ANewPlayerTakesOverTheClientItsIdAndItsAccount) {
  auto [spectator, client] = admitted();
  sign_in(spectator, "user-1");
  cached("user-1")->data.badges = {0, 3};
  authentication::BadgeComponent badges;
  badges.badges.set({0});
  (void)world.write<authentication::BadgeComponent>().insert(spectator, std::move(badges));
  const std::uint64_t id = world.get<id::IdComponent>(spectator)->id;
  auto spawned = world.fetch_mut<ecs::EventChannel<PlayerSpawnedEvent>>().register_reader();
  protos::Spawn request = request_for(spectator, "  <Bob>  ");
  request.hide_badges = true;
  request.primary_color_idx = 2.0f;
  requests[spectator] = request;
  tick_spawn();

  ASSERT_FALSE(world.is_alive(spectator));
  const auto player = entity_with_id(id);
  ASSERT_TRUE(player.has_value());
  ASSERT_TRUE(is_player(*player));
  NetworkComponent& net = network(*player);
  ASSERT_TRUE(net.connection.has_value());
  ASSERT_FALSE(net.outgoing.empty());
  const auto* first = net.outgoing.front().as<protos::PlayerSpawn>();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(net.session.has_value());
  EXPECT_EQ(first->session, *net.session);
  EXPECT_EQ(net.session->size(), 36u);
  EXPECT_TRUE(net.counted_as_player);
  EXPECT_EQ(info->player_count.load(), 1u);
  EXPECT_GT(net.survival_start, 0.0);
  EXPECT_EQ(net.survival_start, world.fetch<core::gameworld::Time>().total) << "its survival starts at the spawn";

  EXPECT_EQ(world.get<teams::NameComponent>(*player)->name.value, "[Bob]");
  EXPECT_EQ(world.get<accounts::AppearanceComponent>(*player)->skin_idx.value, 4);
  EXPECT_EQ(world.get<accounts::AppearanceComponent>(*player)->primary_color_idx.value, 2.0f);
  EXPECT_EQ(world.get<experience::ExperienceComponent>(*player)->level.value, 7);
  EXPECT_EQ(world.get<authentication::AuthenticationComponent>(*player)->user_id, "user-1");
  const auto* player_badges = world.get<authentication::BadgeComponent>(*player);
  ASSERT_NE(player_badges, nullptr);
  EXPECT_EQ(player_badges->badges.value, (std::vector<authentication::BadgeKind>{0, 16}));
  EXPECT_TRUE(player_badges->hide_badges.value);
  const auto& entities = cached("user-1")->entities;
  EXPECT_EQ(std::vector<ecs::Entity>(entities.begin(), entities.end()), std::vector<ecs::Entity>{*player});
  EXPECT_EQ(world.get<buff::BuffComponent>(*player)->buffs.count(buff::BuffKind::NoDamage), 1u);

  const auto events = world.fetch<ecs::EventChannel<PlayerSpawnedEvent>>().read(spawned);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].entity, *player);
  EXPECT_FALSE(events[0].restored);
  ASSERT_TRUE(events[0].user.has_value());
  EXPECT_EQ(events[0].user->id, "user-1");
}

TEST_F(NetworkSpawn, PlacementFollowsTheGameModeAndTheSpawnPoints) {
  {
    // No spawn point and no search: the default point.
    auto [spectator, client] = admitted();
    sign_in(spectator, "user-1");
    const std::uint64_t id = world.get<id::IdComponent>(spectator)->id;
    requests[spectator] = request_for(spectator);
    tick_spawn();
    const auto player = entity_with_id(id);
    ASSERT_TRUE(player.has_value());
    EXPECT_EQ(world.get<TransformComponent>(*player)->position.get(), (Vec2{5.0f, 5.0f}));
  }
  {
    // In trade mode the spawn point itself, even with the search on.
    SpawnFixture f;
    f.spawn = NetworkSpawnSystem(spawn_settings(true));
    f.world.fetch_mut<gamemode::GameModeResource>().mode = gamemode::GameMode::Trade;
    const ecs::Entity point = f.world.create_entity();
    (void)f.world.write<entities::SpawnPointComponent>().insert(point, {});
    (void)f.world.write<TransformComponent>().insert(point, TransformComponent(Vec2{40.0f, 60.0f}, 0.0f));
    auto [spectator, client] = f.admitted();
    f.sign_in(spectator, "user-1");
    const std::uint64_t id = f.world.get<id::IdComponent>(spectator)->id;
    f.requests[spectator] = f.request_for(spectator);
    f.tick_spawn();
    const auto player = f.entity_with_id(id);
    ASSERT_TRUE(player.has_value());
    EXPECT_EQ(f.world.get<TransformComponent>(*player)->position.get(), (Vec2{40.0f, 60.0f}));
  }
}

// Spawns a signed-in player and lets its client go; the player stays behind.
struct LeftBehind {
  ecs::Entity player;
  std::uint64_t id = 0;
  std::string session;
};

LeftBehind spawn_and_leave(SpawnFixture& f, const std::string& user, bool close = true) {
  auto [spectator, client] = f.admitted();
  const std::uint64_t id = f.world.get<id::IdComponent>(spectator)->id;
  if (user.empty()) {
    // A client without an account never passes the spawn checks; such a
    // player can only be one made before, so it is made here by hand.
    f.make_player(spectator, "Anon", true);
  } else {
    f.sign_in(spectator, user);
    f.requests[spectator] = f.request_for(spectator);
    f.tick_spawn();
  }
  const ecs::Entity player = *f.entity_with_id(id);
  f.network(player).outgoing.clear();
  if (close) {
    client.send(InboundEvent::broken());
    f.tick_spawn();
  }
  return {player, id, f.network(player).session.value_or("")};
}

TEST_F(NetworkSpawn, AReturningClientTakesItsPlayerBackBySession) {
  const LeftBehind left = spawn_and_leave(*this, "user-1");
  ASSERT_FALSE(network(left.player).connection.has_value());
  ASSERT_TRUE(world.fetch<DelayedDisconnects>().entries.contains(left.player));
  (void)world.write<authentication::BadgeComponent>().insert(left.player, authentication::BadgeComponent{});

  auto [spectator, client] = admitted();
  sign_in(spectator, "user-1");
  protos::Spawn request = request_for(spectator);
  request.session = left.session;
  request.hide_badges = true;
  requests[spectator] = request;
  tick_spawn();

  EXPECT_TRUE(network(left.player).connection.has_value());
  EXPECT_FALSE(world.fetch<DelayedDisconnects>().entries.contains(left.player));
  EXPECT_EQ(info->player_count.load(), 1u);
  const auto types = queued_types(left.player);
  const std::vector<MessageType> expected_start = {
      protos::IntegrityCheckRequest::kMessageType, protos::AssignId::kMessageType, protos::PlayerSpawn::kMessageType,
      protos::Authorized::kMessageType,            protos::UnlockItems::kMessageType,
      protos::UnlockBuildings::kMessageType,       protos::UnlockSkins::kMessageType,
      protos::UnlockItemSkins::kMessageType,       protos::CoinsUpdated::kMessageType,
      protos::PremiumUpdated::kMessageType,        protos::ReplicateLocalLevel::kMessageType,
      protos::ReplicateLocalSkill::kMessageType};
  EXPECT_EQ(types, expected_start);
  const auto& out = network(left.player).outgoing;
  EXPECT_EQ(out[0].as<protos::IntegrityCheckRequest>()->request, network(left.player).integrity_request);
  EXPECT_EQ(out[1].as<protos::AssignId>()->id, left.id);
  EXPECT_EQ(out[2].as<protos::PlayerSpawn>()->session, left.session);
  EXPECT_EQ(out[3].as<protos::Authorized>()->data, "\"user-1\"");
  ASSERT_NE(world.get<authentication::BadgeComponent>(left.player), nullptr);
  EXPECT_TRUE(world.get<authentication::BadgeComponent>(left.player)->hide_badges.value);

  // The spectator is let go at once and leaves the user's list.
  world.maintain();
  tick_spawn();
  EXPECT_FALSE(world.is_alive(spectator));
  const auto& entities = cached("user-1")->entities;
  EXPECT_EQ(std::vector<ecs::Entity>(entities.begin(), entities.end()), std::vector<ecs::Entity>{left.player});
  EXPECT_EQ(info->player_count.load(), 1u);
}

TEST_F(NetworkSpawn, RestoreFindsThePlayerBySessionOnlyForTheSameUserThenByUser) {
  struct Case {
    const char* what;
    const char* owner;         // user of the player left behind ("" none)
    const char* returning;     // user of the returning client ("" none)
    bool with_session;
    bool restored;
  };
  const Case cases[] = {
      {"same user by session", "user-1", "user-1", true, true},
      {"same user without session", "user-1", "user-1", false, true},
      {"another user's session", "user-2", "user-1", true, false},
      {"signed-out player, signed-out client, by session", "", "", true, true},
      {"signed-out player, signed-in client", "", "user-1", true, false},
      {"signed-out client without session", "", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpawnFixture f;
    f.info->player_count = 0;
    const LeftBehind left = spawn_and_leave(f, c.owner);
    auto [spectator, client] = f.admitted();
    if (*c.returning) f.sign_in(spectator, c.returning);
    PendingSpawn pending;
    pending.spectator = spectator;
    if (c.with_session) pending.session = left.session;
    const auto found = find_player_to_restore(f.world, pending);
    EXPECT_EQ(found == std::optional(left.player), c.restored);
  }
  // A player of the client's own user is still found by user when the session names another's.
  SpawnFixture f;
  const LeftBehind other = spawn_and_leave(f, "user-2");
  const LeftBehind own = spawn_and_leave(f, "user-1");
  auto [spectator, client] = f.admitted();
  f.sign_in(spectator, "user-1");
  PendingSpawn pending;
  pending.spectator = spectator;
  pending.session = other.session;
  EXPECT_EQ(find_player_to_restore(f.world, pending), std::optional(own.player));
}

TEST_F(NetworkSpawn, AnOlderConnectionStillOpenIsTerminatedAndClosed) {
  auto [spectator, old_client] = admitted("10.0.0.1");
  sign_in(spectator, "user-1");
  const std::uint64_t id = world.get<id::IdComponent>(spectator)->id;
  requests[spectator] = request_for(spectator);
  tick_spawn();
  const ecs::Entity player = *entity_with_id(id);
  (void)old_client.take_sent();

  auto [again, new_client] = admitted("10.0.0.2");
  sign_in(again, "user-1");
  protos::Spawn request = request_for(again);
  request.session = *network(player).session;
  requests[again] = request;
  tick_spawn();

  const auto sent = old_client.take_sent();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_NE(decode(sent[sent.size() - 2]).as<protos::ConnectionTerminated>(), nullptr);
  EXPECT_EQ(sent.back().kind, WsMessage::Kind::Close);
  EXPECT_EQ(network(player).connection->address, std::optional<std::string>("10.0.0.2"));
}

TEST_F(NetworkSpawn, ARestoredTeamAdminHearsItsTeamAgain) {
  const LeftBehind left = spawn_and_leave(*this, "user-1");
  const LeftBehind mate = spawn_and_leave(*this, "user-2", false);
  auto& teams_table = world.fetch_mut<teams::TeamManager>();
  teams_table.members[77] = {left.id, mate.id, 999};
  for (auto [e, i] : ecs::join(world.entities(), world.read<id::IdComponent>())) {
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), i.id, e);
  }
  auto& team = *world.get_mut<teams::TeamComponent>(left.player);
  team.team_id.set(77);
  team.is_admin.set(true);

  auto [spectator, client] = admitted();
  sign_in(spectator, "user-1");
  requests[spectator] = request_for(spectator);
  tick_spawn();

  std::vector<std::uint64_t> joined;
  std::optional<std::uint64_t> set_team, admin_of;
  for (const auto& m : network(left.player).outgoing) {
    if (const auto* s = m.as<protos::SetTeamId>()) {
      if (s->team_id) set_team = s->team_id->value;
      EXPECT_TRUE(s->is_admin);
    }
    if (const auto* j = m.as<protos::NotifyMemberJoin>()) joined.push_back(j->member_id);
    if (const auto* a = m.as<protos::NotifyBecomeAdmin>()) admin_of = a->team_id;
  }
  EXPECT_EQ(set_team, std::optional<std::uint64_t>(77));
  EXPECT_EQ(joined, (std::vector<std::uint64_t>{left.id, mate.id}));
  EXPECT_EQ(admin_of, std::optional<std::uint64_t>(77));
}

TEST_F(NetworkSpawn, TheFinalQuitDetachesTheUserAndLowersEachCountOnce) {
  auto disconnected = world.fetch_mut<ecs::EventChannel<DisconnectedEvent>>().register_reader();
  const LeftBehind left = spawn_and_leave(*this, "user-1");
  ASSERT_EQ(info->player_count.load(), 1u);
  const std::uint32_t clients_before = info->client_count.load();
  // A kick on top of the running countdown: still one quit, one lowering.
  kick(network::kick(left.player, "By Administrator"));
  tick_spawn(61.0);
  tick_spawn();
  EXPECT_FALSE(world.is_alive(left.player));
  EXPECT_EQ(info->player_count.load(), 0u);
  EXPECT_EQ(info->client_count.load(), clients_before - 1);
  EXPECT_TRUE(cached("user-1")->entities.empty());
  const auto events = world.fetch<ecs::EventChannel<DisconnectedEvent>>().read(disconnected);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].user_id, std::optional<std::string>("user-1"));
  EXPECT_EQ(events[0].id, left.id);

  // A signed-in spectator quits without touching the player count.
  info->player_count = 3;
  auto [spectator, client] = admitted();
  sign_in(spectator, "user-3");
  client.send(InboundEvent::close(""));
  tick_spawn();
  tick_spawn();
  EXPECT_FALSE(world.is_alive(spectator));
  EXPECT_EQ(info->player_count.load(), 3u);
  EXPECT_TRUE(cached("user-3")->entities.empty());
}

// The restored player's full resend sets the change flags of its whole
// inventory, its transform (with a modification event), its level and its
// badges; an entity without some of them, or a dead one, is left alone.
TEST(FullResend, FlagsEveryReplicatedPartOfTheFourComponents) {
  ecs::World world;
  world.register_component<inventory::InventoryComponent>();
  world.register_component<TransformComponent>();
  world.register_component<experience::ExperienceComponent>();
  world.register_component<authentication::BadgeComponent>();
  const ecs::ReaderId moves = world.write<TransformComponent>().register_reader();
  const ecs::Entity player = world.create_entity();
  inventory::InventoryComponent items;
  items.grid.is_dirty = false;
  for (auto& slot : items.grid.slots) slot.is_dirty = false;
  world.insert(player, std::move(items));
  TransformComponent transform({3.0f, 4.0f}, 0.5f);
  transform.position.dirty = transform.rotation.dirty = false;
  world.insert(player, transform);
  experience::ExperienceComponent level;
  level.level.dirty = level.current_exp.dirty = false;
  world.insert(player, std::move(level));
  world.insert(player, authentication::BadgeComponent{});
  const ecs::Entity bare = world.create_entity();
  world.insert(bare, TransformComponent({1.0f, 1.0f}, 0.0f));
  const ecs::Entity dead = world.create_entity();
  world.insert(dead, authentication::BadgeComponent{});
  world.delete_entity(dead);
  world.maintain();
  (void)world.read<TransformComponent>().read_events(moves);

  for (const ecs::Entity e : {player, bare, dead}) flag_for_full_resend(world, e);

  const auto& flagged = *world.get<inventory::InventoryComponent>(player);
  EXPECT_TRUE(flagged.grid.is_dirty);
  EXPECT_TRUE(std::all_of(flagged.grid.slots.begin(), flagged.grid.slots.end(), [](const auto& s) { return s.is_dirty; }));
  for (const bool dirty : {flagged.active_index.dirty, flagged.cursor.dirty, flagged.hat_slot.dirty,
                           flagged.shield_slot.dirty, flagged.active_hat_type.dirty, flagged.active_item_type.dirty,
                           flagged.active_item_skin_idx.dirty, flagged.active_shield_type.dirty,
                           flagged.active_shield_skin_idx.dirty}) {
    EXPECT_TRUE(dirty);
  }
  const auto* moved = world.get<TransformComponent>(player);
  EXPECT_TRUE(moved->position.dirty && moved->rotation.dirty);
  EXPECT_EQ(moved->position.value.x, 3.0f) << "flagged, not changed";
  std::vector<std::uint32_t> announced;
  for (const auto& event : world.read<TransformComponent>().read_events(moves)) {
    if (event.kind == ecs::ComponentEventKind::modified) announced.push_back(event.index);
  }
  EXPECT_EQ(announced, (std::vector<std::uint32_t>{player.index, bare.index}));
  EXPECT_TRUE(world.get<experience::ExperienceComponent>(player)->level.dirty);
  EXPECT_TRUE(world.get<authentication::BadgeComponent>(player)->badges.dirty);
}

}  // namespace network_spawn_cases
}  // namespace velmoran::modules::network::testing
