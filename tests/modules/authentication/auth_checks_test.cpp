// The pure computations of the authentication system: post secrets, the
// VK and Yandex checks, Base64 and UTF-8, the login address, tokens and pings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "modules/authentication/digests.h"
#include "utils/base64.h"
#include "modules/authentication/systems/auth.h"

namespace velmoran::modules::authentication {
namespace auth_checks_cases {

TEST(PostSecret, DigestIsKeyedPartDotPayloadPart) {
  // md5("k" "v") . md5("v" md5("v") md5("1")), computed independently.
  EXPECT_EQ(md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  const std::string expected = md5_hex("kv") + "." + md5_hex("v" + md5_hex("v") + md5_hex("1"));
  EXPECT_EQ(login_secret_digest("k", "v"), expected);
  EXPECT_EQ(login_secret_digest("k", "v").size(), 65u);
}

TEST(PostSecret, OnlyTheWholeSecretUnderASetKeyIsAccepted) {
  const std::string good = login_secret_digest("key", "user1token");
  const std::string wrong_first = std::string(32, '0').append(good.substr(good.find('.')));
  struct Case {
    const char* name;
    std::string key;
    std::string posted;
    bool accepted;
  };
  const Case cases[] = {
      {"exact", "key", good, true},
      {"no dot", "key", "abcdef", false},
      {"right second part, wrong first", "key", wrong_first, false},
      {"three parts around the right second part", "key", good + ".extra", false},
      {"other payload's secret", "key", login_secret_digest("key", "user2token"), false},
      {"empty key refuses even its own digest", "", login_secret_digest("", "user1token"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(post_secret_accepted(c.key, "user1token", c.posted), c.accepted) << c.name;
  }
}

TEST(Base64, DecodesOnlyCanonicalPaddedText) {
  struct Case {
    const char* text;
    std::optional<std::string> decoded;
  };
  const Case cases[] = {
      {"", std::string()},
      {"Zg==", std::string("f")},
      {"Zm8=", std::string("fo")},
      {"Zm9v", std::string("foo")},
      {"Zg", std::nullopt},     // padding required
      {"Zh==", std::nullopt},   // unused bits set: not canonical
      {"Zm9=", std::nullopt},   // unused bits set
      {"Zg=a", std::nullopt},   // symbol after padding
      {"Z===", std::nullopt},
      {"Zm9v\n", std::nullopt},
      {"Zm-v", std::nullopt},   // URL alphabet is not the standard one
  };
  for (const Case& c : cases) EXPECT_EQ(base64_decode_canonical(c.text), c.decoded) << c.text;
  EXPECT_EQ(base64_encode("foob"), "Zm9vYg==");
}

TEST(Utf8, RejectsMalformedSequences) {
  EXPECT_TRUE(is_valid_utf8("plain"));
  EXPECT_TRUE(is_valid_utf8("\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // past U+10FFFF
  EXPECT_FALSE(is_valid_utf8("\xE2\x82"));          // cut short
  EXPECT_FALSE(is_valid_utf8("\x80"));
}

std::string yandex_signature(std::string_view data, std::string_view secret) {
  const auto mac = hmac_sha256(secret, data);
  return base64_encode(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size())) + "." +
         base64_encode(data);
}

TEST(YandexSignature, ChecksTwoPartsBase64Utf8AndTheMac) {
  const std::string data = R"({"uniqueID":"42"})";
  const std::string good = yandex_signature(data, "secret");
  EXPECT_EQ(yandex_signed_data(good, "secret"), data);
  EXPECT_EQ(yandex_signed_data(good, "other"), std::nullopt);
  EXPECT_EQ(yandex_signed_data(good + ".more", "secret"), std::nullopt);
  EXPECT_EQ(yandex_signed_data("nodot", "secret"), std::nullopt);
  EXPECT_EQ(yandex_signed_data(yandex_signature("\xFF", "secret"), "secret"), std::nullopt);
  // A key longer than the hash block is hashed first; both ends agree on it.
  const std::string long_key(100, 'k');
  EXPECT_EQ(yandex_signed_data(yandex_signature(data, long_key), long_key), data);
}

TEST(ByKeyUrl, SchemeHostPortAndKeyWhenPresent) {
  network::ServerInfo info;
  info.secure_host = "play.example";
  info.ssl_ping_port = 8092;
  info.ip = "10.0.0.1";
  info.ping_port = 8081;
  EXPECT_EQ(auth_by_key_url(info, "https"), "https://play.example:8092");
  EXPECT_EQ(auth_by_key_url(info, "http"), "http://10.0.0.1:8081");
  info.peer_key = 4000000000u;
  EXPECT_EQ(auth_by_key_url(info, "http"), "http://10.0.0.1:8081/by-key/4000000000");
}

TEST(RequestToken, FortyCharactersOfTheAlphabetAndFresh) {
  std::set<std::string> seen;
  std::set<char> characters;
  for (int i = 0; i < 200; ++i) {
    const std::string token = new_request_token();
    ASSERT_EQ(token.size(), 40u);
    for (char c : token) {
      ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << token;
      characters.insert(c);
    }
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_EQ(characters.size(), 62u);  // 8000 draws reach every character
}

TEST(Ping, TextRoundTripsWithoutExponentAndLatencySaturates) {
  EXPECT_EQ(ping_text(0.0), "0");
  EXPECT_EQ(ping_text(12.5), "12.5");
  EXPECT_EQ(ping_text(0.1), "0.1");
  EXPECT_EQ(ping_text(1e21), "1000000000000000000000");
  EXPECT_EQ(ping_text(1e-7), "0.0000001");
  EXPECT_EQ(ping_latency_ms("10.25", 10.5), 250);
  EXPECT_EQ(ping_latency_ms("not a number", 10.5), std::nullopt);
  EXPECT_EQ(ping_latency_ms("10.25x", 10.5), std::nullopt);
  EXPECT_EQ(ping_latency_ms("", 10.5), std::nullopt);
  EXPECT_EQ(ping_latency_ms("-1e300", 0.0), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ping_latency_ms("1e300", 0.0), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(ping_latency_ms("nan", 0.0), 0);
}

}  // namespace auth_checks_cases
}  // namespace velmoran::modules::authentication
