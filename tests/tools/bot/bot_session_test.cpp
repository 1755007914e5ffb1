// The bot's protocol apart from any connection: the codes it computes are
// the ones the server accepts, and a scripted server conversation leads it
// through sign-in (VK first, its quick key afterwards), spawn and walking,
// keeping its inventory and the answers to its requests as it is told them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "bot/bot_report.h"
#include "bot/bot_runner.h"
#include "bot/bot_session.h"
#include "bot/client_codes.h"
#include "crypto/shared_secret.h"
#include "crypto/ticket.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/network/protos/build.msg.h"
#include "modules/network/protos/craft.msg.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/network/protos/shop.msg.h"

namespace velmoran::bot {
namespace {

using protos::AnyMessage;
using protos::MessageType;
namespace fs = std::filesystem;

constexpr const char* kSecret = "bot-test-secret-24-chars";

protos::PlayerSpawn player_spawn(std::string session) {
  protos::PlayerSpawn message;
  message.session = std::move(session);
  return message;
}
protos::AssignId assign_id(std::uint64_t id) {
  protos::AssignId message;
  message.id = id;
  return message;
}
protos::ServerKicked server_kicked(std::string reason) {
  protos::ServerKicked message;
  message.reason = std::move(reason);
  return message;
}

TEST(ClientCodes, TicketsAndSpawnCodesPassTheServersChecksAndNothingElseDoes) {
  const auto crypto = crypto::make_crypto_settings(kSecret, 90).value();
  const std::int64_t now = 1'900'000'000;
  const std::string ticket = issue_ticket(kSecret, 12345, now);
  EXPECT_EQ(ticket.rfind(std::to_string(now + 12345) + "-12345-", 0), 0u) << ticket;
  EXPECT_TRUE(crypto::verify_ticket(ticket, crypto, now));
  EXPECT_FALSE(crypto::verify_ticket(issue_ticket("another-secret-24-chars!", 12345, now), crypto, now));
  EXPECT_FALSE(crypto::verify_ticket(issue_ticket(kSecret, 12345, now - 2 * 86'400), crypto, now)) << "stale stamp";

  const std::string code = spawn_code(kSecret, "challenge-1");
  EXPECT_TRUE(crypto::verify_session_token(code, "challenge-1", crypto));
  EXPECT_FALSE(crypto::verify_session_token(code, "challenge-2", crypto));
}

// Encodes server messages for the session under test.
class ScriptedServer : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.shared_secret = kSecret;
    settings_.frame_mask = 90;
    settings_.vk_api_id = "app";
    settings_.vk_api_secret = "vk-secret";
    folder_ = fs::temp_directory_path() / ("velmoran_bot_session_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  BotIdentity identity() const { return {"viewer-7", "bot7", (folder_ / "bot-7.key").string()}; }
  // The first line of the bot's key file.
  std::string kept_key() const {
    std::ifstream kept(folder_ / "bot-7.key");
    std::string key;
    std::getline(kept, key);
    return key;
  }

  template <class T>
  protos::Bytes frame(const T& message) const {
    return protos::FrameCodec(settings_.frame_mask).encode_frame(message);
  }
  std::vector<AnyMessage> decode(const BotSession::Frames& frames) const {
    std::vector<AnyMessage> out;
    for (const auto& f : frames) out.push_back(protos::FrameCodec(settings_.frame_mask).decode_message(f));
    return out;
  }
  static protos::Authorized authorized(const std::string& uid, const std::string& token) {
    protos::Authorized message;
    message.uid = uid;
    message.data = R"({"id":")" + uid + R"(","name":"bot7","access_token":")" + token + R"("})";
    return message;
  }

  BotSettings settings_;
  fs::path folder_;
  BotSession::Clock::time_point t0_ = BotSession::Clock::now();
};

TEST_F(ScriptedServer, FirstRunSignsInByVkKeepsTheQuickKeyAndSpawnsWithTheChallengesAnswer) {
  BotSession bot(settings_, identity(), 1);
  const auto opening = decode(bot.start(t0_));
  ASSERT_EQ(opening.size(), 3u);
  EXPECT_EQ(opening[0].type, MessageType::SetViewportSize);
  EXPECT_EQ(opening[1].type, MessageType::Ping);
  const auto* vk = opening[2].as<protos::VKIFrameAuthentication>();
  ASSERT_NE(vk, nullptr) << "no key kept yet: a VK sign-in";
  EXPECT_EQ(vk->viewer_id, "viewer-7");
  EXPECT_EQ(vk->auth_key, vk_auth_key("app", "viewer-7", "vk-secret"));

  protos::IntegrityCheckRequest check;
  check.request = "the-challenge";
  EXPECT_TRUE(bot.receive(frame(check), t0_).empty()) << "no spawn before the sign-in";
  const auto spawn = decode(bot.receive(frame(authorized("vkontakte:vkontakte:viewer-7", "KEY30")), t0_));
  ASSERT_EQ(spawn.size(), 1u);
  const auto* request = spawn[0].as<protos::Spawn>();
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->nickname, "bot7");
  EXPECT_TRUE(request->session.empty());
  EXPECT_TRUE(crypto::verify_session_token(request->spawn_code, "the-challenge",
                                           crypto::make_crypto_settings(kSecret, 90).value()));
  EXPECT_EQ(bot.phase(), BotPhase::Spawning);
  EXPECT_EQ(kept_key(), "KEY30");

  // The spawn answer, then the player's id, in one batch.
  protos::PackedMessage batch;
  for (const auto& part : {frame(player_spawn("session-1")), frame(assign_id(42))}) {
    batch.sizes.push_back(static_cast<std::uint32_t>(part.size()));
    batch.message.insert(batch.message.end(), part.begin(), part.end());
  }
  bot.receive(frame(batch), t0_);
  EXPECT_EQ(bot.phase(), BotPhase::Playing);
  EXPECT_EQ(bot.session(), "session-1");
  EXPECT_EQ(bot.own_id(), 42u);
  EXPECT_EQ(bot.counters().message_types.at("PlayerSpawn"), 1u);
  EXPECT_EQ(bot.counters().frames, 3u) << "a batch is one frame";
}

TEST_F(ScriptedServer, ALaterRunUsesItsQuickKeyAndFallsBackToVkWhenTheServerForgotIt) {
  fs::create_directories(folder_);
  std::ofstream(folder_ / "bot-7.key") << "OLDKEY\n";
  BotSession bot(settings_, identity(), 1);
  const auto opening = decode(bot.start(t0_));
  ASSERT_EQ(opening.size(), 3u);
  const auto* quick = opening[2].as<protos::RequestKeyAuthentication>();
  ASSERT_NE(quick, nullptr);
  EXPECT_EQ(quick->qkey, "OLDKEY");

  protos::ResponseAuthenticationData unknown;
  unknown.mode = "quick";
  const auto fallback = decode(bot.receive(frame(unknown), t0_));
  ASSERT_EQ(fallback.size(), 1u);
  EXPECT_NE(fallback[0].as<protos::VKIFrameAuthentication>(), nullptr);
  // A new account's key replaces the forgotten one.
  bot.receive(frame(authorized("vkontakte:vkontakte:viewer-7", "NEWKEY")), t0_);
  EXPECT_EQ(kept_key(), "NEWKEY");
}

TEST_F(ScriptedServer, AQuickKeyLeftUnansweredFallsBackToVkOnceAndALateSignInIsATimeout) {
  using std::chrono::milliseconds;
  settings_.quick_key_wait = milliseconds(3000);
  settings_.sign_in_limit = milliseconds(10000);
  fs::create_directories(folder_);
  std::ofstream(folder_ / "bot-7.key") << "OLDKEY\n";
  BotSession bot(settings_, identity(), 1);
  ASSERT_NE(decode(bot.start(t0_)).at(2).as<protos::RequestKeyAuthentication>(), nullptr);
  auto vk_sign_ins = [&](const BotSession::Frames& frames) {
    int n = 0;
    for (const auto& m : decode(frames)) n += m.as<protos::VKIFrameAuthentication>() != nullptr;
    return n;
  };

  // The store refuses the key without a word.
  EXPECT_EQ(vk_sign_ins(bot.tick(t0_ + milliseconds(2999))), 0);
  EXPECT_EQ(vk_sign_ins(bot.tick(t0_ + milliseconds(3000))), 1);
  EXPECT_EQ(vk_sign_ins(bot.tick(t0_ + milliseconds(7000))), 0) << "one fallback";
  protos::ResponseAuthenticationData late;
  late.mode = "quick";
  EXPECT_EQ(vk_sign_ins(bot.receive(frame(late), t0_ + milliseconds(7000))), 0) << "already signing in by VK";

  bot.tick(t0_ + milliseconds(9999));
  EXPECT_FALSE(bot.sign_in_timed_out());
  bot.tick(t0_ + milliseconds(10000));
  EXPECT_TRUE(bot.sign_in_timed_out());
  // Signed in after all: the key is replaced, the timeout stays counted.
  bot.receive(frame(authorized("vkontakte:vkontakte:viewer-7", "NEWKEY")), t0_ + milliseconds(11000));
  EXPECT_TRUE(bot.signed_in());
  EXPECT_TRUE(bot.sign_in_timed_out());
  EXPECT_EQ(kept_key(), "NEWKEY");
}

TEST_F(ScriptedServer, AKnownQuickKeySignsInWithoutFallbackOrTimeout) {
  using std::chrono::milliseconds;
  fs::create_directories(folder_);
  std::ofstream(folder_ / "bot-7.key") << "KEY30\n";
  BotSession bot(settings_, identity(), 1);
  bot.start(t0_);
  bot.receive(frame(authorized("vkontakte:vkontakte:viewer-7", "KEY30")), t0_ + milliseconds(100));
  for (const auto& m : decode(bot.tick(t0_ + settings_.quick_key_wait + settings_.sign_in_limit))) {
    EXPECT_EQ(m.as<protos::VKIFrameAuthentication>(), nullptr);
  }
  EXPECT_FALSE(bot.sign_in_timed_out());
}

TEST_F(ScriptedServer, APlayingBotWalksTheSameWayForTheSameSeedAndKeepsPinging) {
  auto walk = [&](std::uint64_t seed) {
    BotSession bot(settings_, {"viewer-7", "bot7", ""}, seed);
    bot.start(t0_);
    bot.receive(frame(player_spawn("s")), t0_);
    std::vector<std::pair<float, float>> moves;
    int pings = 0;
    for (int ms = 0; ms <= 10'000; ms += 50) {
      for (const AnyMessage& m : decode(bot.tick(t0_ + std::chrono::milliseconds(ms)))) {
        if (const auto* input = m.as<protos::InputMsg>()) {
          EXPECT_TRUE(input->move.has_value());
          moves.emplace_back(input->move->x, input->move->y);
        }
        pings += m.type == MessageType::Ping;
      }
    }
    EXPECT_GE(pings, 9);
    return moves;
  };
  const auto first = walk(5);
  EXPECT_GE(first.size(), 90u) << "about ten inputs a second";
  EXPECT_EQ(first, walk(5));
  EXPECT_NE(first, walk(6));
  bool moving = false;
  for (const auto& [x, y] : first) moving = moving || std::abs(std::hypot(x, y) - 1.0f) < 1e-4f;
  EXPECT_TRUE(moving) << "the walk has unit headings";
}

TEST_F(ScriptedServer, InputEveryTickSendsAtTheTickRateWithMoveAndLookChangingEveryTime) {
  // The runner wakes a bot every few milliseconds; the inputs keep the tick
  // rate whatever the wake-up step.
  struct Case {
    int fps;
    int step_ms;
  };
  for (const Case c : {Case{20, 1}, Case{20, 20}, Case{30, 7}, Case{60, 5}}) {
    SCOPED_TRACE(::testing::Message() << c.fps << " fps, woken every " << c.step_ms << " ms");
    BotSettings settings = settings_;
    send_input_every_tick(settings, c.fps);
    EXPECT_EQ(settings.input_interval.count(), (1'000'000 + c.fps / 2) / c.fps);
    BotSession bot(settings, {"viewer-7", "bot7", ""}, 3);
    bot.start(t0_);
    bot.receive(frame(player_spawn("s")), t0_);
    std::vector<protos::InputMsg> inputs;
    for (int ms = 0; ms < 10'000; ms += c.step_ms) {
      for (const AnyMessage& m : decode(bot.tick(t0_ + std::chrono::milliseconds(ms)))) {
        if (const auto* input = m.as<protos::InputMsg>()) inputs.push_back(*input);
      }
    }
    EXPECT_NEAR(static_cast<double>(inputs.size()), 10.0 * c.fps, 1.0) << "one input per tick";
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const auto& input = inputs[i];
      ASSERT_TRUE(input.move.has_value() && input.look.has_value());
      EXPECT_NEAR(std::hypot(input.move->x, input.move->y), 1.0f, 1e-4f) << "never stands still";
      EXPECT_NEAR(std::hypot(input.look->x, input.look->y), 1.0f, 1e-4f);
      EXPECT_FALSE(input.primary_action_changed);
      if (i == 0) continue;
      const auto& before = inputs[i - 1];
      EXPECT_TRUE(input.move->x != before.move->x || input.move->y != before.move->y) << "input " << i;
      EXPECT_TRUE(input.look->x != before.look->x || input.look->y != before.look->y) << "input " << i;
    }
  }
}

TEST_F(ScriptedServer, InputEveryTickLeavesASteeredBotsInputAsTheDriverSetsIt) {
  BotSettings settings = settings_;
  send_input_every_tick(settings, 20);
  BotSession bot(settings, {"viewer-7", "bot7", ""}, 3);
  bot.start(t0_);
  bot.receive(frame(player_spawn("s")), t0_);
  bot.steer(BotSteering{{0.0f, 1.0f}, {1.0f, 0.0f}, false});
  int inputs = 0;
  for (int ms = 0; ms < 1'000; ms += 10) {
    for (const AnyMessage& m : decode(bot.tick(t0_ + std::chrono::milliseconds(ms)))) {
      const auto* input = m.as<protos::InputMsg>();
      if (input == nullptr) continue;
      ++inputs;
      EXPECT_EQ(input->move->x, 0.0f);
      EXPECT_EQ(input->move->y, 1.0f);
      EXPECT_EQ(input->look->x, 1.0f);
      EXPECT_EQ(input->look->y, 0.0f);
    }
  }
  EXPECT_EQ(inputs, 20);
}

TEST_F(ScriptedServer, FramesThatDoNotDecodeAreCountedNeverThrown) {
  BotSession bot(settings_, {"viewer-7", "bot7", ""}, 1);
  bot.start(t0_);
  protos::PackedMessage overlong;
  overlong.sizes = {500};
  overlong.message = {1, 2, 3};
  const std::vector<protos::Bytes> bad = {{}, {0x00}, {0x12, 0x34, 0x56}, frame(overlong)};
  for (const auto& f : bad) EXPECT_TRUE(bot.receive(f, t0_).empty());
  EXPECT_EQ(bot.undecodable_frames(), bad.size());
  EXPECT_EQ(bot.counters().frames, bad.size());

  bot.receive(frame(server_kicked("Can not decode message")), t0_);
  EXPECT_EQ(bot.phase(), BotPhase::Kicked);
  EXPECT_EQ(bot.kick_reason(), "Can not decode message");
}

TEST_F(ScriptedServer, TheInventoryAndTheAnswersAreKeptAsTheServerSendsThem) {
  BotSession bot(settings_, {"viewer-7", "bot7", ""}, 1);
  bot.start(t0_);
  protos::ReplicateInventory whole;
  for (int i = 0; i < 45; ++i) {
    whole.index.push_back(i);
    whole.count.push_back(0);
    whole.type.push_back(-1);
    whole.durability.push_back(-1);
  }
  protos::ReplicateInventory change;
  change.index = {3, 44};
  change.count = {5, 1};
  change.type = {2, 1};
  change.durability = {-1, 80};
  // Lists of unequal length and a negative index: only the usable entries.
  protos::ReplicateInventory ragged;
  ragged.index = {-1, 7, 8};
  ragged.count = {9, 9};
  ragged.type = {2, 2, 2};
  ragged.durability = {-1, -1, -1};
  protos::ReplicateInventoryCursor cursor;
  cursor.count = 2;
  cursor.type = 2;
  cursor.durability = -1;
  protos::ReplicateInventoryActiveSlot active;
  active.index = 50;
  protos::BuildResponse build;
  build.id = -3;
  build.flag = true;
  build.reason = 6;
  build.test_pass = true;
  protos::CraftResponse craft;
  craft.id = 9;
  craft.flag = true;
  craft.reason = 4;
  protos::ShopResponse shop;
  shop.id = 10;
  shop.reason = 0;
  for (const auto& f : {frame(whole), frame(change), frame(ragged), frame(cursor), frame(active), frame(build),
                        frame(craft), frame(shop)}) {
    bot.receive(f, t0_);
  }

  const InventoryView& inventory = bot.inventory();
  EXPECT_EQ(inventory.grid_messages, (std::vector<std::size_t>{45, 2, 2}));
  ASSERT_EQ(inventory.grid.size(), 45u);
  EXPECT_EQ(inventory.grid[3], (SlotView{5, 2, -1}));
  EXPECT_EQ(inventory.grid[44], (SlotView{1, 1, 80}));
  EXPECT_EQ(inventory.grid[7], (SlotView{9, 2, -1}));
  EXPECT_EQ(inventory.grid[8], SlotView{}) << "beyond the shortest list";
  EXPECT_EQ(inventory.grid[0], SlotView{});
  EXPECT_EQ(inventory.cursor, (SlotView{2, 2, -1}));
  EXPECT_EQ(inventory.cursor_messages, 1u);
  EXPECT_EQ(inventory.active_index, 50);
  EXPECT_EQ(bot.answers().builds, (std::vector<RequestAnswer>{{-3, true, 6, true}}));
  EXPECT_EQ(bot.answers().crafts, (std::vector<RequestAnswer>{{9, true, 4, false}}));
  EXPECT_EQ(bot.answers().shops, (std::vector<RequestAnswer>{{10, false, 0, false}}));
  EXPECT_TRUE(bot.answers().repairs.empty());
}

TEST_F(ScriptedServer, InteractionAndDayNoticesAreKeptInArrivalOrder) {
  BotSession bot(settings_, {"viewer-7", "bot7", ""}, 1);
  bot.start(t0_);
  protos::DayTimeMessage seven;
  seven.hour = 7.0f;
  protos::DayTimeMessage half_past;
  half_past.hour = 7.5f;
  protos::LeaderboardRewarded reward;
  reward.id = 12;
  reward.item_types = {3, 4};
  reward.item_counts = {20, 2};
  protos::RPCPlayerInteract interact;
  interact.id = 12;
  protos::RPCOpenChest chest;
  chest.id = 40;
  protos::RPCNotEnoughItem missing;
  missing.item_type = 17;
  protos::RPCOpenSetLabelDialog dialog;
  dialog.id = 41;
  protos::NotifyGeneric notice;
  notice.header = "notify.coins.lock";
  notice.color = 2;
  notice.keys = {"count"};
  notice.values = {"3"};
  protos::InteractSearchComponentRepl offered;
  offered.current_target = protos::UInt64Value(40);
  offered.current_interact_label = protos::UInt32Value(5);
  protos::InteractSearchComponentRepl nothing;
  nothing.current_interact_label = protos::UInt32Value(0);
  for (const auto& f : {frame(seven), frame(reward), frame(interact), frame(offered), frame(chest), frame(missing),
                        frame(dialog), frame(notice), frame(nothing), frame(half_past)}) {
    bot.receive(f, t0_);
  }

  const WorldNotices& told = bot.notices();
  EXPECT_EQ(told.hours, (std::vector<float>{7.0f, 7.5f}));
  EXPECT_EQ(told.rewards, (std::vector<RewardSeen>{{12, {3, 4}, {20, 2}}}));
  EXPECT_EQ(told.interacting, (std::vector<std::uint64_t>{12}));
  EXPECT_EQ(told.opened_chests, (std::vector<std::uint64_t>{40}));
  EXPECT_EQ(told.missing_items, (std::vector<std::uint32_t>{17}));
  EXPECT_EQ(told.label_dialogs, (std::vector<std::uint64_t>{41}));
  EXPECT_EQ(told.notices, (std::vector<NoticeSeen>{{"notify.coins.lock", 2, {"count"}, {"3"}}}));
  EXPECT_EQ(told.interact_targets, (std::vector<InteractTargetSeen>{{40, 5}, {std::nullopt, 0}}));
}

TEST_F(ScriptedServer, InteractDayTimeAndLabelRequestsDecodeAsTheServerReadsThem) {
  BotSession bot(settings_, {"viewer-7", "bot7", ""}, 1);
  const auto sent = decode({bot.interact(), bot.request_day_time(), bot.set_label(41, "Kastell \xc3\xa4")});
  ASSERT_EQ(sent.size(), 3u);
  ASSERT_NE(sent[0].as<protos::InputInteract>(), nullptr);
  EXPECT_EQ(sent[0].as<protos::InputInteract>()->id, 0u);
  EXPECT_NE(sent[1].as<protos::PlayerRequestDayTime>(), nullptr);
  const auto* label = sent[2].as<protos::InputSetLabel>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->id, 41u);
  EXPECT_EQ(label->message, "Kastell \xc3\xa4");
}

TEST(BotRunner, BotsShareEachLoopbackAddressFiveAtATime) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "127.0.0.1"}, {4, "127.0.0.1"}, {5, "127.0.0.2"}, {25, "127.0.0.6"}, {254 * 5, "127.0.1.1"}};
  for (const auto& [index, address] : cases) EXPECT_EQ(loopback_source_address(index, 5), address) << index;
}

TEST(BotReport, PercentilesAreNearestRank) {
  EXPECT_EQ(percentile({}, 50), 0.0);
  EXPECT_EQ(percentile({7}, 99), 7.0);
  EXPECT_EQ(percentile({4, 1, 3, 2}, 50), 2.0);
  std::vector<double> hundred;
  for (int i = 100; i >= 1; --i) hundred.push_back(i);
  EXPECT_EQ(percentile(hundred, 99), 99.0);
  EXPECT_EQ(percentile(hundred, 100), 100.0);
}

TEST(BotReport, TheSummaryAddsUpTheBotsAndListsTheTenMostFrequentMessageTypes) {
  RunPlan plan;
  plan.bots = 3;
  plan.duration = std::chrono::seconds(30);
  std::vector<BotResult> results(3);
  for (int i = 0; i < 3; ++i) {
    results[i].index = i;
    results[i].connected = true;
    results[i].connected_seconds = 10.0;
    results[i].counters.bytes = 1000 * static_cast<std::uint64_t>(i + 1);
  }
  results[0].signed_in = results[0].spawned = true;
  results[1].signed_in = true;
  results[1].error = "spawn_refused";
  results[2].error = "sign_in_timeout";
  // Twelve types: T0 most often, T10 and T11 left out; T2 and T3 tie.
  for (int t = 0; t < 12; ++t) results[0].counters.message_types["T" + std::to_string(t)] = 100 - 5 * t;
  results[0].counters.message_types["T3"] = 90;
  results[1].counters.message_types["T0"] = 7;

  const std::string summary = report_summary(plan, results);
  for (const char* line : {"connected: 3\n", "signed in: 2\n", "spawned: 1\n",
                           "errors: 2 (sign_in_timeout 1, spawn_refused 1)\n", "bytes per bot per second: 200\n",
                           "most frequent message types:\n  T0 107\n  T1 95\n  T2 90\n  T3 90\n  T4 80\n"}) {
    EXPECT_NE(summary.find(line), std::string::npos) << line << " in\n" << summary;
  }
  EXPECT_EQ(summary.find("T10"), std::string::npos) << summary;
  EXPECT_NE(summary.find("  T9 55\n"), std::string::npos) << summary;
}

// The lines that make a run fail: each stage at which bots stopped, with
// the error kinds among them, and the hint to start the server when a
// connection was refused.
TEST(BotReport, RunFailuresNameWhereBotsStopped) {
  enum Reached { none, refused, connected, signed_in, spawned };
  const auto bot = [](Reached reached, const char* error = nullptr) {
    BotResult r;
    r.nothing_listens = reached == refused;
    r.connected = reached >= connected;
    r.signed_in = reached >= signed_in;
    r.spawned = reached >= spawned;
    if (error) r.error = error;
    return r;
  };
  const struct {
    const char* what;
    std::vector<BotResult> results;
    std::vector<std::string> lines;
  } cases[] = {
      {"all played", {bot(spawned), bot(spawned, "kicked")}, {}},
      {"nothing listens",
       {bot(refused, "connect"), bot(refused, "connect")},
       {"2 of 2 bots could not connect to 127.0.0.1:8081 (connect 2): nothing listens there. Is the server running? "
        "(`make run`)"}},
      {"one stage each",
       {bot(spawned), bot(none, "refused_503"), bot(connected, "sign_in_timeout"), bot(connected, "sign_in_timeout"),
        bot(signed_in, "spawn_refused"), bot(none)},
       {"2 of 6 bots could not connect to 127.0.0.1:8081 (refused_503 1)",
        "2 of 6 bots connected but did not sign in (sign_in_timeout 2)",
        "1 of 6 bots signed in but did not spawn (spawn_refused 1)"}},
  };
  RunPlan plan;
  for (const auto& c : cases) {
    EXPECT_EQ(run_failures(plan, c.results), c.lines) << c.what;
  }
}

}  // namespace
}  // namespace velmoran::bot
