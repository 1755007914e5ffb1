// Connection tickets and spawn codes.
#include "crypto/ticket.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "test_settings.h"

namespace velmoran::crypto {
namespace {

using test::kTestSecret;

std::string md5_hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr), 1);
  std::string hex;
  char byte[3];
  for (unsigned i = 0; i < length; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", digest[i]);
    hex += byte;
  }
  return hex;
}

// A ticket whose hash part is right for the canonical numbers given.
std::string ticket(const std::string& a, const std::string& b) {
  return a + "-" + b + "-" + md5_hex(a + "-" + b + "/" + std::string(kTestSecret)).substr(0, 4);
}
std::string ticket(std::int64_t a, std::int64_t b) { return ticket(std::to_string(a), std::to_string(b)); }

constexpr std::int64_t kNow = 1'700'000'000;
const std::string kMaxInt128 = "170141183460469231731687303715884105727";
const std::string kTwoTo127 = "170141183460469231731687303715884105728";

TEST(Ticket, FormNumbersAndHashPart) {
  const CryptoSettings settings = test::test_settings();
  struct Case {
    std::string ticket;
    std::int64_t now;
    bool valid;
  };
  const Case cases[] = {
      // Known answers (hash part computed outside this code base).
      {"1700000000-0-476c", kNow, true},
      {"12-2-3211", 10, true},
      {"7-3-c2e2", 4, true},
      {"0-0-c788", 0, true},
      // A fourth part and anything after it is ignored.
      {"1700000000-0-476c-x", kNow, true},
      {"1700000000-0-476c-", kNow, true},
      {"1700000000-0-476c-x-y-z", kNow, true},
      // The hash covers the canonical numbers: "+" and leading zeros drop out.
      {"+12-2-3211", 10, true},
      {"12-+2-3211", 10, true},
      {"+0007-0003-c2e2", 4, true},
      {"000-+0-c788", 0, true},
      // H: exactly four lower-case hex characters.
      {"1700000000-0-476C", kNow, false},
      {"1700000000-0-476", kNow, false},
      {"1700000000-0-476c0", kNow, false},
      {"1700000000-0-", kNow, false},
      {"1700000000-0-0000", kNow, false},
      {"1700000001-1-476c", kNow, false},
      // Missing parts and bad numbers.
      {"", kNow, false},
      {"1700000000", kNow, false},
      {"1700000000-0", kNow, false},
      {"--", kNow, false},
      {"-1700000000-0-476c", kNow, false},
      {"1700000000--476c", kNow, false},
      {"+-0-c788", 0, false},
      {"++12-2-3211", 10, false},
      {"12 -2-3211", 10, false},
      {" 12-2-3211", 10, false},
      {"1e1-0-3211", 10, false},
      {"0x0-0-c788", 0, false},
      // Signed 128-bit range, exact: 2^127 - 1 is a number, 2^127 is not.
      {kMaxInt128 + "-170141183460469231731687303714184105727-946f", kNow, true},
      {ticket(kTwoTo127, "1"), kNow, false},
      {ticket(kMaxInt128 + "0", "0"), kNow, false},
      // 2^128 + now and 2^128: read modulo 2^128 they would stamp the ticket now.
      {ticket("340282366920938463463374607433468211456", "0"), kNow, false},
      {ticket("1700000000", "340282366920938463463374607431768211456"), kNow, false},
      // A stamp far from now in either direction, not wrapped into the window.
      {ticket(kMaxInt128, "0"), kNow, false},
      {ticket("0", kMaxInt128), kNow, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticket + " at " + std::to_string(c.now));
    EXPECT_EQ(verify_ticket(c.ticket, settings, c.now), c.valid);
  }
}

TEST(Ticket, SignedAndUnsignedNumbersNeedTheSameHashPart) {
  const CryptoSettings settings = test::test_settings();
  const std::string signed_hash = md5_hex("+12-2/" + std::string(kTestSecret)).substr(0, 4);
  ASSERT_NE(signed_hash, "3211");
  EXPECT_FALSE(verify_ticket("+12-2-" + signed_hash, settings, 10));
  EXPECT_TRUE(verify_ticket("+12-2-3211", settings, 10));
}

TEST(Ticket, EveryWritingOfOneTicketHasOneCanonicalText) {
  const std::string hash = ticket(kNow + 7, 7).substr(ticket(kNow + 7, 7).rfind('-') + 1);
  const std::string canonical = std::to_string(kNow + 7) + "-7-" + hash;
  for (const std::string& written :
       {canonical, "+" + canonical, "000" + canonical, std::to_string(kNow + 7) + "-+007-" + hash,
        canonical + "-anything", canonical + "-"}) {
    EXPECT_TRUE(verify_ticket(written, test::test_settings(), kNow)) << written;
    EXPECT_EQ(canonical_ticket_text(written), canonical) << written;
  }
  EXPECT_EQ(canonical_ticket_text("+0-00-abcd"), "0-0-abcd");
  for (const char* malformed : {"", "1-2", "1-2-abc", "a-2-abcd", "1--abcd", "-1-2-abcd"}) {
    EXPECT_FALSE(canonical_ticket_text(malformed).has_value()) << malformed;
  }
}

TEST(Ticket, WindowIsOpenOneDayEitherSide) {
  const CryptoSettings settings = test::test_settings();
  struct Case {
    std::int64_t offset;  // stamp - now
    bool valid;
  };
  const Case cases[] = {{0, true},         {86'399, true},   {-86'399, true},   {86'400, false},
                        {-86'400, false},  {86'401, false},  {-86'401, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    // Future stamps through A, past ones through B, so both numbers take part.
    const std::string t = c.offset >= 0 ? ticket(kNow + c.offset, 0) : ticket(kNow, -c.offset);
    EXPECT_EQ(verify_ticket(t, settings, kNow), c.valid);
    EXPECT_EQ(verify_ticket_valid_until(t, settings, kNow),
              c.valid ? std::optional<std::int64_t>(kNow + c.offset + 86'400) : std::nullopt);
  }
}

TEST(Ticket, ValidityEndSaturatesAtTheTopOf64Bits) {
  const CryptoSettings settings = test::test_settings();
  const std::int64_t max = INT64_MAX;
  // Stamp 2^63 + 999: beyond 64 bits, yet within a day of a clock at INT64_MAX.
  const std::string beyond = ticket("9223372036854776807", "0");
  EXPECT_EQ(verify_ticket_valid_until(beyond, settings, max), max);
  EXPECT_EQ(verify_ticket_valid_until(ticket(max, 0), settings, max), max);
  EXPECT_EQ(verify_ticket_valid_until(ticket(max - 86'399, 0), settings, max), max);
  EXPECT_EQ(verify_ticket_valid_until(ticket(max - 86'401, 0), settings, max - 2), max - 1);
}

TEST(Ticket, WallClockVariantsReadTheSystemClock) {
  const CryptoSettings settings = test::test_settings();
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const std::string fresh = ticket(now, 0);
  EXPECT_TRUE(verify_ticket(fresh, settings));
  const auto until = verify_ticket_valid_until(fresh, settings);
  ASSERT_TRUE(until.has_value());
  EXPECT_EQ(*until, now + 86'400);
  EXPECT_FALSE(verify_ticket(ticket(now, 2 * 86'400), settings));
  EXPECT_FALSE(verify_ticket("1700000000-0-476c", settings));  // stamped in 2023
}

TEST(Ticket, AnotherSecretRefusesTheTicket) {
  const CryptoSettings other = make_crypto_settings("0123456789abcdefghijKLMn", 90).value();
  EXPECT_FALSE(verify_ticket("1700000000-0-476c", other, kNow));
}

// ---------------------------------------------------------------- spawn codes

const std::string kRequest = "9b2f1e2c-uuid";

std::string digest_for(const std::string& x, const std::string& y, const std::string& request) {
  return md5_hex(std::string(kTestSecret) + "_" + y + "-" + x + "-" + request);
}

TEST(SpawnCode, MatchesOnlyItsOwnRequest) {
  const CryptoSettings settings = test::test_settings();
  // Known answer, computed outside this code base.
  const std::string good = "abc::abc::d1fc95de39d69266f7d1c0c059874bf5";
  ASSERT_EQ(digest_for("abc", "abc", kRequest), "d1fc95de39d69266f7d1c0c059874bf5");
  struct Case {
    std::string code;
    std::string request;
    bool valid;
  };
  const Case cases[] = {
      {good, kRequest, true},
      {good, "9b2f1e2c-uuie", false},
      {good, "", false},
      {good, kRequest + " ", false},
      {"abc::abc::D1FC95DE39D69266F7D1C0C059874BF5", kRequest, false},
      {good + "0", kRequest, false},
      // Two or four parts, even with the right digest.
      {"abc::d1fc95de39d69266f7d1c0c059874bf5", kRequest, false},
      {good + "::", kRequest, false},
      {good + "::x", kRequest, false},
      {"abc::" + good, kRequest, false},
      // X and Y differ, with the digest of exactly those parts.
      {"abc::abd::" + digest_for("abc", "abd", kRequest), kRequest, false},
      {"abd::abc::" + digest_for("abd", "abc", kRequest), kRequest, false},
      // Colons only.
      {"::::", kRequest, false},
      {":::::", kRequest, false},
      {"::", kRequest, false},
      {"", kRequest, false},
      // Empty X and Y with their digest is a well-formed code.
      {"::::" + digest_for("", "", kRequest), kRequest, true},
      // Splitting is left to right: ":::" is "" then ":".
      {":a:::a::" + digest_for(":a", ":a", kRequest), kRequest, true},
      {"a:::a:::" + digest_for("a:", "a:", kRequest), kRequest, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code + " / " + c.request);
    EXPECT_EQ(verify_session_token(c.code, c.request, settings), c.valid);
  }
}

TEST(SpawnCode, ACodeForOneRequestFailsEveryOther) {
  const CryptoSettings settings = test::test_settings();
  const std::string first = "id42::id42::" + digest_for("id42", "id42", "request-one");
  EXPECT_TRUE(verify_session_token(first, "request-one", settings));
  for (const char* other : {"request-two", "request-on", "request-one\n", "REQUEST-ONE"}) {
    EXPECT_FALSE(verify_session_token(first, other, settings)) << other;
  }
}

}  // namespace
}  // namespace velmoran::crypto
