// The built server on the bundled map and settings, played by bots over
// loopback WebSocket as game clients play it: what a client must see from
// connect to walking, a kick that spares the others, a quit, a reconnect
// that finds its saved inventory, refused tickets, the bot program filling
// the server to its capacity, and (over settings that give a player items)
// the inventory as the client is told it, lying items, the answers to craft,
// shop and build requests and the items a returning player finds.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bot/bot_runner.h"
#include "bot/client_codes.h"
#include "core/argconfig/config_loader.h"
#include "core/gameworld/system_registry.h"
#include "crypto/settings.h"
#include "backend_client/local_store.h"
#include "libs/backend_client/fake_backend.h"
#include "libs/backend_client/signed_answer.h"
#include "entities/kinds.h"
#include "modules/inventory/item_kinds.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/network/protos/build.msg.h"
#include "modules/network/protos/craft.msg.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/network/protos/settings.h"
#include "modules/network/protos/shop.msg.h"
#include "tools/bot/bot_end_to_end.h"
#include "support/loopback.h"
#include "server/world_modules.h"
#include "support/server_folder.h"

namespace velmoran::bot {
namespace {

using namespace e2e;

std::string upgrade_request(const std::string& ticket) {
  return "GET /ws/" + ticket +
         " HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
         "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
}

// The members of the server's "/metricset" JSON, or nothing with the status
// line when it does not answer with one.
struct MetricSetRead {
  std::optional<nlohmann::json> metrics;
  std::string status_line;
};
MetricSetRead read_metric_set(std::uint16_t port) {
  const std::string answer = http_exchange(port, "GET /metricset HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  MetricSetRead read;
  read.status_line = answer.substr(0, answer.find("\r\n"));
  const auto body = answer.find("\r\n\r\n");
  if (read.status_line.find(" 200 ") == std::string::npos || body == std::string::npos) return read;
  auto json = nlohmann::json::parse(answer.substr(body + 4), nullptr, false);
  if (json.is_object()) read.metrics = std::move(json);
  return read;
}

// The bot's own player as replication shows it: whether the player entity
// (the one assigned after the spawn; before it the connection's spectator
// held the id) was added, and the path its position took in the updates
// that followed.
struct OwnPlayerTrack {
  bool spawned = false;
  std::optional<std::uint64_t> id;
  bool added = false;
  std::optional<std::pair<float, float>> at;
  float path = 0.0f;  // summed distance between successive update positions
  int moves = 0;      // updates that carried a position

  void see(const AnyMessage& m, const protos::FrameCodec& codec) {
    if (m.type == MessageType::PlayerSpawn) spawned = true;
    if (const auto* assign = m.as<protos::AssignId>(); assign && spawned) id = assign->id;
    if (!id) return;
    auto position = [&](const auto& elements) -> std::optional<std::pair<float, float>> {
      for (const auto& element : elements) {
        const AnyMessage component = codec.decode_message(element.msg);
        const auto* transform = component.as<protos::TransformComponentRepl>();
        if (transform != nullptr && transform->position.size() == 2) {
          return std::pair{transform->position[0], transform->position[1]};
        }
      }
      return std::nullopt;
    };
    if (const auto* add = m.as<protos::ReplicateAdd>(); add && add->id == *id) {
      added = true;
      if (auto p = position(add->messages)) at = p;
    }
    if (const auto* update = m.as<protos::ReplicateUpdate>(); update && update->id == *id && added) {
      if (auto p = position(update->messages)) {
        if (at) path += std::hypot(p->first - at->first, p->second - at->second);
        at = p;
        ++moves;
      }
    }
  }
};


TEST_F(BotEndToEnd, ABotSeesTheStartUpSignsInSpawnsAndSeesItsPlayerAndTheWorld) {
  BotFleet bots = fleet();
  const int a = bots.add(identity(0), 11, "127.0.0.1");
  const int b = bots.add(identity(1), 12, "127.0.0.2");
  std::vector<MessageType> seen;
  OwnPlayerTrack own;
  std::set<std::uint64_t> added;
  const protos::FrameCodec codec(settings_.frame_mask);
  bots.session(a).on_message = [&](const AnyMessage& m) {
    seen.push_back(m.type);
    own.see(m, codec);
    if (const auto* add = m.as<protos::ReplicateAdd>()) added.insert(add->id);
  };

  ASSERT_TRUE(bots.run_until([&] { return bots.session(a).spawned() && bots.session(b).spawned(); }, 30s))
      << bots.result(a).error.value_or("") << " " << bots.result(b).error.value_or("") << "\n" << log();

  // The start-up frames in order; the transport's echo of the bot's first
  // ping and the leaderboard may come at any point.
  std::vector<MessageType> start;
  for (MessageType type : seen) {
    if (type != MessageType::Ping && type != MessageType::Leaderboard && start.size() < 14) start.push_back(type);
  }
  std::vector<MessageType> expected(9, MessageType::ConfigurationFile);
  expected.insert(expected.end(), {MessageType::ServerGameMode, MessageType::ServerState,
                                   MessageType::IntegrityCheckRequest, MessageType::MapData, MessageType::MapDataPatch});
  EXPECT_EQ(start, expected);

  // Signed in by VK with the account's quick key kept for the next run.
  EXPECT_EQ(bots.session(a).user_id(), "vkontakte:vkontakte:e2e-0");
  std::ifstream key_file(accounts_ / "bot-0.key");
  std::string key;
  std::getline(key_file, key);
  EXPECT_EQ(key.size(), 30u);
  EXPECT_EQ(key, bots.session(a).quick_key());
  const auto authorized = std::find(seen.begin(), seen.end(), MessageType::Authorized);
  const auto spawned = std::find(seen.begin(), seen.end(), MessageType::PlayerSpawn);
  EXPECT_LT(authorized, spawned) << "spawned after the sign-in";

  // Its own player, assigned after the spawn, and other entities come in
  // through replication.
  ASSERT_TRUE(bots.run_until([&] { return own.added; }, 10s))
      << "own id " << (own.id ? std::to_string(*own.id) : "none") << "\n" << log();
  EXPECT_EQ(own.id, bots.session(a).own_id());
  EXPECT_TRUE(own.at.has_value()) << "the player's add carries its position";
  EXPECT_GT(added.size(), 1u) << "other entities besides its own";
  EXPECT_TRUE(bots.result(a).first_entity_ms.has_value());
  for (int bot : {a, b}) EXPECT_FALSE(bots.result(bot).error.has_value()) << *bots.result(bot).error;
}

TEST_F(BotEndToEnd, ABotsWalkShowsInTheReplicatedPositionsOfItsPlayer) {
  // A player's input turns into motion through the walking system; a build
  // without it has nothing to show here.
  core::gameworld::SystemRegistry systems;
  server::register_module_systems(systems);
  if (systems.find("character_normal_move") == nullptr) {
    GTEST_SKIP() << "players do not walk in this build: the walking system (character_normal_move) is not built";
  }

  BotFleet bots = fleet();
  const int a = bots.add(identity(0), 11, "127.0.0.1");
  OwnPlayerTrack own;
  const protos::FrameCodec codec(settings_.frame_mask);
  bots.session(a).on_message = [&](const AnyMessage& m) { own.see(m, codec); };
  ASSERT_TRUE(bots.run_until([&] { return own.added; }, 30s)) << bots.result(a).error.value_or("") << "\n" << log();

  // The bot walks at random, turning every half second to two seconds: the
  // path its player's updates trace grows even where a heading runs into an
  // obstacle. Only updates after the player's own add count, so neither the
  // spawn nor the spectator that held the id before can pass for a walk.
  ASSERT_TRUE(bots.run_until([&] { return own.path > 1.0f; }, 30s))
      << "own id " << own.id.value_or(0) << ", " << own.moves << " position updates, path " << own.path
      << ", phase " << static_cast<int>(bots.session(a).phase()) << "\n" << log();
  EXPECT_FALSE(bots.result(a).error.has_value()) << *bots.result(a).error;
}

TEST_F(BotEndToEnd, AGarbageSenderIsKickedWhileOthersPlayAndComesBackByQuickKeyToItsSavedInventory) {
  BotFleet bots = fleet();
  const int kicked = bots.add(identity(0), 21, "127.0.0.1");
  const int other = bots.add(identity(1), 22, "127.0.0.2");
  ASSERT_TRUE(bots.run_until([&] { return bots.session(kicked).spawned() && bots.session(other).spawned(); }, 30s))
      << log();
  // Let the player settle in the world (its inventory is made at spawn).
  const auto settled = bots.session(kicked).counters().frames;
  ASSERT_TRUE(bots.run_until([&] { return bots.session(kicked).counters().frames > settled + 3; }, 10s));

  bots.send(kicked, {0x00, 0xff, 0x12, 0x34});
  ASSERT_TRUE(bots.run_until([&] { return bots.finished(kicked); }, 10s));
  const BotResult result = bots.result(kicked);
  EXPECT_EQ(result.error, "kicked");
  EXPECT_EQ(result.detail, "Can not decode message");
  EXPECT_TRUE(result.disconnected);

  // The other bot keeps playing: frames keep coming and nothing failed.
  const auto frames = bots.session(other).counters().frames;
  ASSERT_TRUE(bots.run_until([&] { return bots.session(other).counters().frames > frames + 6; }, 10s));
  EXPECT_FALSE(bots.finished(other));
  EXPECT_FALSE(bots.result(other).error.has_value());

  // The kick ended the player's stay: its inventory is saved in the
  // server's store under the account.
  const std::string key = "entity:" + bots.session(kicked).user_id().value_or("?") + ":serialized_player_inventory";
  velmoran::backend::LocalStoreOptions options;
  options.path = (dir_ / "data.sqlite").string();
  options.store_secret = store_secret_;
  options.private_data_secret = "unused by this reader";
  const auto store = velmoran::backend::open_local_store(options);
  ASSERT_TRUE(store.has_value()) << store.error();
  std::optional<std::string> saved;
  ASSERT_TRUE(bots.run_until([&] {
    if (auto value = velmoran::backend::local_store_get(**store, key)) saved = *value;
    return saved.has_value();
  }, 10s)) << key;
  // Kept as a JSON string holding the record's text.
  const auto record = nlohmann::json::parse(nlohmann::json::parse(*saved).get<std::string>());
  EXPECT_EQ(record.at("state"), "disconnect");

  // Back with a new connection: the kept quick key signs the same account in
  // and the new player takes the saved inventory (the record is used up).
  std::vector<MessageType> seen;
  const int back = bots.add(identity(0), 23, "127.0.0.1");
  bots.session(back).on_message = [&](const AnyMessage& m) { seen.push_back(m.type); };
  ASSERT_TRUE(bots.run_until([&] {
    return bots.session(back).spawned() && !velmoran::backend::local_store_get(**store, key).has_value();
  }, 30s)) << "spawned " << bots.session(back).spawned() << "\n" << log();
  EXPECT_EQ(bots.session(back).user_id(), bots.session(kicked).user_id());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), MessageType::ResponseAuthenticationData), 0)
      << "the quick key was known";
  EXPECT_NE(bots.session(back).session(), bots.session(kicked).session()) << "a new player";
}

TEST_F(BotEndToEnd, QuittingLowersTheCountsOfTheMetricSet) {
  const MetricSetRead before = read_metric_set(port_);
  ASSERT_TRUE(before.metrics.has_value()) << "\"/metricset\" answers " << before.status_line;

  BotFleet bots = fleet();
  const int player = bots.add(identity(0), 31, "127.0.0.1");
  // A spectator: its VK sign-in carries a key the server does not accept.
  BotSettings wrong = settings_;
  wrong.vk_api_secret = "not-the-server-secret";
  std::optional<BotFleet> spectators = BotFleet::open("127.0.0.1", port_, wrong);
  ASSERT_TRUE(spectators.has_value());
  const int spectator = spectators->add({"e2e-spectator", "watcher", ""}, 32, "127.0.0.2");
  // Both fleets play while either is run.
  auto run_both = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (bots.run_until(done, 10ms) || spectators->run_until(done, 10ms)) return true;
    }
    return false;
  };
  ASSERT_TRUE(run_both([&] { return bots.session(player).spawned() && spectators->result(spectator).connected; }, 30s))
      << log();
  auto counts = [&] {
    const auto read = read_metric_set(port_);
    return read.metrics ? std::pair<int, int>{read.metrics->at("client_count").get<int>(),
                                              read.metrics->at("players_count").get<int>()}
                        : std::pair<int, int>{-1, -1};
  };
  // Read between short runs of the bots: an HTTP exchange is no reason for them to stop playing.
  auto counts_become = [&](std::pair<int, int> wanted) {
    auto next_read = std::chrono::steady_clock::now();
    return run_both([&] {
      if (std::chrono::steady_clock::now() < next_read) return false;
      next_read = std::chrono::steady_clock::now() + 200ms;
      return counts() == wanted;
    }, 10s);
  };
  EXPECT_TRUE(counts_become({2, 1})) << counts().first << " " << counts().second;
  const MetricSetRead playing = read_metric_set(port_);
  ASSERT_TRUE(playing.metrics.has_value()) << playing.status_line;

  // The spectator's clean quit ends its stay at once.
  spectators->quit(spectator);
  ASSERT_TRUE(run_both([&] { return spectators->finished(spectator); }, 10s));
  EXPECT_TRUE(counts_become({1, 1})) << counts().first << " " << counts().second;

  // A player leaves for good by logging out; the server kicks it "Logged out.".
  bots.send(player, bots.session(player).codec().encode_frame(protos::RequestLogout{}));
  ASSERT_TRUE(run_both([&] { return bots.finished(player); }, 10s));
  EXPECT_EQ(bots.session(player).kick_reason(), "Logged out.");
  EXPECT_TRUE(counts_become({0, 0})) << counts().first << " " << counts().second;

  // The server's heap allocations since it started, refreshed every tick.
  const MetricSetRead after = read_metric_set(port_);
  ASSERT_TRUE(after.metrics.has_value()) << after.status_line;
#ifdef VELMORAN_COUNTS_ALLOCATIONS
  ASSERT_TRUE(playing.metrics->contains("allocations") && after.metrics->contains("allocations"))
      << after.metrics->dump();
  EXPECT_GT(after.metrics->at("allocations").get<std::uint64_t>(),
            playing.metrics->at("allocations").get<std::uint64_t>());
#else
  EXPECT_FALSE(after.metrics->contains("allocations")) << "a server that does not count says nothing";
#endif
}

TEST_F(BotEndToEnd, BadTicketsAreRefused) {
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string valid = issue_ticket(settings_.shared_secret, 777, now);
  struct Case {
    std::string name;
    std::string ticket;
  };
  const std::vector<Case> refused = {
      {"wrong hash", "1-2-abcd"},
      {"another secret", issue_ticket("not-the-shared-secret-24", 778, now)},
      {"two days old", issue_ticket(settings_.shared_secret, 779, now - 2 * 86'400)},
  };
  for (const Case& c : refused) {
    const std::string answer = http_exchange(port_, upgrade_request(c.ticket));
    EXPECT_EQ(answer.rfind("HTTP/1.1 403", 0), 0u) << c.name << ": " << answer;
    EXPECT_TRUE(answer.ends_with("Banned")) << c.name << ": " << answer;
  }
  // A ticket is good for one connection.
  EXPECT_EQ(http_exchange(port_, upgrade_request(valid)).rfind("HTTP/1.1 101", 0), 0u);
  const std::string again = http_exchange(port_, upgrade_request(valid));
  EXPECT_EQ(again.rfind("HTTP/1.1 403", 0), 0u) << again;
}

TEST_F(BotEndToEnd, TheBotProgramFillsTheServerToItsCapacityFromFiveBotsPerAddress) {
  // 26 bots: five from each of 127.0.0.1 to 127.0.0.5 and one from
  // 127.0.0.6; the server admits 25 connections.
  const fs::path report = dir_ / "report.json";
  const std::string command = std::string(VELMORAN_BOT_BINARY) + " --url ws://127.0.0.1:" + std::to_string(port_) +
                              " --settings ../settings --bots 26 --duration 8 --seed 3 --report " + report.string() +
                              " --accounts " + accounts_.string() + " 2>" + (dir_ / "bot.err").string() + " >" +
                              (dir_ / "bot.out").string();
  // The refused bot fails the run.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(report);
  const auto json = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(json.is_object());
  EXPECT_EQ(json.at("bots"), 26);
  EXPECT_EQ(json.at("connected"), 25);
  EXPECT_EQ(json.at("spawned"), 25) << json.dump(1);
  EXPECT_EQ(json.at("errors"), (nlohmann::json{{"refused_503", 1}})) << json.dump(1);
  EXPECT_EQ(json.at("connect_to_first_entity_ms").at("count"), 25);
  EXPECT_GT(json.at("frames_per_bot_per_second").get<double>(), 0.0);
  for (const auto& bot : json.at("per_bot")) {
    if (bot.at("error") == "refused_503") {
      EXPECT_EQ(bot.at("detail"), "Out of capacity");
    }
  }
  // The progress line counts the refused bot and names its error; the
  // summary on standard output adds the bots up the same way.
  std::ifstream progress(dir_ / "bot.err");
  const std::string lines(std::istreambuf_iterator<char>(progress), {});
  EXPECT_NE(lines.find("connected 25 signed in 25 spawned 25 disconnected 0 errors 1 frames "), std::string::npos)
      << lines;
  EXPECT_NE(lines.find(" | errors: refused_503 1\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("\nvelmoran-bot: 1 of 26 bots could not connect to 127.0.0.1:" + std::to_string(port_) +
                       " (refused_503 1)\n"),
            std::string::npos)
      << lines;
  std::ifstream summary_file(dir_ / "bot.out");
  const std::string summary(std::istreambuf_iterator<char>(summary_file), {});
  EXPECT_NE(summary.find("\nspawned: 25\nd"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\nerrors: 1 (refused_503 1)\n"), std::string::npos) << summary;
  // Every bot kept its account's quick key.
  int keys = 0;
  for (const auto& entry : fs::directory_iterator(accounts_)) keys += entry.path().extension() == ".key";
  EXPECT_EQ(keys, 25);
}

TEST_F(BotEndToEnd, TheSixthConnectionFromOneAddressIsRefused) {
  BotFleet bots = fleet();
  for (int i = 0; i < 6; ++i) bots.add({"same-" + std::to_string(i), "same", ""}, 40 + i, "127.0.0.1");
  ASSERT_TRUE(bots.run_until([&] {
    int settled = 0;
    for (int i = 0; i < 6; ++i) settled += bots.result(i).connected || bots.finished(i);
    return settled == 6;
  }, 20s));
  int connected = 0;
  for (int i = 0; i < 6; ++i) {
    const BotResult r = bots.result(i);
    connected += r.connected;
    if (!r.connected) {
      EXPECT_EQ(r.error, "refused_403");
      EXPECT_EQ(r.detail, "Too many active connections from same address");
    }
  }
  EXPECT_EQ(connected, 5);
}

// The server over settings that give a new player something to hold. The
// bundled settings give a new player no items and offer nothing to craft,
// buy or build; here five rocks are crafted from nothing, rocks are for sale
// and a monument (a kind the server can make) may be built.
class BotEndToEndWithItems : public BotEndToEnd {
 protected:
  std::string override_settings() const override {
    return R"({
      "items": {"rock": {"stack": 100, "weight": 1.0, "item_type": "rock", "item_action": {"type": "none"}}},
      "craft": {"rock": {"items": [], "count": 5}},
      "shop": {"rock": {"price": 100}},
      "build": {"monument": {}}
    })";
  }

  // Sends `message` as bot `bot`'s client would.
  template <class Message>
  static void send(BotFleet& bots, int bot, const Message& message) {
    bots.send(bot, bots.session(bot).codec().encode_frame(message));
  }
  static protos::InputCraftRequest craft(std::int32_t id, inventory::ItemType kind, std::uint32_t count) {
    protos::InputCraftRequest request;
    request.id = id;
    request.item_type = kind;
    request.count = count;
    return request;
  }
  static protos::InputSwapItemAndCursor swap(std::int32_t index, bool half) {
    protos::InputSwapItemAndCursor request;
    request.index = index;
    request.half = half;
    return request;
  }

  static constexpr std::int32_t kRock = inventory::item::Rock;
};

// Items lying in the world as a client is told of them: by entity id, the
// kind and count of its DropComponentRepl.
struct LyingItems {
  std::map<std::uint64_t, std::pair<std::int32_t, std::uint32_t>> items;
  std::vector<std::uint64_t> order;  // ids in the order they first came into view

  void see(const AnyMessage& m, const protos::FrameCodec& codec) {
    const auto* add = m.as<protos::ReplicateAdd>();
    if (add == nullptr || add->type != entities::entity_type_code(entities::EntityType::Item)) return;
    for (const auto& element : add->messages) {
      const AnyMessage component = codec.decode_message(element.msg);
      const auto* drop = component.as<protos::DropComponentRepl>();
      if (drop == nullptr || !drop->item_type || !drop->item_count) continue;
      if (!items.contains(add->id)) order.push_back(add->id);
      items[add->id] = {drop->item_type->value, drop->item_count->value};
    }
  }
};

TEST_F(BotEndToEndWithItems, APlayerSeesItsWholeInventoryOnceThenEachChangeOfACraftASwapAndTwoDrops) {
  BotFleet bots = fleet();
  const int a = bots.add(identity(0), 51, "127.0.0.1");
  const protos::FrameCodec codec(settings_.frame_mask);
  LyingItems lying;
  std::set<std::uint64_t> items_before;
  bots.session(a).on_message = [&](const AnyMessage& m) { lying.see(m, codec); };
  const InventoryView& held = bots.session(a).inventory();

  // The whole grid once, at spawn: 45 empty slots and the active slot.
  ASSERT_TRUE(bots.run_until([&] { return !held.grid_messages.empty() && held.active_index; }, 30s))
      << bots.result(a).error.value_or("") << "\n" << log();
  EXPECT_EQ(held.grid_messages, (std::vector<std::size_t>{45}));
  EXPECT_EQ(held.grid, std::vector<SlotView>(45));
  EXPECT_EQ(held.active_index, 0);
  // Then nothing while nothing changes.
  const auto frames = bots.session(a).counters().frames;
  ASSERT_TRUE(bots.run_until([&] { return bots.session(a).counters().frames > frames + 20; }, 10s));
  EXPECT_EQ(held.grid_messages.size(), 1u);
  EXPECT_EQ(held.cursor_messages, 0u);
  for (const auto& [id, item] : lying.items) items_before.insert(id);

  // A craft from nothing is answered and its five rocks arrive in one slot:
  // slot 10, the first past the ten slots kept for items that have an action.
  send(bots, a, craft(-7, kRock, 1));
  ASSERT_TRUE(bots.run_until([&] { return !bots.session(a).answers().crafts.empty() && held.grid_messages.size() > 1; }, 10s))
      << log();
  EXPECT_EQ(bots.session(a).answers().crafts, (std::vector<RequestAnswer>{{-7, true, 4, false}}));
  EXPECT_EQ(held.grid_messages.back(), 1u);
  constexpr int kSlot = 10;
  ASSERT_EQ(held.grid.size(), 45u);
  EXPECT_EQ(held.grid[kSlot].count, 5);
  EXPECT_EQ(held.grid[kSlot].type, kRock);

  // Half of the slot (rounded down) onto the cursor.
  send(bots, a, swap(kSlot, true));
  ASSERT_TRUE(bots.run_until([&] { return held.cursor_messages == 1 && held.grid[kSlot].count == 3; }, 10s))
      << "cursor messages " << held.cursor_messages << ", the slot holds " << held.grid[kSlot].count;
  EXPECT_EQ(held.cursor.count, 2);
  EXPECT_EQ(held.cursor.type, kRock);

  // The cursor's two rocks dropped, then the three of the slot, selected
  // first: each comes into view as a lying item, and the inventory empties.
  // Only rocks count: the world goes on meanwhile, and an item of its own
  // (five arrows, in one run) may come into view; a drop of the wrong kind
  // still leaves the rocks short.
  const auto dropped = [&] {
    std::vector<std::pair<std::int32_t, std::uint32_t>> rocks;
    for (const std::uint64_t id : lying.order) {
      if (!items_before.contains(id) && lying.items.at(id).first == kRock) rocks.push_back(lying.items.at(id));
    }
    return rocks;
  };
  send(bots, a, protos::InputDropFromCursor{});
  ASSERT_TRUE(bots.run_until([&] { return held.cursor_messages == 2 && !dropped().empty(); }, 10s))
      << "cursor messages " << held.cursor_messages << ", items seen " << lying.order.size() << "\n" << log();
  EXPECT_EQ(held.cursor, SlotView{});
  protos::InputSelectInventoryMessage select;
  select.index = kSlot;
  send(bots, a, select);
  send(bots, a, protos::InputDropCurrentItem{});
  ASSERT_TRUE(bots.run_until([&] { return held.grid[kSlot] == SlotView{} && dropped().size() > 1; }, 10s))
      << "items seen " << lying.order.size() << "\n" << log();
  EXPECT_EQ(held.active_index, kSlot);
  EXPECT_EQ(dropped(), (std::vector<std::pair<std::int32_t, std::uint32_t>>{{kRock, 2}, {kRock, 3}}));
  // Every change after the first whole grid carried one slot.
  EXPECT_EQ(held.grid_messages, (std::vector<std::size_t>{45, 1, 1, 1}));
  EXPECT_FALSE(bots.result(a).error.has_value()) << *bots.result(a).error;
}

TEST_F(BotEndToEndWithItems, RequestsAreAnsweredWithTheirIdAFlagAndTheDecidingReason) {
  BotFleet bots = fleet();
  const int a = bots.add(identity(0), 52, "127.0.0.1");
  OwnPlayerTrack own;
  std::vector<std::pair<float, float>> monuments;  // where monuments came into view
  const protos::FrameCodec codec(settings_.frame_mask);
  bots.session(a).on_message = [&](const AnyMessage& m) {
    own.see(m, codec);
    const auto* add = m.as<protos::ReplicateAdd>();
    if (add == nullptr || add->type != entities::entity_type_code(entities::EntityType::Monument)) return;
    for (const auto& element : add->messages) {
      // The decoded message must outlive the pointer into it.
      const AnyMessage decoded = codec.decode_message(element.msg);
      const auto* at = decoded.as<protos::TransformComponentRepl>();
      if (at != nullptr && at->position.size() == 2) monuments.emplace_back(at->position[0], at->position[1]);
    }
  };
  ASSERT_TRUE(bots.run_until([&] { return own.at.has_value(); }, 30s)) << log();

  const RequestAnswers& answers = bots.session(a).answers();
  auto build_at = [&](std::int32_t id, entities::EntityType kind, float dx, float dy) {
    protos::InputBuildRequest request;
    request.id = id;
    request.build_type = entities::entity_type_code(kind);
    request.x = own.at->first + dx;
    request.y = own.at->second + dy;
    request.test_pass = true;
    send(bots, a, request);
  };
  // Within the player's reach, clear of its own body.
  auto build = [&](std::int32_t id, entities::EntityType kind) { build_at(id, kind, 2.0f, 0.0f); };
  auto shop = [&](std::int32_t id, inventory::ItemType kind) {
    protos::InputShopRequest request;
    request.id = id;
    request.item_type = kind;
    request.count = 1;
    send(bots, a, request);
  };
  struct Case {
    std::string name;
    std::function<void()> request;
    const std::vector<RequestAnswer>* answers;
    RequestAnswer expected;
  };
  const std::vector<Case> cases = {
      {"craft from nothing", [&] { send(bots, a, craft(11, kRock, 1)); }, &answers.crafts, {11, true, 4, false}},
      {"craft without a recipe", [&] { send(bots, a, craft(12, inventory::item::Sword, 1)); }, &answers.crafts,
       {12, false, 2, false}},
      {"buy without coins", [&] { shop(-13, kRock); }, &answers.shops, {-13, false, 0, false}},
      {"buy what is not sold", [&] { shop(14, inventory::item::Sword); }, &answers.shops, {14, false, 2, false}},
      {"test build of what is not offered", [&] { build(16, entities::EntityType::SlotMachine); }, &answers.builds,
       {16, false, 5, true}},
  };
  // One at a time: each answer is awaited before the next request goes.
  for (const Case& c : cases) {
    const std::size_t before = c.answers->size();
    c.request();
    ASSERT_TRUE(bots.run_until([&] { return c.answers->size() > before; }, 10s)) << c.name << "\n" << log();
    EXPECT_EQ(c.answers->back(), c.expected) << c.name << ": reason " << c.answers->back().reason;
  }

  // A test build that passes every check. The player spawns at a random
  // spawn point, and a tile beside it may not allow building (reason 11):
  // the four sides are tried in turn, each with an id of its own.
  const std::pair<float, float> sides[] = {{2.0f, 0.0f}, {-2.0f, 0.0f}, {0.0f, 2.0f}, {0.0f, -2.0f}};
  std::optional<RequestAnswer> built;
  for (std::size_t i = 0; i < std::size(sides) && !built; ++i) {
    const auto id = static_cast<std::int32_t>(-15 - static_cast<std::int32_t>(i));
    const std::size_t before = answers.builds.size();
    build_at(id, entities::EntityType::Monument, sides[i].first, sides[i].second);
    ASSERT_TRUE(bots.run_until([&] { return answers.builds.size() > before; }, 10s)) << log();
    if (answers.builds.back().reason != 11) built = answers.builds.back();
  }
  ASSERT_TRUE(built) << "no side of the spawn point allows building";
  EXPECT_TRUE(built->flag) << "reason " << built->reason;
  EXPECT_EQ(built->reason, 6u);
  EXPECT_TRUE(built->test_pass);

  // The test builds built nothing where they asked.
  const auto frames = bots.session(a).counters().frames;
  ASSERT_TRUE(bots.run_until([&] { return bots.session(a).counters().frames > frames + 20; }, 10s));
  for (const auto& [x, y] : monuments) {
    EXPECT_GT(std::hypot(x - own.at->first, y - own.at->second), 1.0f) << "a monument at " << x << ", " << y;
  }
  EXPECT_FALSE(bots.result(a).error.has_value()) << *bots.result(a).error;
}

TEST_F(BotEndToEndWithItems, APlayerKickedWithItemsFindsThemWhenItComesBack) {
  BotFleet bots = fleet();
  const int kicked = bots.add(identity(0), 53, "127.0.0.1");
  const InventoryView& before = bots.session(kicked).inventory();
  ASSERT_TRUE(bots.run_until([&] { return !before.grid_messages.empty(); }, 30s)) << log();
  send(bots, kicked, craft(1, kRock, 1));
  constexpr int kSlot = 10;  // where crafted rocks go
  ASSERT_TRUE(bots.run_until([&] { return before.grid.size() == 45 && before.grid[kSlot].count == 5; }, 10s)) << log();
  send(bots, kicked, swap(kSlot, true));
  ASSERT_TRUE(bots.run_until([&] { return before.cursor.count == 2 && before.grid[kSlot].count == 3; }, 10s));

  bots.send(kicked, {0x00, 0xff, 0x12, 0x34});
  ASSERT_TRUE(bots.run_until([&] { return bots.finished(kicked); }, 10s));

  const int back = bots.add(identity(0), 54, "127.0.0.1");
  const InventoryView& after = bots.session(back).inventory();
  ASSERT_TRUE(bots.run_until([&] {
    return after.grid.size() == 45 && after.grid[kSlot].count == 3 && after.cursor.count == 2;
  }, 30s)) << "spawned " << bots.session(back).spawned() << ", the slot holds "
           << (after.grid.size() > kSlot ? after.grid[kSlot].count : -1) << ", cursor " << after.cursor.count << "\n"
           << log();
  EXPECT_EQ(after.grid[kSlot].type, kRock);
  EXPECT_EQ(after.cursor.type, kRock);
  for (std::size_t i = 0; i < after.grid.size(); ++i) {
    if (i != kSlot) {
      EXPECT_EQ(after.grid[i], SlotView{}) << "slot " << i;
    }
  }
  EXPECT_EQ(bots.session(back).user_id(), bots.session(kicked).user_id());
}

// A player standing still is told what it would interact with (message 38)
// when that changes and only then: the rocks it drops at its feet, nothing
// more while they lie there, and the loss of the target once it picks them up.
TEST_F(BotEndToEndWithItems, APlayerIsToldItsInteractionTargetOnlyWhenItChanges) {
  BotFleet bots = fleet();
  const int a = bots.add(identity(0), 55, "127.0.0.1");
  bots.session(a).steer(BotSteering{});  // stands where it spawns
  const protos::FrameCodec codec(settings_.frame_mask);
  LyingItems lying;
  bots.session(a).on_message = [&](const AnyMessage& m) { lying.see(m, codec); };
  const InventoryView& held = bots.session(a).inventory();
  const std::vector<InteractTargetSeen>& targets = bots.session(a).notices().interact_targets;
  ASSERT_TRUE(bots.run_until([&] { return !held.grid_messages.empty(); }, 30s)) << log();

  send(bots, a, craft(2, kRock, 1));
  constexpr int kSlot = 10;
  ASSERT_TRUE(bots.run_until([&] { return held.grid.size() == 45 && held.grid[kSlot].count == 5; }, 10s)) << log();
  const std::set<std::uint64_t> lying_before(lying.order.begin(), lying.order.end());
  protos::InputSelectInventoryMessage select;
  select.index = kSlot;
  send(bots, a, select);
  send(bots, a, protos::InputDropCurrentItem{});
  std::optional<std::uint64_t> rocks;
  ASSERT_TRUE(bots.run_until([&] {
    for (const InteractTargetSeen& seen : targets) {
      if (seen.target && lying.items.contains(*seen.target) && !lying_before.contains(*seen.target)) rocks = seen.target;
    }
    return rocks.has_value();
  }, 10s)) << targets.size() << " target messages, " << lying.order.size() << " items seen\n" << log();
  EXPECT_EQ(targets.back(), (InteractTargetSeen{rocks, 0}));  // a lying item shows label 0

  // Two quiet seconds, forty ticks: nothing changes, nothing is sent.
  const std::size_t told = targets.size();
  bots.run_until([] { return false; }, 2s);
  EXPECT_EQ(targets.size(), told);

  bots.send(a, bots.session(a).interact());
  ASSERT_TRUE(bots.run_until([&] { return targets.size() > told; }, 10s)) << log();
  EXPECT_NE(targets.back().target, rocks);
  EXPECT_TRUE(bots.run_until([&] { return held.grid[kSlot].count == 5; }, 10s));
  for (std::size_t i = 1; i < targets.size(); ++i) {
    EXPECT_NE(targets[i], targets[i - 1]) << "message " << i << " repeats the one before";
  }
  EXPECT_FALSE(bots.result(a).error.has_value()) << *bots.result(a).error;
}



// Two players on the one spawn point, over settings where five rocks are
// crafted from nothing.
class BotEndToEndPickingUp : public BotEndToEndOneSpawnPoint {
 protected:
  std::string override_settings() const override {
    return R"({
      "spawning": {"search_free_position": false},
      "items": {"rock": {"stack": 100, "weight": 1.0, "item_type": "rock", "item_action": {"type": "none"}}},
      "craft": {"rock": {"items": [], "count": 5}}
    })";
  }
  template <class Message>
  static void send(BotFleet& bots, int bot, const Message& message) {
    bots.send(bot, bots.session(bot).codec().encode_frame(message));
  }
};

TEST_F(BotEndToEndPickingUp, ABotPicksUpARockItDroppedAndEveryoneInViewIsTold) {
  BotFleet bots = fleet();
  const int picker = bots.add(identity(0), 81, "127.0.0.1");
  const int watcher = bots.add(identity(1), 82, "127.0.0.2");
  const protos::FrameCodec codec(settings_.frame_mask);
  SeenWorld seen;
  LyingItems lying;
  std::set<std::uint64_t> removed;
  bots.session(picker).on_message = [&](const AnyMessage& m) {
    seen.see(m, codec);
    lying.see(m, codec);
    if (const auto* remove = m.as<protos::ReplicateRemove>()) removed.insert(remove->id);
  };
  bots.session(picker).steer(BotSteering{});
  bots.session(watcher).steer(BotSteering{});
  const InventoryView& held = bots.session(picker).inventory();
  std::uint64_t me = 0;
  ASSERT_TRUE(bots.run_until([&] {
    if (!bots.session(picker).spawned() || !bots.session(watcher).spawned()) return false;
    me = bots.session(picker).own_id().value_or(0);
    return seen.at.contains(me) && !held.grid_messages.empty();
  }, 30s)) << log();

  // Five rocks crafted into slot 10, then dropped from it.
  constexpr int kSlot = 10;
  protos::InputCraftRequest craft;
  craft.id = 1;
  craft.item_type = inventory::item::Rock;
  craft.count = 1;
  send(bots, picker, craft);
  ASSERT_TRUE(bots.run_until([&] { return held.grid.size() > kSlot && held.grid[kSlot].count == 5; }, 10s)) << log();
  const std::size_t lying_before = lying.order.size();
  protos::InputSelectInventoryMessage select;
  select.index = kSlot;
  send(bots, picker, select);
  send(bots, picker, protos::InputDropCurrentItem{});
  ASSERT_TRUE(bots.run_until([&] { return held.grid[kSlot] == SlotView{} && lying.order.size() > lying_before; }, 10s))
      << log();
  const std::uint64_t rock = lying.order.back();
  ASSERT_EQ(lying.items.at(rock), (std::pair<std::int32_t, std::uint32_t>{inventory::item::Rock, 5}));

  // The picker walks up to the rock and presses interact now and then: the
  // server offers the nearest lying item in reach and picks it up.
  auto next_press = std::chrono::steady_clock::now();
  ASSERT_TRUE(bots.run_until([&] {
    if (removed.contains(rock)) return true;
    if (!seen.at.contains(me) || !seen.at.contains(rock)) return false;
    const auto [x, y] = seen.at.at(me);
    const auto [rx, ry] = seen.at.at(rock);
    const float gap = std::hypot(rx - x, ry - y);
    BotSteering steering;
    steering.look = {rx - x, ry - y};
    if (gap > 0.8f) steering.move = {(rx - x) / gap, (ry - y) / gap};
    bots.session(picker).steer(steering);
    if (gap < 1.5f && std::chrono::steady_clock::now() >= next_press) {
      bots.send(picker, bots.session(picker).interact());
      next_press = std::chrono::steady_clock::now() + 500ms;
    }
    return false;
  }, 30s)) << "rock " << (seen.at.contains(rock) ? "in view" : "out of view") << "\n" << log();
  bots.session(picker).steer(BotSteering{});

  // The five rocks are back in the picker's inventory, and both clients that
  // see the picker were told that it interacted.
  const auto rocks_held = [&] {
    int count = 0;
    for (const SlotView& slot : held.grid) {
      if (slot.type == inventory::item::Rock) count += slot.count;
    }
    return count;
  };
  const auto told = [&](int bot) {
    const auto& ids = bots.session(bot).notices().interacting;
    return std::count(ids.begin(), ids.end(), me);
  };
  ASSERT_TRUE(bots.run_until([&] { return rocks_held() == 5 && told(picker) > 0 && told(watcher) > 0; }, 10s))
      << "rocks held " << rocks_held() << ", the picker told " << told(picker) << " times, the watcher "
      << told(watcher) << "\n" << log();
  for (int bot : {picker, watcher}) EXPECT_FALSE(bots.result(bot).error.has_value()) << *bots.result(bot).error;
}

TEST_F(BotEndToEndOneSpawnPoint, ABotWalksUpToAnotherAndPunchesItBareHanded) {
  BotFleet bots = fleet();
  const int puncher = bots.add(identity(0), 61, "127.0.0.1");
  const int target = bots.add(identity(1), 62, "127.0.0.2");
  const protos::FrameCodec codec(settings_.frame_mask);
  SeenWorld by_puncher;
  SeenWorld by_target;
  bots.session(puncher).on_message = [&](const AnyMessage& m) { by_puncher.see(m, codec); };
  bots.session(target).on_message = [&](const AnyMessage& m) { by_target.see(m, codec); };
  bots.session(target).steer(BotSteering{});  // stands still
  bots.session(puncher).steer(BotSteering{});
  std::uint64_t me = 0;
  std::uint64_t other = 0;
  // Each bot knows where its own player is.
  ASSERT_TRUE(bots.run_until([&] {
    if (!bots.session(puncher).spawned() || !bots.session(target).spawned()) return false;
    me = bots.session(puncher).own_id().value_or(0);
    other = bots.session(target).own_id().value_or(0);
    return by_puncher.at.contains(me) && by_target.at.contains(other);
  }, 30s)) << log();

  // The puncher walks up to the target, looking at it, then holds the button.
  bool pressed = false;
  ASSERT_TRUE(walk_up_and_punch(
      bots, puncher, by_puncher, me, other,
      [&] { return by_target.health.contains(other) && by_target.health.at(other) < 100.0f; }, 60s, &pressed))
      << "puncher at " << by_puncher.at.at(me).first << "," << by_puncher.at.at(me).second << ", target at "
      << by_target.at.at(other).first << "," << by_target.at.at(other).second << ", pressed " << pressed
      << ", attacks seen " << by_puncher.attacks.size() << "\n" << log();

  // Each saw the other beside it and the blows start; the puncher was told
  // of the target's lower health too.
  ASSERT_TRUE(bots.run_until([&] {
    return by_puncher.health.contains(other) && by_puncher.health.at(other) < 100.0f && by_target.at.contains(me);
  }, 5s));
  EXPECT_LT(std::hypot(by_target.at.at(me).first - by_target.at.at(other).first,
                       by_target.at.at(me).second - by_target.at.at(other).second), 2.0f);
  auto puncher_attacks = [&](const SeenWorld& seen) {
    return std::count_if(seen.attacks.begin(), seen.attacks.end(),
                         [&](const protos::RPCPlayerAttack& a) { return a.id == me && a.item_type == 0; });
  };
  EXPECT_GT(puncher_attacks(by_puncher), 0);
  EXPECT_GT(puncher_attacks(by_target), 0);

  // The blows cost the puncher stamina, which comes back once it stops.
  bots.session(puncher).steer(BotSteering{});
  ASSERT_TRUE(bots.run_until([&] {
    return !by_puncher.own_stamina.empty() && by_puncher.own_stamina.back() >= 100.0f;
  }, 20s)) << (by_puncher.own_stamina.empty() ? -1.0f : by_puncher.own_stamina.back());
  EXPECT_LT(*std::min_element(by_puncher.own_stamina.begin(), by_puncher.own_stamina.end()), 100.0f);
  for (int bot : {puncher, target}) EXPECT_FALSE(bots.result(bot).error.has_value()) << *bots.result(bot).error;
}


// Over settings where a boost pad places a monument (a kind the server can
// make) and is crafted from nothing.
class BotEndToEndPlacing : public BotEndToEnd {
 protected:
  std::string override_settings() const override {
    return R"({
      "items": {"boostpad": {"item_type": "boostpad", "stack": 10, "weight": 1.0, "durability": -1,
                             "item_action": {"type": "spawn", "entity_type": "monument", "offset": 2.5,
                                             "ignore_types": [], "ignore_tags": [], "friend_ignore_tags": []}}},
      "craft": {"boostpad": {"items": [], "count": 1}, "extinguisher": {"items": [], "count": 1}}
    })";
  }

  // Crafts one `kind` from nothing and makes its slot the active one; the slot.
  static std::optional<std::size_t> craft_and_hold(BotFleet& bots, int bot, inventory::ItemType kind) {
    const InventoryView& held = bots.session(bot).inventory();
    protos::InputCraftRequest craft;
    craft.id = kind;
    craft.item_type = kind;
    craft.count = 1;
    bots.send(bot, bots.session(bot).codec().encode_frame(craft));
    std::optional<std::size_t> slot;
    bots.run_until([&] {
      for (std::size_t i = 0; i < held.grid.size() && !slot; ++i) {
        if (held.grid[i].type == kind && held.grid[i].count == 1) slot = i;
      }
      return slot.has_value();
    }, 10s);
    if (!slot) return std::nullopt;
    protos::InputSelectInventoryMessage select;
    select.index = static_cast<std::int32_t>(*slot);
    bots.send(bot, bots.session(bot).codec().encode_frame(select));
    if (!bots.run_until([&] { return held.active_index == static_cast<std::int32_t>(*slot); }, 10s)) return std::nullopt;
    return slot;
  }
};

TEST_F(BotEndToEndPlacing, ABotPlacesWhatItHoldsInFrontOfItAndTheUnitIsUsedUp) {
  BotFleet bots = fleet();
  const int placer = bots.add(identity(0), 71, "127.0.0.1");
  const protos::FrameCodec codec(settings_.frame_mask);
  SeenWorld seen;
  std::map<std::uint64_t, std::pair<float, float>> monuments;  // by id, as they came into view
  bots.session(placer).on_message = [&](const AnyMessage& m) {
    seen.see(m, codec);
    const auto* add = m.as<protos::ReplicateAdd>();
    if (add == nullptr || add->type != entities::entity_type_code(entities::EntityType::Monument)) return;
    for (const auto& element : add->messages) {
      const AnyMessage decoded = codec.decode_message(element.msg);
      const auto* at = decoded.as<protos::TransformComponentRepl>();
      if (at != nullptr && at->position.size() == 2) monuments[add->id] = {at->position[0], at->position[1]};
    }
  };
  bots.session(placer).steer(BotSteering{});
  const InventoryView& held = bots.session(placer).inventory();
  ASSERT_TRUE(bots.run_until([&] {
    return bots.session(placer).spawned() && held.grid.size() == 45 &&
           seen.at.contains(bots.session(placer).own_id().value_or(0));
  }, 30s)) << log();
  const std::uint64_t me = *bots.session(placer).own_id();

  const std::optional<std::size_t> slot = craft_and_hold(bots, placer, inventory::item::BoostPad);
  ASSERT_TRUE(slot.has_value()) << log();

  // Facing each way in turn until a spot is free: a new monument comes into
  // view 2.5 units ahead, and the pad leaves the slot. The map's own
  // monuments are already in view by now.
  const auto start = seen.at.at(me);
  const auto before = monuments;
  auto placed = [&] {
    std::vector<std::pair<float, float>> out;
    for (const auto& [id, at] : monuments) {
      if (!before.contains(id)) out.push_back(at);
    }
    return out;
  };
  const std::pair<float, float> looks[] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}};
  std::optional<std::pair<float, float>> placed_towards;
  for (const auto& look : looks) {
    if (placed_towards) break;
    BotSteering steering;
    steering.look = look;
    bots.session(placer).steer(steering);
    bots.run_until([] { return false; }, 300ms);  // turns before it acts
    steering.primary_action = true;
    bots.session(placer).steer(steering);
    if (bots.run_until([&] { return !placed().empty(); }, 3s)) placed_towards = look;
    bots.session(placer).steer(BotSteering{.look = look});
    bots.run_until([] { return false; }, 300ms);
  }
  ASSERT_TRUE(placed_towards) << "no side of the spawn point took the monument\n" << log();
  const auto [x, y] = seen.at.at(me);
  EXPECT_NEAR(std::hypot(x - start.first, y - start.second), 0.0f, 0.2f) << "the placer stood still";
  ASSERT_TRUE(bots.run_until([&] { return held.grid[*slot] == SlotView{}; }, 5s)) << "the pad was used up";
  ASSERT_EQ(placed().size(), 1u);
  EXPECT_NEAR(placed().front().first, x + 2.5f * placed_towards->first, 0.2f);
  EXPECT_NEAR(placed().front().second, y + 2.5f * placed_towards->second, 0.2f);
  EXPECT_FALSE(bots.result(placer).error.has_value()) << *bots.result(placer).error;
}


TEST_F(BotEndToEndPlacing, ABotSpraysWhileItHoldsTheButtonAndStopsAfterReleasingIt) {
  BotFleet bots = fleet();
  const int sprayer = bots.add(identity(0), 72, "127.0.0.1");
  std::vector<MessageType> notices;
  bots.session(sprayer).on_message = [&](const AnyMessage& m) {
    if (m.type == MessageType::RPCPlayerStartSpraying || m.type == MessageType::RPCPlayerStopSpraying) {
      notices.push_back(m.type);
    }
  };
  bots.session(sprayer).steer(BotSteering{});
  ASSERT_TRUE(bots.run_until([&] {
    return bots.session(sprayer).spawned() && bots.session(sprayer).inventory().grid.size() == 45;
  }, 30s)) << log();
  ASSERT_TRUE(craft_and_hold(bots, sprayer, inventory::item::Extinguisher).has_value()) << log();

  // Its viewers (itself among them) are told it sprays on every tick of the
  // spray and, after the button is let go and the recovery has run, that it
  // stopped, once.
  bots.session(sprayer).steer(BotSteering{.look = {1.0f, 0.0f}, .primary_action = true});
  ASSERT_TRUE(bots.run_until([&] { return !notices.empty(); }, 5s)) << log();
  bots.run_until([] { return false; }, 500ms);
  bots.session(sprayer).steer(BotSteering{.look = {1.0f, 0.0f}});
  ASSERT_TRUE(bots.run_until([&] { return notices.size() >= 2; }, 5s));
  bots.run_until([] { return false; }, 500ms);
  ASSERT_GE(notices.size(), 3u) << "sprayed for several ticks";
  EXPECT_EQ(notices.back(), MessageType::RPCPlayerStopSpraying);
  EXPECT_EQ(std::count(notices.begin(), notices.end(), MessageType::RPCPlayerStopSpraying), 1);
  EXPECT_FALSE(bots.result(sprayer).error.has_value()) << *bots.result(sprayer).error;
}

}  // namespace
}  // namespace velmoran::bot
