// Progression end to end: an account of the server's own local store signs
// in with its access key over loopback WebSocket, crafts, gathers experience
// and levels, picks a skill that pays coins, and finds all of it again when it
// joins once more: the coins, its rank and its lifetime statistics. At the
// level cap it trades the level for a prestige rank as a spectator, is logged
// out, and joins again with the rank, level 0 and the prestige skins.
//
// The settings are made small so the whole flow takes a few seconds: a craft
// of rocks from nothing gives one experience point, a level takes three, the
// cap is level 2 and the first skill offer comes at two points, from a set of
// exactly two skills so coins50 is always one of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend_client/local_store.h"
#include "backend_client/user_data.h"
#include "backend_client/user_data_operations.h"
#include "connection_flow.h"
#include "interaction_flow.h"
#include "libs/backend_client/fake_backend.h"
#include "libs/backend_client/signed_answer.h"
#include "modules/appearance/components.h"
#include "modules/authentication/systems/prestige.h"
#include "modules/inventory/components.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/network/protos/craft.msg.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::server::progression_flow_test_cases {
namespace {

namespace inv = modules::inventory;

constexpr std::int32_t kLevelCap = 2;
constexpr std::int32_t kCoins50 = 4;  // the skill kind code of coins50
constexpr const char* kPrivateDataSecret = "progression-flow-private-data";

class ProgressionFlow : public interaction_flow::InteractionFlow {
 protected:
  void SetUp() override {
    overrides_ = std::filesystem::temp_directory_path() /
                 ("velmoran_progression_" + std::to_string(::getpid()) + ".json");
    std::ofstream(overrides_) << R"({
      "craft": {"rock": {"items": [], "count": 1}},
      "skilltree": {"exp": [2, 600, 1000, 1500, 2000, 3000],
                    "sets": [["coins50", "speed5"], ["damage5", "lowheat"], ["speed10", "health30"],
                             ["damage10", "experience"], ["notransportdamage", "fasttraps"],
                             ["buildingdefense", "score"]]},
      "entities": {"player": {"exp": {"craft": 1, "level_max": 2, "formula": {"exp": "3"}}}}
    })";
    override_files_ = {overrides_.string()};
    // Every sign-in fetches the account's private data from the backend:
    // a subscriber, as this server lets only subscribers play.
    backend_.set_reply({200, backend::signed_answer(R"({"premium_expire_date":"2099-01-01T00:00:00Z"})",
                                                    kPrivateDataSecret),
                        false, {}});
    extra_environment_ = {{"VELMORAN__SERVER__RANK_SYNC_TIMEOUT", "0.2"},
                          {"VELMORAN__SERVER__BACKEND_URL", backend_.base_address()},
                          {"VELMORAN__SERVER__PRIVATE_DATA_SECRET", kPrivateDataSecret}};
    InteractionFlow::SetUp();
  }
  void TearDown() override {
    InteractionFlow::TearDown();
    std::error_code ignored;
    std::filesystem::remove(overrides_, ignored);
  }

  // Steps until `done`, for up to ten seconds: sign-ins and the account's
  // changes wait on the store's worker thread and the backend.
  bool wait_until(Player& player, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      step({&player});
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // The world's store, opened beside it with the world's backend.
  Expected<std::unique_ptr<backend::SqliteLocalClient>> store_with_backend() {
    backend::LocalStoreOptions options;
    options.path = store_path_;
    options.store_secret = store_secret_;
    options.backend_address = backend_.base_address();
    options.private_data_secret = kPrivateDataSecret;
    return backend::open_local_store(options);
  }

  // The account's record as the store holds it (without the backend's part).
  std::optional<backend::UserData> stored_account(const std::string& user_key) {
    auto store = store_with_backend();
    if (!store) return std::nullopt;
    auto user = backend::load_user_data(**store, user_key);
    if (!user) return std::nullopt;
    return std::move(user).value();
  }

  // A new account of the world's store; its access key.
  std::string make_account(const std::string& user_id) {
    auto store = store_with_backend();
    EXPECT_TRUE(store.has_value());
    if (!store) return {};
    auto user = backend::get_or_create_user_data(**store, "flow", user_id, "Alice", "flow-server");
    EXPECT_TRUE(user.has_value());
    return user ? user->access_token : std::string();
  }

  // A client that joined and signed in with `key`: its spectator, the
  // integrity challenge, and everything heard up to the account's record.
  struct Session {
    std::unique_ptr<Player> player;
    std::string challenge;
  };
  Session sign_in_with_key(const std::string& key) {
    Session session;
    session.player = std::make_unique<Player>();
    session.player->client = connect();
    std::tie(session.player->entity, session.challenge) = join(*session.player->client);
    protos::RequestKeyAuthentication login;
    login.qkey = key;
    send(*session.player, login);
    EXPECT_TRUE(wait_until(*session.player, [&] { return !all_of<protos::Authorized>(session.player->heard).empty(); }))
        << "the key signs the account in";
    return session;
  }

  // The signed-in spectator of `session` asks to spawn and is told of its
  // player; the player entity takes the spectator's place.
  bool spawn_player(Session& session) {
    Player& player = *session.player;
    const std::uint64_t spectator_id = id_of(player.entity);  // the player keeps it
    protos::Spawn request;
    request.nickname = "Alice";
    request.spawn_code = velmoran::testing::test_spawn_code(secret_, session.challenge);
    send(player, request);
    const std::size_t from = player.heard.size();
    const bool spawned = wait_until(player, [&] {
      return std::any_of(player.heard.begin() + static_cast<std::ptrdiff_t>(from), player.heard.end(),
                         [](const AnyMessage& m) { return m.type == MessageType::PlayerSpawn; });
    });
    if (!spawned) {
      std::string types;
      for (std::size_t i = from; i < player.heard.size(); ++i) {
        if (player.heard[i].type != MessageType::ReplicateUpdate && player.heard[i].type != MessageType::Leaderboard) {
          types += std::to_string(static_cast<int>(player.heard[i].type)) + " ";
        }
      }
      ADD_FAILURE() << "no PlayerSpawn; heard " << types;
      return false;
    }
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    for (ecs::Entity e : connected(w)) {
      const auto* type = w.get<entities::EntityTypeComponent>(e);
      const auto* id = w.get<modules::id::IdComponent>(e);
      if (type && type->kind == entities::EntityType::Player && id && id->id == spectator_id) {
        player.entity = e;
        player.id = id->id;
        return true;
      }
    }
    return false;
  }

  // Ends the client's connection and ticks until its entity is gone.
  void leave(Session& session) {
    const ecs::Entity entity = session.player->entity;
    session.player->client.reset();
    EXPECT_TRUE(tick_until([&](ecs::World& w) { return !w.is_alive(entity); }));
  }

  // One craft of a rock; whether the server answered that it was crafted.
  bool craft_rock(Player& player, std::int32_t request_id) {
    protos::InputCraftRequest craft;
    craft.id = request_id;
    craft.item_type = inv::item::Rock;
    craft.count = 1;
    send(player, craft);
    const auto answered = [&] {
      for (const auto& answer : all_of<protos::CraftResponse>(player.heard)) {
        if (answer.id == request_id) return true;
      }
      return false;
    };
    if (!run_until({&player}, answered, 20)) return false;
    for (const auto& answer : all_of<protos::CraftResponse>(player.heard)) {
      if (answer.id == request_id) return answer.flag;
    }
    return false;
  }


  // The account's record as the client was told it at sign-in.
  static std::optional<backend::UserData> account_of(const Player& player) {
    const auto authorized = all_of<protos::Authorized>(player.heard);
    if (authorized.empty()) return std::nullopt;
    auto user = backend::UserData::from_json(authorized.back().data);
    if (!user) return std::nullopt;
    return std::move(user).value();
  }

  // The item skins (item kind, skin) the client was last told it owns.
  static std::set<std::pair<std::int32_t, std::int32_t>> told_item_skins(const Player& player) {
    std::set<std::pair<std::int32_t, std::int32_t>> owned;
    const auto lists = all_of<protos::UnlockItemSkins>(player.heard);
    if (lists.empty()) return owned;
    for (const auto& item : lists.back().items) {
      for (const std::int32_t skin : item.skins) owned.emplace(item.item, skin);
    }
    return owned;
  }

  // How many rocks the lifetime statistics last shown say were crafted.
  static std::optional<std::int64_t> crafted_rocks(const Player& player) {
    const auto shown = all_of<protos::GlobalStatistics>(player.heard);
    if (shown.empty()) return std::nullopt;
    const auto json = nlohmann::json::parse(shown.back().json, nullptr, false);
    const std::string rock = std::to_string(static_cast<int>(inv::item::Rock));
    if (!json.is_object() || !json.contains("craft") || !json["craft"].contains(rock)) return 0;
    return json["craft"][rock].get<std::int64_t>();
  }

  backend::testing::FakeBackend backend_;
  std::filesystem::path overrides_;
};

TEST_F(ProgressionFlow, CraftsLevelCoinsRankStatisticsAndPrestigeOutlastTheSession) {
  const std::string key = make_account("progression-1");
  ASSERT_FALSE(key.empty());

  // The first session: crafts until the skill offer, takes coins50, then
  // crafts on to the level cap.
  Session first = sign_in_with_key(key);
  Player& one = *first.player;
  const auto start = account_of(one);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->level, 0);
  EXPECT_EQ(start->prestige, 0);
  const std::int32_t coins_before = start->coins;
  ASSERT_TRUE(spawn_player(first));

  const auto offered = [&] {
    const auto trees = all_of<protos::ReplicateLocalSkill>(one.heard);
    return std::any_of(trees.begin(), trees.end(), [](const auto& t) { return t.state == 1; });
  };
  std::int32_t crafts = 0;
  while (!offered() && crafts < 10) ASSERT_TRUE(craft_rock(one, ++crafts)) << "craft " << crafts;
  ASSERT_TRUE(offered()) << "no skill offer after " << crafts << " crafts";
  EXPECT_EQ(crafts, 2) << "the offer comes at the first threshold";
  EXPECT_FALSE(all_of<protos::ReplicateLocalExp>(one.heard).empty());

  protos::ReplicateLocalSkill offer;
  for (const auto& tree : all_of<protos::ReplicateLocalSkill>(one.heard)) {
    if (tree.state == 1) offer = tree;
  }
  ASSERT_TRUE(offer.left_skill == kCoins50 || offer.right_skill == kCoins50)
      << offer.left_skill << " / " << offer.right_skill;
  protos::InputSelectSkill pick;
  pick.skill_idx = offer.left_skill == kCoins50 ? 0 : 1;
  send(one, pick);
  ASSERT_TRUE(wait_until(one, [&] {
    const auto coins = all_of<protos::CoinsUpdated>(one.heard);
    return std::any_of(coins.begin(), coins.end(), [&](const auto& c) { return c.coins == coins_before + 50; });
  })) << "coins50 pays 50 coins";

  // A prestige asked by a player in the game (and below the cap) is ignored.
  send(one, protos::RequestPrestige{});
  run({&one}, 5);
  EXPECT_TRUE(all_of<protos::ServerKicked>(one.heard).empty());

  const auto level_told = [&](std::int32_t level) {
    const auto levels = all_of<protos::ReplicateLocalLevel>(one.heard);
    return std::any_of(levels.begin(), levels.end(), [&](const auto& l) { return l.level == level; });
  };
  // A player starts at level 1; the level completes once its experience
  // passes three points, so two more crafts reach the cap.
  while (!level_told(kLevelCap) && crafts < 20) ASSERT_TRUE(craft_rock(one, ++crafts)) << "craft " << crafts;
  ASSERT_TRUE(level_told(kLevelCap)) << "level " << kLevelCap << " not reached after " << crafts << " crafts";
  EXPECT_EQ(crafts, 4);
  leave(first);

  // Joining again: the coins, the rank at the cap and the crafts are the account's.
  Session second = sign_in_with_key(key);
  Player& two = *second.player;
  const auto again = account_of(two);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->coins, coins_before + 50);
  EXPECT_EQ(again->level, kLevelCap);
  ASSERT_TRUE(wait_until(two, [&] {
    return !all_of<protos::RankUpdated>(two.heard).empty() && !all_of<protos::CoinsUpdated>(two.heard).empty() &&
           crafted_rocks(two).has_value();
  })) << "rank, coins and statistics are sent at sign-in";
  EXPECT_EQ(all_of<protos::RankUpdated>(two.heard).back().level, kLevelCap);
  EXPECT_EQ(all_of<protos::CoinsUpdated>(two.heard).back().coins, coins_before + 50);
  EXPECT_EQ(crafted_rocks(two), std::optional<std::int64_t>(crafts));
  EXPECT_TRUE(told_item_skins(two).empty()) << "a new account owns no item skins";

  // The skins a prestige grants: locked, neither premium nor official-only.
  std::set<std::pair<std::int32_t, std::int32_t>> prestige_skins;
  {
    std::lock_guard lock(game_->world->lock);
    for (const auto* skin : modules::authentication::collect_prestige_skins(
             game_->world->world.fetch<modules::appearance::WeaponSkins>(), {})) {
      prestige_skins.emplace(static_cast<std::int32_t>(skin->item_type), skin->id);
    }
  }
  ASSERT_FALSE(prestige_skins.empty()) << "the bundled settings have prestige skins";

  // At the cap, as a spectator, the prestige logs the client out.
  send(two, protos::RequestPrestige{});
  EXPECT_EQ(kick_reason(two), std::optional<std::string>("Prestige logged out."));
  leave(second);

  // The store made the prestige in one change: rank + 1, level and
  // experience 0, the skins added.
  const auto stored = stored_account("flow:progression-1");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->prestige, 1);
  EXPECT_EQ(stored->level, 0);
  EXPECT_EQ(stored->experience, 0);
  std::set<std::pair<std::int32_t, std::int32_t>> stored_skins;
  for (const auto& [item, skins] : stored->unlocked_item_skins) {
    for (const std::int32_t skin : skins) stored_skins.emplace(item, skin);
  }
  EXPECT_EQ(stored_skins, prestige_skins);

  // The unlock lists of a sign-in are the backend's private data: the
  // account service lists the skins the account owns.
  std::string item_skins;
  for (const auto& [item, skin] : prestige_skins) {
    item_skins += (item_skins.empty() ? "" : ",") + ("\"" + std::to_string(item) + "\":[" + std::to_string(skin) + "]");
  }
  backend_.set_reply({200,
                      backend::signed_answer(R"({"premium_expire_date":"2099-01-01T00:00:00Z","unlocked_item_skins":{)" +
                                                 item_skins + "}}",
                                             kPrivateDataSecret),
                      false, {}});

  Session third = sign_in_with_key(key);
  Player& three = *third.player;
  const auto after = account_of(three);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->prestige, 1);
  EXPECT_EQ(after->level, 0);
  EXPECT_EQ(after->experience, 0);
  EXPECT_EQ(after->coins, coins_before + 50) << "a prestige keeps the coins";
  ASSERT_TRUE(wait_until(three, [&] { return !all_of<protos::RankUpdated>(three.heard).empty(); }));
  EXPECT_EQ(all_of<protos::RankUpdated>(three.heard).back().level, 0);
  EXPECT_EQ(told_item_skins(three), prestige_skins);
  ASSERT_TRUE(spawn_player(third)) << "after a prestige the account spawns again";
}

}  // namespace
}  // namespace velmoran::server::progression_flow_test_cases
