// The shared secret and the scrambler's settings record, read at start-up.
#include "crypto/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace velmoran::crypto {
namespace {

// ASSERT_TRUE needs a function returning void, so a parse error is recorded with EXPECT_TRUE and
// its text before the value is taken.
Config config_of(const std::string& json) {
  auto c = Config::from_json_text(json);
  EXPECT_TRUE(c.has_value()) << (c ? "" : c.error());
  return std::move(c).value();
}

TEST(SharedSecretSetting, MustBe24PrintableAsciiCharacters) {
  struct Case {
    const char* name;
    std::string json;
    const char* error;  // nullptr: accepted; else a piece of the message
  };
  const Case cases[] = {
      {"24 characters", R"({"network":{"shared_secret":"abcdefghijklmnopqrstuvwx"}})", nullptr},
      {"space and punctuation", R"({"network":{"shared_secret":" !\"#$%&'()*+,-./0123456~"}})", nullptr},
      {"missing", R"({"network":{}})", "network.shared_secret is missing"},
      {"23 characters", R"({"network":{"shared_secret":"abcdefghijklmnopqrstuvw"}})", "24 printable ASCII"},
      {"25 characters", R"({"network":{"shared_secret":"abcdefghijklmnopqrstuvwxy"}})", "24 printable ASCII"},
      {"empty", R"({"network":{"shared_secret":""}})", "24 printable ASCII"},
      {"tab", R"({"network":{"shared_secret":"abcdefghijklmnopqrstuvw\t"}})", "24 printable ASCII"},
      {"DEL", R"({"network":{"shared_secret":"abcdefghijklmnopqrstuvw\u007f"}})", "24 printable ASCII"},
      {"24 bytes, not ASCII", R"({"network":{"shared_secret":"abcdefghijklmnopqrstuv\u00e9"}})", "24 printable ASCII"},
      {"a number", R"({"network":{"shared_secret":123456789012345678901234}})", "Can't read network.shared_secret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Expected<std::string> secret = read_shared_secret(config_of(c.json));
    // Must be fatal: the code below calls error(), which has a meaning only when no secret was
    // returned.
    ASSERT_EQ(secret.has_value(), c.error == nullptr) << (secret ? *secret : secret.error());
    if (c.error) {
      // Matches a piece of the message, so the wording around it can change freely.
      EXPECT_NE(secret.error().find(c.error), std::string::npos) << secret.error();
    }
  }
}

TEST(CryptoSettings, BundlesSecretAndFrameMask) {
  const Config both = config_of(R"({"network":{"shared_secret":"abcdefghijklmnopqrstuvwx","frame_mask":7}})");
  const Expected<CryptoSettings> settings = read_crypto_settings(both);
  ASSERT_TRUE(settings.has_value()) << settings.error();
  EXPECT_EQ(settings->secret_text(), "abcdefghijklmnopqrstuvwx");
  EXPECT_EQ(settings->frame_mask, 7);

  // Neither setting has a default: leaving out either one refuses the whole record.
  EXPECT_FALSE(read_crypto_settings(config_of(R"({"network":{"frame_mask":7}})")).has_value());
  EXPECT_FALSE(
      read_crypto_settings(config_of(R"({"network":{"shared_secret":"abcdefghijklmnopqrstuvwx"}})")).has_value());
  // The length rule also holds when the record is made directly, without a Config.
  EXPECT_FALSE(make_crypto_settings("short", 7).has_value());
}

TEST(CryptoSettings, BundledServerSettingsHaveADevelopmentSecret) {
  // The path is relative, so the test has to run from a directory that sits beside settings.
  std::ifstream in("../settings/server.json");
  std::stringstream text;
  text << in.rdbuf();
  const Expected<CryptoSettings> settings = read_crypto_settings(config_of(text.str()));
  // Checks only that the bundled values are accepted, so the secret in that file can change as
  // long as it keeps to the 24-character rule.
  EXPECT_TRUE(settings.has_value()) << settings.error();
}

}  // namespace
}  // namespace velmoran::crypto
