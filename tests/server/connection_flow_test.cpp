// A client's session end to end in one process: the world set up as the
// server sets it up (bundled settings and map), the game loop ticked by the
// test, and game clients that connect over loopback WebSocket with a ticket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "connection_flow.h"
#include "modules/network/protos/auth.msg.h"
#include "utils/uuid.h"

namespace velmoran::server {
namespace {

// One plain HTTP/1.0 GET on loopback; the whole answer as text.
std::string http_get(std::uint16_t port, const std::string& target) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET " + target + " HTTP/1.0\r\nHost: localhost\r\n\r\n";
    if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      ssize_t n = 0;
      while ((n = ::read(fd, buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return answer;
}

TEST_F(ConnectionFlow, TheMetricSetTheWorldRefreshesIsTheOneTheWebServerAnswers) {
  // The first tick registers the metric set's readers; connections count after it.
  tick_once();
  auto client = connect();
  ASSERT_TRUE(tick_until([&](ecs::World& w) { return connected(w).size() == 1; }));
  tick_once();
  const std::string answer = http_get(port_, "/metricset");
  EXPECT_NE(answer.find("200 OK"), std::string::npos) << answer;
  EXPECT_NE(answer.find("{\"client_count\":1,"), std::string::npos) << answer;
  EXPECT_NE(answer.find("\"connection_events\":1,"), std::string::npos) << answer;
}

TEST_F(ConnectionFlow, StartUpFramesIdBatchesInputsAndAKickThatSparesTheOtherClient) {
  auto first = connect();
  ASSERT_TRUE(tick_until([&](ecs::World& w) { return connected(w).size() == 1; }));

  // The start-up frames arrive one per message, in order.
  const std::vector<MessageType> expected_start = {
      MessageType::ConfigurationFile, MessageType::ConfigurationFile, MessageType::ConfigurationFile,
      MessageType::ConfigurationFile, MessageType::ConfigurationFile, MessageType::ConfigurationFile,
      MessageType::ConfigurationFile, MessageType::ConfigurationFile, MessageType::ConfigurationFile,
      MessageType::ServerGameMode,    MessageType::ServerState,       MessageType::IntegrityCheckRequest,
      MessageType::MapData,           MessageType::MapDataPatch};
  std::vector<protos::ConfigurationFile_ConfigType> config_types;
  for (MessageType type : expected_start) {
    AnyMessage m = decode(next_frame(*first));
    ASSERT_EQ(m.type, type);
    if (const auto* file = m.as<protos::ConfigurationFile>()) config_types.push_back(file->configType);
  }
  using CT = protos::ConfigurationFile_ConfigType;
  EXPECT_EQ(config_types, (std::vector<CT>{CT::ENTITIES, CT::ITEMS, CT::BUILD, CT::CRAFT, CT::UNLOCKED, CT::SHOP,
                                           CT::SKIN, CT::WEAPON_SKIN, CT::LOCALKIT}));

  // The spectator's id follows in a batch.
  std::uint64_t id = 0;
  ecs::Entity spectator;
  ASSERT_TRUE(tick_until([&](ecs::World& w) {
    const auto c = connected(w);
    if (c.empty() || !w.read<modules::id::IdComponent>().get(c[0])) return false;
    spectator = c[0];
    id = w.read<modules::id::IdComponent>().get(c[0])->id;
    return true;
  }));
  loop_->tick();
  const auto assign = unpack(next_frame(*first));
  ASSERT_FALSE(assign.empty());
  ASSERT_NE(assign[0].as<protos::AssignId>(), nullptr);
  EXPECT_EQ(assign[0].as<protos::AssignId>()->id, id);
  // Behind it, the spectator's first view: every entity it sees, in full.
  for (std::size_t i = 1; i < assign.size(); ++i) EXPECT_EQ(assign[i].type, MessageType::ReplicateAdd) << i;

  // Ping (echoed by the transport), SetViewportSize and InputMsg reach the world.
  const protos::FrameCodec codec(mask_);
  protos::Ping ping;
  ping.time = 77;
  protos::SetViewportSize viewport;
  viewport.width = 30.0f;
  viewport.height = 20.0f;
  protos::InputMsg input;
  input.primary_action = true;
  input.primary_action_changed = true;
  first->send_frame(codec.encode_frame(ping));
  first->send_frame(codec.encode_frame(viewport));
  first->send_frame(codec.encode_frame(input));
  EXPECT_EQ(next_non_replication(*first).front().type, MessageType::Ping);
  std::set<MessageType> seen;
  ASSERT_TRUE(tick_until([&](ecs::World& w) {
    for (const AnyMessage& m : w.read<NetworkComponent>().get(spectator)->received) seen.insert(m.type);
    return seen.size() == 3;
  }));
  {
    std::lock_guard lock(game_->world->lock);
    const NetworkComponent& n = *game_->world->world.read<NetworkComponent>().get(spectator);
    EXPECT_FLOAT_EQ(n.viewport.width, 30.0f);
    EXPECT_FLOAT_EQ(n.viewport.height, 20.0f);
    EXPECT_GT(n.last_ping_time, 0.0);
  }

  // Queued messages leave in batches flushed past 4096 bytes: four of about
  // 2,000 bytes give a batch of three and a batch of one.
  {
    std::lock_guard lock(game_->world->lock);
    NetworkComponent& n = *game_->world->world.write<NetworkComponent>().get_mut(spectator);
    for (int i = 0; i < 4; ++i) {
      protos::ServerState state;
      state.message = std::string(2000, static_cast<char>('a' + i));
      modules::network::queue_message(n, std::move(state));
    }
  }
  loop_->tick();
  const auto batch1 = next_non_replication(*first);
  const auto batch2 = without_replication(first->read_frame());
  ASSERT_EQ(batch1.size(), 3u);
  ASSERT_EQ(batch2.size(), 1u);
  EXPECT_EQ(batch2[0].as<protos::ServerState>()->message, std::string(2000, 'd'));

  // A garbage frame from a second client kicks it with the reason; the first stays.
  auto second = connect();
  ASSERT_TRUE(tick_until([&](ecs::World& w) { return connected(w).size() == 2; }));
  for (std::size_t i = 0; i < expected_start.size(); ++i) next_frame(*second);
  second->send_frame(WireBytes{0x00, 0xff, 0x12, 0x34});
  // The kick is carried out in the tick after the frame was refused, and the
  // kicked spectator quits in that tick.
  ASSERT_TRUE(tick_until([&](ecs::World& w) { return connected(w).size() == 1; }));
  std::optional<std::string> reason;
  while (!reason) {
    const auto frame = second->try_read_frame(std::chrono::seconds(10));
    ASSERT_TRUE(frame.has_value()) << "no ServerKicked";
    const AnyMessage m = decode(*frame);
    if (const auto* kicked = m.as<protos::ServerKicked>()) reason = kicked->reason;
  }
  ASSERT_TRUE(reason.has_value());
  EXPECT_EQ(*reason, "Can not decode message");
  EXPECT_TRUE(second->read_until_end());

  first->send_frame(codec.encode_frame(ping));
  EXPECT_EQ(next_non_replication(*first).front().type, MessageType::Ping);
  ASSERT_TRUE(tick_until([&](ecs::World& w) { return connected(w).size() == 1; }));
}

// Reads the client's frames (batches unpacked) until `wanted` has been seen,
// giving up after `limit` frames.
std::vector<AnyMessage> read_until(ConnectionFlow& flow, GameClient& client, MessageType wanted, int limit = 40);

TEST_F(ConnectionFlow, ASignedInClientSpawnsAndTakesItsPlayerBackWithItsSession) {
  const protos::FrameCodec codec(mask_);

  auto client = connect();
  const auto [spectator, challenge] = join(*client);
  std::uint64_t id = 0;
  {
    std::lock_guard lock(game_->world->lock);
    id = game_->world->world.read<modules::id::IdComponent>().get(spectator)->id;
  }
  sign_in(spectator);
  const std::optional<ecs::Entity> player = spawn(*client, spectator, challenge);
  ASSERT_TRUE(player.has_value());
  // The spectator's own AssignId may come first; the player's batch starts
  // with PlayerSpawn and AssignId follows it.
  auto spawned = read_until(*this, *client, MessageType::PlayerSpawn);
  auto at = std::find_if(spawned.begin(), spawned.end(), [](const AnyMessage& m) { return m.as<protos::PlayerSpawn>(); });
  ASSERT_NE(at, spawned.end());
  const std::string session = at->as<protos::PlayerSpawn>()->session;
  EXPECT_EQ(session.size(), 36u);
  std::vector<AnyMessage> after(std::make_move_iterator(at + 1), std::make_move_iterator(spawned.end()));
  if (after.empty()) after = read_until(*this, *client, MessageType::AssignId);
  ASSERT_FALSE(after.empty());
  ASSERT_NE(after.front().as<protos::AssignId>(), nullptr) << "AssignId follows PlayerSpawn";
  EXPECT_EQ(after.front().as<protos::AssignId>()->id, id);

  // The client drops; its player stays in the world without a connection.
  client.reset();
  ASSERT_TRUE(tick_until([&](ecs::World& w) { return !w.read<NetworkComponent>().get(*player)->connection; }));

  auto again = connect();
  const auto [returning, challenge2] = join(*again);
  sign_in(returning);
  protos::Spawn back;
  back.nickname = "Alice";
  back.session = session;
  back.spawn_code = velmoran::testing::test_spawn_code(secret_, challenge2);
  again->send_frame(codec.encode_frame(back));
  ASSERT_TRUE(tick_until([&](ecs::World& w) {
    return w.is_alive(*player) && w.read<NetworkComponent>().get(*player)->connection.has_value();
  }));
  // After the spectator's own start: a new challenge, the player's id and its session.
  const auto restored = read_until(*this, *again, MessageType::PlayerSpawn);
  const auto spawn_at = std::find_if(restored.begin(), restored.end(),
                                     [](const AnyMessage& m) { return m.as<protos::PlayerSpawn>(); });
  ASSERT_GE(spawn_at - restored.begin(), 2);
  const AnyMessage& check = *(spawn_at - 2);
  const AnyMessage& assign = *(spawn_at - 1);
  ASSERT_NE(check.as<protos::IntegrityCheckRequest>(), nullptr);
  ASSERT_NE(assign.as<protos::AssignId>(), nullptr);
  EXPECT_EQ(assign.as<protos::AssignId>()->id, id);
  EXPECT_EQ(spawn_at->as<protos::PlayerSpawn>()->session, session);
  std::lock_guard lock(game_->world->lock);
  EXPECT_EQ(game_->world->world.read<NetworkComponent>().get(*player)->integrity_request,
            check.as<protos::IntegrityCheckRequest>()->request);
}

TEST_F(ConnectionFlow, AQuittingPlayerLeavesOnceAndItsInventoryComesBackAtItsNextSpawn) {
  const protos::FrameCodec codec(mask_);
  auto& info = *[&] {
    std::lock_guard lock(game_->world->lock);
    return game_->world->world.fetch<modules::network::SharedServerInfo>().info;
  }();
  const auto store = open_store();
  ASSERT_TRUE(store.has_value()) << store.error();
  // Every way a player ends its stay keeps what it carries.
  for (const bool logs_out : {false, true}) {
    const std::string user = logs_out ? "logout-user" : "kicked-user";
    SCOPED_TRACE(user);
    auto client = connect();
    const auto [spectator, challenge] = join(*client);
    sign_in(spectator, user);
    const std::optional<ecs::Entity> player = spawn(*client, spectator, challenge);
    ASSERT_TRUE(player.has_value());
    ASSERT_TRUE(tick_until([&](ecs::World& w) { return w.get<modules::inventory::InventoryComponent>(*player) != nullptr; }));
    const std::uint32_t players = info.player_count.load();
    {
      // The player picks slot 7; then an administrator's kick, or its own logout, ends its stay.
      std::lock_guard lock(game_->world->lock);
      ecs::World& w = game_->world->world;
      w.get_mut<modules::inventory::InventoryComponent>(*player)->active_index.set(7);
      if (!logs_out) {
        w.fetch_mut<ecs::EventChannel<modules::network::KickEvent>>().write(modules::network::kick(*player, "By Administrator"));
      }
    }
    if (logs_out) client->send_frame(codec.encode_frame(protos::RequestLogout{}));
    ASSERT_TRUE(tick_until([&](ecs::World& w) { return !w.is_alive(*player); }));
    for (int i = 0; i < 5; ++i) tick_once();
    EXPECT_EQ(info.player_count.load(), players - 1) << "the count goes down once";

    // The record reaches the local store under the user's saved-inventory key.
    const std::string key = "entity:" + user + ":serialized_player_inventory";
    std::optional<std::string> saved;
    ASSERT_TRUE(tick_until([&](ecs::World&) {
      // Stored as a JSON string holding the record's text.
      auto value = backend::local_store_get(**store, key);
      if (!value) return false;
      auto text = backend::parse_json(*value);
      if (text && text->kind == backend::JsonValue::Kind::string) saved = text->string;
      return saved.has_value();
    }));
    modules::inventory::ItemsDatabase no_items;
    const auto record = modules::inventory::read_saved_inventory(*saved, no_items);
    ASSERT_TRUE(record.has_value()) << record.error();
    EXPECT_EQ(record->state, "disconnect");
    EXPECT_EQ(record->inventory.active_index.value, 7u);

    // The next spawn, without a session, makes a new player and takes the record.
    client.reset();
    auto again = connect();
    const auto [returning, challenge2] = join(*again);
    sign_in(returning, user);
    const std::optional<ecs::Entity> next = spawn(*again, returning, challenge2);
    ASSERT_TRUE(next.has_value());
    EXPECT_NE(*next, *player);
    EXPECT_TRUE(tick_until([&](ecs::World& w) {
      const auto* inventory = w.get<modules::inventory::InventoryComponent>(*next);
      return inventory != nullptr && inventory->active_index.value == 7u;
    })) << "the saved inventory is given back";
    EXPECT_FALSE(backend::local_store_get(**store, key).has_value()) << "taking the record removed it";
  }
}

TEST_F(ConnectionFlow, ALoggedOutPlayerIsToldItsAccountIsGoneThenKickedThenClosed) {
  const protos::FrameCodec codec(mask_);
  auto client = connect();
  const auto [spectator, challenge] = join(*client);
  sign_in(spectator, "leaving-user");
  const std::optional<ecs::Entity> player = spawn(*client, spectator, challenge);
  ASSERT_TRUE(player.has_value());
  client->send_frame(codec.encode_frame(protos::RequestLogout{}));
  ASSERT_TRUE(tick_until([&](ecs::World& w) { return !w.is_alive(*player); }));

  // Everything the client still gets, to the end of the stream.
  std::vector<AnyMessage> heard;
  while (const auto frame = client->try_read_frame(std::chrono::seconds(10))) {
    for (AnyMessage& m : without_replication(*frame)) heard.push_back(std::move(m));
  }
  EXPECT_NE(client->close_code(), 0) << "the server closed the connection";
  ASSERT_GE(heard.size(), 4u);
  const AnyMessage* last = &heard[heard.size() - 4];
  EXPECT_EQ(last[0].type, MessageType::CoinsUpdated);
  EXPECT_EQ(last[1].type, MessageType::PremiumUpdated);
  EXPECT_EQ(last[2].type, MessageType::LoggedOut);
  ASSERT_EQ(last[3].type, MessageType::ServerKicked);
  EXPECT_EQ(last[0].as<protos::CoinsUpdated>()->coins, 0);
  EXPECT_EQ(last[1].as<protos::PremiumUpdated>()->date, 3661);
  EXPECT_EQ(last[3].as<protos::ServerKicked>()->reason, "Logged out.");
}

TEST_F(ConnectionFlow, ASpawnedClientSeesItsSurroundingsAddedThenChangedThenRemoved) {
  const protos::FrameCodec codec(mask_);
  auto client = connect();
  const auto [spectator, challenge] = join(*client);
  sign_in(spectator, "viewer-user");
  const std::optional<ecs::Entity> player = spawn(*client, spectator, challenge);
  ASSERT_TRUE(player.has_value());

  // A wounded sheep placed next to the player, with an id of its own.
  constexpr std::uint64_t kSheepId = 0xFFFF'0001;
  ecs::Entity sheep;
  std::uint64_t player_id = 0;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    player_id = w.get<modules::id::IdComponent>(*player)->id;
    const Vec2 at = w.get<TransformComponent>(*player)->position.value;
    sheep = w.create_entity();
    TransformComponent transform = new_transform_component();
    transform.position.set({at.x + 3.0f, at.y});
    w.insert(sheep, transform);
    modules::health::HealthComponent health;
    health.health.set(10.0f);
    health.max_health.set(20.0f);
    w.insert(sheep, health);
    w.insert(sheep, modules::id::IdComponent{kSheepId});
  }

  std::set<std::uint64_t> added;
  std::optional<protos::ReplicateAdd> sheep_add;
  for (int i = 0; i < 60 && !(sheep_add && added.contains(player_id)); ++i) {
    for (AnyMessage& m : tick_and_read(*this, *client, codec)) {
      if (const auto* add = m.as<protos::ReplicateAdd>()) {
        added.insert(add->id);
        if (add->id == kSheepId) sheep_add = *add;
      }
    }
  }
  EXPECT_TRUE(added.contains(player_id)) << "the client's own player is among the added entities";
  ASSERT_TRUE(sheep_add) << "the entity next to the player is added";
  bool has_health = false;
  for (const auto& element : sheep_add->messages) {
    const AnyMessage component = codec.decode_message(element.msg);
    if (const auto* h = component.as<protos::HealthComponentRepl>()) {
      has_health = h->health && h->max_health && h->health->value == 10.0f && h->max_health->value == 20.0f;
    }
  }
  EXPECT_TRUE(has_health) << "the add carries the full health";

  {
    std::lock_guard lock(game_->world->lock);
    game_->world->world.get_mut<modules::health::HealthComponent>(sheep)->health.set(7.0f);
  }
  const auto update = read_about<protos::ReplicateUpdate>(*this, *client, codec, kSheepId);
  ASSERT_TRUE(update) << "the change reaches the client";
  ASSERT_EQ(update->messages.size(), 1u) << "only the changed component";
  const AnyMessage changed = codec.decode_message(update->messages[0].msg);
  const auto* health = changed.as<protos::HealthComponentRepl>();
  ASSERT_NE(health, nullptr);
  ASSERT_TRUE(health->health);
  EXPECT_EQ(health->health->value, 7.0f);
  EXPECT_FALSE(health->max_health) << "only the changed field";

  {
    std::lock_guard lock(game_->world->lock);
    game_->world->world.delete_entity(sheep);
  }
  EXPECT_TRUE(read_about<protos::ReplicateRemove>(*this, *client, codec, kSheepId)) << "a deleted entity is removed";
}

// Two signed-in players side by side. Hits injected into the tick's damage
// list, as a weapon would add them, are told to both clients and lower the
// victim's health; the hit that takes it to 0 kills it: both clients see the
// death, the victim's items fall where it stood and the attacker sees them,
// the store loses the victim's saved inventories, and the victim's client
// keeps its connection as a spectator with the player's id and spawns again.
TEST_F(ConnectionFlow, APlayerKilledByAnotherDropsItsItemsAndComesBackAsASpectatorThatSpawnsAgain) {
  const protos::FrameCodec codec(mask_);
  auto killer_client = connect();
  const auto [killer_spectator, killer_challenge] = join(*killer_client);
  sign_in(killer_spectator, "killer-user");
  const std::optional<ecs::Entity> killer = spawn(*killer_client, killer_spectator, killer_challenge);
  auto victim_client = connect();
  const auto [victim_spectator, victim_challenge] = join(*victim_client);
  sign_in(victim_spectator, "victim-user");
  const std::optional<ecs::Entity> victim = spawn(*victim_client, victim_spectator, victim_challenge);
  ASSERT_TRUE(killer && victim);
  ASSERT_TRUE(tick_until([&](ecs::World& w) {
    return w.get<modules::inventory::InventoryComponent>(*victim) != nullptr;
  }));

  // The victim's saved inventories (the mode's key and the per-server key).
  const auto store = open_store();
  ASSERT_TRUE(store.has_value()) << store.error();
  std::string server_label;
  {
    std::lock_guard lock(game_->world->lock);
    server_label = game_->world->world.fetch<modules::network::SharedServerInfo>().info->instance_label;
  }
  const std::vector<std::string> saved_keys = {"entity:victim-user:serialized_player_inventory",
                                               "entity:victim-user:serialized_player_inventory_" + server_label};
  for (const std::string& key : saved_keys) ASSERT_TRUE(backend::local_store_set(**store, key, "\"{}\"").has_value());

  // The killer stands beside the victim, which holds 30 rocks and 5 logs.
  namespace inv = modules::inventory;
  std::uint64_t killer_id = 0;
  std::uint64_t victim_id = 0;
  Vec2 victim_at{};
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    killer_id = w.get<modules::id::IdComponent>(*killer)->id;
    victim_id = w.get<modules::id::IdComponent>(*victim)->id;
    victim_at = w.get<TransformComponent>(*victim)->position.value;
    const Vec2 beside{victim_at.x + 2.0f, victim_at.y};
    const auto* body = w.get<modules::physics::PhysicsComponent>(*killer);
    ASSERT_TRUE(body != nullptr && body->body);
    ASSERT_TRUE(w.fetch_mut<modules::physics::PhysicsWorld>().set_position(*body->body, beside, 0.0f));
    w.get_mut<TransformComponent>(*killer)->position.set(beside);
    auto stack = [](inv::ItemType kind, std::uint64_t count) {
      inv::ItemInfo info;
      info.item_type = kind;
      info.stack = 100;
      return inv::ItemStack{.item = info, .count = count, .lock_hash = {}, .source = {}, .uuid = new_uuid_text()};
    };
    auto& grid = w.get_mut<inv::InventoryComponent>(*victim)->grid;
    grid.slots[10] = inv::Slot{stack(inv::item::Rock, 30), true};
    grid.slots[11] = inv::Slot{stack(inv::item::Log, 5), true};
  }

  // What each client is told, batches unpacked, over the ticks of `run`.
  std::vector<AnyMessage> to_killer;
  std::vector<AnyMessage> to_victim;
  auto read_both = [&] {
    killer_client->send_frame(codec.encode_frame(protos::Ping{}));
    victim_client->send_frame(codec.encode_frame(protos::Ping{}));
    tick_once();
    for (auto [client, into] : {std::pair{killer_client.get(), &to_killer}, std::pair{victim_client.get(), &to_victim}}) {
      for (;;) {
        const WireBytes frame = client->read_frame();
        AnyMessage m = decode(frame);
        if (m.type == MessageType::Ping) break;
        if (m.type == MessageType::PackedMessage) {
          for (AnyMessage& part : unpack(frame)) into->push_back(std::move(part));
        } else {
          into->push_back(std::move(m));
        }
      }
    }
  };
  auto run = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 80; ++i) {
      read_both();
      if (done()) return true;
    }
    return false;
  };
  auto seen = [](const std::vector<AnyMessage>& messages, auto matches) {
    return std::any_of(messages.begin(), messages.end(), matches);
  };
  auto damage_notice = [&](const AnyMessage& m) {
    const auto* notice = m.as<protos::RPCDamageReceive>();
    return notice != nullptr && notice->from == killer_id && notice->to == victim_id;
  };
  auto death_notice = [&](const AnyMessage& m) {
    const auto* notice = m.as<protos::RPCObjectDeath>();
    return notice != nullptr && notice->id == victim_id;
  };
  auto added = [&](const AnyMessage& m) {
    const auto* add = m.as<protos::ReplicateAdd>();
    return add != nullptr && add->id == victim_id;
  };
  ASSERT_TRUE(run([&] { return seen(to_killer, added); })) << "the killer sees the victim";
  {
    // The spawn protection ("nodamage" for the first seconds) would zero every hit.
    std::lock_guard lock(game_->world->lock);
    auto* buffs = game_->world->world.get_mut<modules::buff::BuffComponent>(*victim);
    ASSERT_NE(buffs, nullptr);
    buffs->buffs.erase(modules::buff::BuffKind::NoDamage);
  }
  auto hit = [&](float damage) {
    std::lock_guard lock(game_->world->lock);
    modules::damage::DamageEvent event;
    event.from = *killer;
    event.to = *victim;
    event.damage = damage;
    event.item = inv::item::Sword;
    game_->world->world.fetch_mut<modules::damage::DamageEvents>().events.push_back(std::move(event));
  };

  hit(40.0f);
  ASSERT_TRUE(run([&] { return seen(to_killer, damage_notice) && seen(to_victim, damage_notice); }));
  {
    std::lock_guard lock(game_->world->lock);
    // Level 1 of both players: the victim's health grew to 102, the killer hits 2% harder.
    EXPECT_FLOAT_EQ(game_->world->world.get<modules::health::HealthComponent>(*victim)->health.value,
                    102.0f - 40.0f * 1.02f);
  }
  EXPECT_FALSE(seen(to_victim, death_notice));

  // The killing hit. The victim's client learns the death, then the ended
  // life's statistics as the first message of its new spectator.
  to_killer.clear();
  to_victim.clear();
  hit(100.0f);
  ASSERT_TRUE(run([&] {
    return seen(to_killer, death_notice) &&
           seen(to_victim, [](const AnyMessage& m) { return m.type == MessageType::PlayerDespawn; });
  }));
  const auto death_at = std::find_if(to_victim.begin(), to_victim.end(), death_notice);
  const auto despawn_at = std::find_if(to_victim.begin(), to_victim.end(),
                                       [](const AnyMessage& m) { return m.type == MessageType::PlayerDespawn; });
  EXPECT_LT(death_at, despawn_at) << "the death is seen before the despawn";
  const auto stats = backend::parse_json(despawn_at->as<protos::PlayerDespawn>()->stats);
  EXPECT_TRUE(stats && stats->kind == backend::JsonValue::Kind::object) << despawn_at->as<protos::PlayerDespawn>()->stats;

  // The client now holds a spectator with the player's id; the player is gone.
  std::optional<ecs::Entity> spectator;
  ASSERT_TRUE(tick_until([&](ecs::World& w) {
    for (ecs::Entity e : connected(w)) {
      const auto* type = w.get<entities::EntityTypeComponent>(e);
      const auto* id = w.get<modules::id::IdComponent>(e);
      if (type && type->kind == entities::EntityType::Spectator && id && id->id == victim_id) spectator = e;
    }
    return spectator.has_value() && !w.is_alive(*victim);
  }));

  // The killer sees the victim's items lying where it died.
  std::map<std::int32_t, std::uint32_t> lying;
  ASSERT_TRUE(run([&] {
    for (const AnyMessage& m : to_killer) {
      const auto* add = m.as<protos::ReplicateAdd>();
      if (add == nullptr || add->type != entities::entity_type_code(entities::EntityType::Item)) continue;
      std::optional<std::pair<std::int32_t, std::uint32_t>> item;
      bool near = false;
      for (const auto& element : add->messages) {
        const AnyMessage component = codec.decode_message(element.msg);
        if (const auto* drop = component.as<protos::DropComponentRepl>(); drop && drop->item_type && drop->item_count) {
          item = std::pair{drop->item_type->value, drop->item_count->value};
        }
        if (const auto* at = component.as<protos::TransformComponentRepl>(); at && at->position.size() == 2) {
          near = std::hypot(at->position[0] - victim_at.x, at->position[1] - victim_at.y) < 3.0f;
        }
      }
      if (item && near) lying[item->first] += item->second;
    }
    return lying.size() == 2;
  })) << lying.size() << " kinds lying";
  EXPECT_EQ(lying, (std::map<std::int32_t, std::uint32_t>{{inv::item::Rock, 30}, {inv::item::Log, 5}}));

  // Both saved inventories left the store.
  for (const std::string& key : saved_keys) {
    EXPECT_TRUE(tick_until([&](ecs::World&) { return !backend::local_store_get(**store, key).has_value(); })) << key;
  }

  // The spectator spawns again: a new player with the same id.
  const std::optional<ecs::Entity> again = spawn(*victim_client, *spectator, victim_challenge);
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(*again, *victim);
  std::lock_guard lock(game_->world->lock);
  EXPECT_FLOAT_EQ(game_->world->world.get<modules::health::HealthComponent>(*again)->health.value, 100.0f);
}

std::vector<AnyMessage> read_until(ConnectionFlow& flow, GameClient& client, MessageType wanted, int limit) {
  std::vector<AnyMessage> seen;
  for (int i = 0; i < limit; ++i) {
    flow.tick_once();
    const auto frame = client.try_read_frame(std::chrono::milliseconds(200));
    if (!frame) continue;
    AnyMessage m = flow.decode(*frame);
    std::vector<AnyMessage> parts;
    if (m.type == MessageType::PackedMessage) {
      parts = flow.unpack(*frame);
    } else {
      parts.push_back(std::move(m));
    }
    bool found = false;
    for (AnyMessage& part : parts) {
      found = found || part.type == wanted;
      seen.push_back(std::move(part));
    }
    if (found) return seen;
  }
  ADD_FAILURE() << "no message of the wanted type";
  return seen;
}

// The administration posts through the real web server: a post answered 200
// acts in the next tick, and only with the server's secret.
TEST_F(ConnectionFlow, AdministrationPostsActInTheNextTickWithTheServersSecret) {
  const auto post = [&](const std::string& target, const std::string& body) {
    velmoran::testing::RawHttpClient client(port_);
    return client
        .request("POST " + target + " HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                 "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body)
        .result_int();
  };
  const auto state = [&] {
    std::lock_guard lock(game_->world->lock);
    return game_->world->world.fetch<modules::serverstate::ServerStateResource>().state;
  };
  const auto lockdown = [&] {
    std::lock_guard lock(game_->world->lock);
    return game_->world->world.fetch<modules::admin::Lockdown>();
  };

  // The bundled settings leave the secret empty: nothing posted acts, not even an empty secret.
  EXPECT_EQ(post("/set_status", "status=taken&secret="), 200);
  EXPECT_EQ(post("/request_reboot", "secret="), 200);
  tick_once();
  EXPECT_EQ(state(), std::nullopt);
  EXPECT_EQ(lockdown().text, "");

  // The secret is a setting read at start-up.
  extra_environment_.push_back({"VELMORAN__SERVER__AUTH_SECRET", "admin-key"});
  restart_world();
  EXPECT_EQ(post("/set_status", "status=Back+at+noon&secret=admin-key"), 200);
  EXPECT_EQ(post("/request_reboot", "secret=wrong"), 200);
  tick_once();
  EXPECT_EQ(state(), std::optional<std::string>("Back at noon"));
  EXPECT_EQ(lockdown().text, "");

  EXPECT_EQ(post("/request_reboot", "secret=admin-key"), 200);
  tick_once();
  double now = 0.0;
  {
    std::lock_guard lock(game_->world->lock);
    now = game_->world->world.fetch<core::gameworld::Time>().total;
  }
  EXPECT_EQ(lockdown().text, "Update in progress.");
  EXPECT_DOUBLE_EQ(lockdown().until, now + 7200.0);
}

}  // namespace
}  // namespace velmoran::server
