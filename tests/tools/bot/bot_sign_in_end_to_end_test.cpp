// Signing in against the built server when the bot's kept quick key means
// nothing to it (a fresh store) and when the server lets no bot sign in.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tools/bot/bot_end_to_end.h"

namespace velmoran::bot::sign_in_cases {
namespace {

using namespace e2e;

// A well-formed quick key that no account of a fresh store holds.
constexpr const char* kForeignKey = "AbCdEfGhIjKlMnOpQrStUvWxYz0123";

std::string kept_key(const fs::path& file) {
  std::ifstream in(file);
  std::string key;
  std::getline(in, key);
  return key;
}

TEST_F(BotEndToEnd, AKeptQuickKeyTheStoreDoesNotKnowFallsBackToVkAndIsReplaced) {
  // What a second run finds after the store was deleted: every bot holds a
  // key from the old store.
  fs::create_directories(accounts_);
  for (int n : {0, 1}) std::ofstream(accounts_ / ("bot-" + std::to_string(n) + ".key")) << kForeignKey << "\n";
  BotFleet bots = fleet();
  const int a = bots.add(identity(0), 31, "127.0.0.1");
  const int b = bots.add(identity(1), 32, "127.0.0.1");
  ASSERT_TRUE(bots.run_until([&] { return bots.session(a).spawned() && bots.session(b).spawned(); }, 30s))
      << "signed in " << bots.session(a).signed_in() << " " << bots.session(b).signed_in() << "\n" << log();
  for (int bot : {a, b}) {
    EXPECT_EQ(bots.session(bot).user_id(), "vkontakte:vkontakte:e2e-" + std::to_string(bot));
    const std::string key = kept_key(accounts_ / ("bot-" + std::to_string(bot) + ".key"));
    EXPECT_NE(key, kForeignKey);
    EXPECT_EQ(key, bots.session(bot).quick_key());
    EXPECT_FALSE(bots.result(bot).error.has_value()) << *bots.result(bot).error;
  }

  // The replaced key is the account's: the next connection signs in by it.
  std::vector<MessageType> seen;
  const int again = bots.add(identity(0), 33, "127.0.0.2");
  bots.session(again).on_message = [&](const AnyMessage& m) { seen.push_back(m.type); };
  ASSERT_TRUE(bots.run_until([&] { return bots.session(again).signed_in(); }, 20s)) << log();
  EXPECT_EQ(bots.session(again).user_id(), bots.session(a).user_id());
}

// A server without the VK application secret takes no VK sign-in.
class BotEndToEndNoSignIn : public BotEndToEnd {
 protected:
  std::string override_settings() const override { return R"({"server": {"vk_api_secret": ""}})"; }
};

TEST_F(BotEndToEndNoSignIn, ABotNotSignedInInTimeCountsASignInTimeoutAndKeepsPlaying) {
  settings_.sign_in_limit = 2s;
  BotFleet bots = fleet();
  const int a = bots.add(identity(0), 41, "127.0.0.1");
  ASSERT_TRUE(bots.run_until([&] { return bots.result(a).error.has_value(); }, 20s)) << log();
  const BotResult result = bots.result(a);
  EXPECT_EQ(result.error, "sign_in_timeout");
  EXPECT_TRUE(result.connected);
  EXPECT_FALSE(result.signed_in);
  EXPECT_FALSE(bots.finished(a)) << "the bot stays connected";
}

}  // namespace
}  // namespace velmoran::bot::sign_in_cases
