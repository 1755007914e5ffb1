// The account record's JSON text in both directions and its clock tests.
#include "backend_client/user_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "backend_client/private_user_data.h"

namespace velmoran::backend {
namespace {

using ::testing::HasSubstr;

// The twelve keys an object must name, with `extra` members spliced in first.
std::string required_object(const std::string& extra = "") {
  return "{" + extra +
         R"("id":"guest:1","name":"Ann","access_token":"t","session_token":"s","latest_server":"srv",)"
         R"("coins":7,"badges":[],"unlocked_recipes":[],"unlocked_buildings":[],"unlocked_skins":[],)"
         R"("is_paying":false,"community_subscription_expire_date":"2030-01-01T00:00:00Z"})";
}

struct RejectCase {
  const char* name;
  std::string text;
  const char* error_part;
};

TEST(UserDataReadTest, RejectsWithTheErrorThatNamesTheFault) {
  const RejectCase cases[] = {
      {"empty object", "{}", "missing field `id`"},
      {"first absent required key in field order",
       R"({"id":"a","name":"b","access_token":"c","session_token":"d","latest_server":"e","unlocked_recipes":[],"unlocked_buildings":[],"unlocked_skins":[],"is_paying":true,"community_subscription_expire_date":"2030-01-01T00:00:00Z"})",
       "missing field `coins`"},
      {"duplicate key with equal values", required_object(R"("coins":7,)"), "duplicate field `coins`"},
      {"role null is fine but pincode null is not", required_object(R"("pincode":null,)"), "pincode"},
      {"coins above int32", required_object(R"("coins_age":2147483648,)"), "coins_age"},
      {"integer written as a fraction", required_object(R"("level":1.0,)"), "level"},
      {"integer with an exponent", required_object(R"("level":1e2,)"), "level"},
      {"item skin key not a number", required_object(R"("unlocked_item_skins":{"x1":[1]},)"), "x1"},
      {"item skin key with a plus", required_object(R"("unlocked_item_skins":{"+1":[1]},)"), "+1"},
      {"date without offset", required_object(R"("last_active_at":"2024-01-01T00:00:00",)"), "last_active_at"},
      {"impossible date", required_object(R"("last_active_at":"2023-02-29T00:00:00Z",)"), "last_active_at"},
      {"whole value of another kind", "\"text\"", "expected struct UserData"},
      {"text after the value", required_object() + " x", "JSON"},
      {"array of 34 values", "[" + std::string(33 * 2, ' ') + "]", ""},
      {"trailing comma in the array form", R"(["a","b",])", ""},
      {"nesting past 64 levels, even under an unknown key",
       required_object("\"x\":" + std::string(100, '[') + std::string(100, ']') + ","), "nested too deeply"},
      {"invalid UTF-8 in a string", required_object("\"name2\":\"\xff\","), "malformed JSON"},
  };
  for (const auto& c : cases) {
    auto read = UserData::from_json(c.text);
    ASSERT_FALSE(read.has_value()) << c.name;
    EXPECT_THAT(read.error(), HasSubstr(c.error_part)) << c.name;
  }
}

TEST(UserDataReadTest, AbsentOptionalKeysTakeTheirDefaultsAndUnknownKeysAreSkipped) {
  const auto read = UserData::from_json(required_object(
      R"("Coins":{"nested":[1,{"deep":null}]},"zzz":[[]],"zzz":1,"role":null,)"));
  ASSERT_TRUE(read.has_value()) << read.error();
  UserData expected;
  expected.id = "guest:1";
  expected.name = "Ann";
  expected.access_token = "t";
  expected.session_token = "s";
  expected.latest_server = "srv";
  expected.coins = 7;
  expected.paystation_token = "undefined";
  expected.community_subscription_expire_date = utc_time_from_civil(2030, 1, 1, 0, 0, 0);
  EXPECT_EQ(*read, expected);
  EXPECT_EQ(read->premium_expire_date, default_user_date());
  EXPECT_FALSE(read->role.has_value());
}

TEST(UserDataReadTest, MapsKeepTheLastRepeatedInnerKey) {
  const auto read = UserData::from_json(required_object(
      R"("unlocked_item_skins":{"12":[1,2],"12":[3],"-4":[]},"quest_progress":{"q":1,"q":2},"role":"admin",)"));
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->unlocked_item_skins.at(12), std::vector<std::int32_t>{3});
  EXPECT_TRUE(read->unlocked_item_skins.at(-4).empty());
  EXPECT_EQ(read->quest_progress.at("q"), 2);
  EXPECT_EQ(read->role, "admin");
}

TEST(UserDataReadTest, Int32BoundsAreAccepted) {
  for (const char* coins : {"2147483647", "-2147483648"}) {
    std::string text = required_object();
    text.replace(text.find("\"coins\":7"), 9, std::string("\"coins\":") + coins);
    const auto read = UserData::from_json(text);
    ASSERT_TRUE(read.has_value()) << coins << ": " << read.error();
    EXPECT_EQ(std::to_string(read->coins), coins);
  }
}

TEST(UserDataReadTest, DateTimesWithAnyOffsetBecomeUtc) {
  struct Case {
    const char* text;
    UtcTime expected;
    const char* written;
  };
  const Case cases[] = {
      {"2024-05-01T12:00:00+03:00", utc_time_from_civil(2024, 5, 1, 9, 0, 0), "2024-05-01T09:00:00Z"},
      {"2024-05-01T01:30:00-02:45", utc_time_from_civil(2024, 5, 1, 4, 15, 0), "2024-05-01T04:15:00Z"},
      {"2024-01-01T00:30:00+01:00", utc_time_from_civil(2023, 12, 31, 23, 30, 0), "2023-12-31T23:30:00Z"},
      {"2024-05-01t12:00:00.5z", utc_time_from_civil(2024, 5, 1, 12, 0, 0, 500'000'000), "2024-05-01T12:00:00.500Z"},
      {"2024-05-01T12:00:00.000250Z", utc_time_from_civil(2024, 5, 1, 12, 0, 0, 250'000), "2024-05-01T12:00:00.000250Z"},
      {"2024-05-01T12:00:00.000000007Z", utc_time_from_civil(2024, 5, 1, 12, 0, 0, 7), "2024-05-01T12:00:00.000000007Z"},
      {"2024-05-01T12:00:00.000Z", utc_time_from_civil(2024, 5, 1, 12, 0, 0), "2024-05-01T12:00:00Z"},
      {"1970-01-01T01:01:01Z", default_user_date(), "1970-01-01T01:01:01Z"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_rfc3339(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
    EXPECT_EQ(format_rfc3339_utc(*parsed), c.written) << c.text;
  }
}

// An offset must not carry a date out of the four-digit years in UTC: the
// record would be stored with a date-time text that no reader takes.
TEST(UserDataReadTest, DateTimesThatCannotBeWrittenInUtcAreRefused) {
  struct Case {
    const char* text;
    bool reads;
  };
  const Case cases[] = {
      {"0000-01-01T00:00:00Z", true},        {"0000-01-01T00:00:00-23:59", true},
      {"0000-01-01T00:00:00+00:01", false},  {"0000-01-01T23:58:59.9+23:59", false},
      {"9999-12-31T23:59:59.999999999Z", true}, {"9999-12-31T00:00:00+23:59", true},
      {"9999-12-31T23:59:59-00:01", false},  {"9999-12-31T23:00:00-01:00", false},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_rfc3339(c.text);
    ASSERT_EQ(parsed.has_value(), c.reads) << c.text;
    if (!parsed) continue;
    const auto again = parse_rfc3339(format_rfc3339_utc(*parsed));
    ASSERT_TRUE(again.has_value()) << c.text;
    EXPECT_EQ(*again, *parsed) << c.text;
  }
  std::string text = required_object();
  text.replace(text.find("2030-01-01T00:00:00Z"), 20, "0000-01-01T00:00:00+01:00");
  EXPECT_FALSE(UserData::from_json(text).has_value());
}

UserData full_record() {
  UserData record;
  record.id = "guest:\"q\"\\/\x01\n";
  record.name = "Änne";
  record.youtube_channel_names = {"a", "b"};
  record.access_token = "tok";
  record.coins = -5;
  record.badges = {3, 3};
  record.unlocked_item_skins = {{12, {1, 2}}};
  record.paystation_token = "p";
  record.is_paying = true;
  record.role = "mod";
  record.quest_progress = {{"q1", 4}};
  record.premium_expire_date = utc_time_from_civil(2031, 2, 3, 4, 5, 6, 123'456'789);
  record.ips = {"127.0.0.1"};
  record.last_active_at = utc_time_from_civil(9999, 12, 31, 23, 59, 59);
  return record;
}

TEST(UserDataWriteTest, WritesCompactKeysInFieldOrderAndReadsBack) {
  const std::string text = UserData::make_default().to_json();
  EXPECT_EQ(text,
            R"({"id":"","name":"","youtube_channel_names":[],"access_token":"","session_token":"","latest_server":"",)"
            R"("pincode":"","vid":"","current_server_url":"","prestige":0,"coins":0,"coins_age":0,"level":0,)"
            R"("experience":0,"badges":[],"unlocked_recipes":[],"unlocked_buildings":[],"unlocked_skins":[],)"
            R"("unlocked_item_skins":{},"paystation_token":"","is_paying":false,"role":null,"quest_progress":{},)"
            R"("quest_status":{},"premium_expire_date":"1970-01-01T01:01:01Z",)"
            R"("community_subscription_expire_date":"1970-01-01T01:01:01Z","community_active":false,)"
            R"("latest_nickname":"","ips":[],"device_ids":[],"is_banned":false,"ban_reason":"",)"
            R"("last_active_at":"1970-01-01T01:01:01Z"})");

  const UserData record = full_record();
  const std::string written = record.to_json();
  EXPECT_THAT(written, HasSubstr(R"("id":"guest:\"q\"\\/\u0001\n")"));
  EXPECT_THAT(written, HasSubstr(R"("unlocked_item_skins":{"12":[1,2]})"));
  EXPECT_THAT(written, HasSubstr(R"("premium_expire_date":"2031-02-03T04:05:06.123456789Z")"));
  const auto back = UserData::from_json(written);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, record);
}

TEST(UserDataReadTest, ArrayFormReadsByPositionAndChecksItsLength) {
  const UserData record = full_record();
  // The object text's values in order make the array form.
  std::string object = record.to_json();
  const auto parsed = UserData::from_json(object);
  ASSERT_TRUE(parsed.has_value());
  std::vector<std::string> values;
  {
    // Cut the object's values out at the top-level commas.
    std::string body = object.substr(1, object.size() - 2);
    int depth = 0;
    bool in_string = false, escaped = false;
    std::string current;
    for (char c : body) {
      if (in_string) {
        current += c;
        if (escaped) escaped = false;
        else if (c == '\\') escaped = true;
        else if (c == '"') in_string = false;
        continue;
      }
      if (c == '"') in_string = true;
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
      if (c == ',' && depth == 0) {
        values.push_back(current);
        current.clear();
        continue;
      }
      current += c;
    }
    values.push_back(current);
  }
  ASSERT_EQ(values.size(), 33u);
  auto array_of = [&](std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
      if (i) text += ',';
      text += values[i].substr(values[i].find("\":") + 2);
    }
    return text + "]";
  };
  const auto full = UserData::from_json(array_of(33));
  ASSERT_TRUE(full.has_value()) << full.error();
  EXPECT_EQ(*full, record);

  const auto short_by_one = UserData::from_json(array_of(32));
  ASSERT_TRUE(short_by_one.has_value()) << short_by_one.error();
  EXPECT_EQ(short_by_one->last_active_at, default_user_date());

  for (std::size_t length : {25u, 21u, 20u}) {
    const auto too_short = UserData::from_json(array_of(length));
    ASSERT_FALSE(too_short.has_value()) << length;
    EXPECT_THAT(too_short.error(), HasSubstr("invalid length " + std::to_string(length) +
                                             ", expected struct UserData with 33 elements"));
  }
  const auto too_long = UserData::from_json(array_of(33).substr(0, array_of(33).size() - 1) + ",1]");
  EXPECT_FALSE(too_long.has_value());
}

TEST(UserDataClockTest, PremiumAndSubscriptionOnTheirBoundaries) {
  const UtcTime now = utc_time_from_civil(2025, 8, 17, 12, 0, 0, 5);
  const UtcTime day_before = utc_time_from_civil(2025, 8, 16, 23, 59, 59, 999'999'999);
  const UtcTime expired = utc_time_from_civil(2020, 1, 1, 0, 0, 0);
  struct Case {
    const char* name;
    UtcTime premium_expire;
    std::int32_t level;
    bool paying;
    UtcTime at;
    bool premium;
  };
  const Case cases[] = {
      {"expiry one second ahead, any level", {now.unix_seconds + 1, now.nanoseconds}, 0, false, now, true},
      {"expiry at the very instant counts as expired", now, 0, false, now, false},
      {"17 August, level 11, paying", expired, 11, true, now, true},
      {"17 August, level 10", expired, 10, true, now, false},
      {"17 August, not paying", expired, 11, false, now, false},
      {"16 August", expired, 11, true, day_before, false},
      {"17 August at midnight UTC", expired, 11, true, utc_time_from_civil(2025, 8, 17, 0, 0, 0), true},
  };
  for (const auto& c : cases) {
    UserData record;
    record.premium_expire_date = c.premium_expire;
    record.level = c.level;
    record.is_paying = c.paying;
    EXPECT_EQ(record.is_premium_at(c.at), c.premium) << c.name;
  }

  UserData record;
  record.community_subscription_expire_date = {now.unix_seconds + 1, 0};
  EXPECT_FALSE(record.is_community_subscription_active_at(now)) << "switched off";
  record.community_active = true;
  EXPECT_TRUE(record.is_community_subscription_active_at(now));
  record.community_subscription_expire_date = now;
  EXPECT_FALSE(record.is_community_subscription_active_at(now)) << "expiry at the instant";
}

// The backend's own fields are replaced; what the account unlocked stays.
TEST(PrivateUserDataTest, EmptyObjectResetsTheBackendFieldsAndKeepsTheUnlocksAndTheRest) {
  UserData record = full_record();
  record.community_active = true;
  record.unlocked_skins = {9};
  const auto data = PrivateUserData::from_json(R"({"other":{"x":[1]}})");
  ASSERT_TRUE(data.has_value()) << data.error();
  data->apply_to(record);
  UserData expected = full_record();
  expected.premium_expire_date = default_user_date();
  expected.badges.clear();
  expected.unlocked_skins = {9};
  EXPECT_EQ(record, expected);

  EXPECT_FALSE(PrivateUserData::from_json(R"({"badges":[1],"badges":[1]})").has_value());
  EXPECT_FALSE(PrivateUserData::from_json(R"([])").has_value());
  const auto answer = read_private_user_data_answer(R"({"data":{"signature":"s","data":"{}","x":1},"y":2})");
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(answer->data, "{}");
  EXPECT_EQ(answer->signature, "s");
  EXPECT_FALSE(read_private_user_data_answer(R"({"data":{"data":"{}"}})").has_value());
  EXPECT_FALSE(read_private_user_data_answer(R"({"data":{"data":{},"signature":"s"}})").has_value());
}

// A sign-in never takes an unlock away: each of the four lists becomes the
// sorted union of what the account holds and what the backend sends.
TEST(PrivateUserDataTest, UnlockListsAreTheUnionOfTheAccountsAndTheBackends) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> held;
    const char* fetched;  // the backend's list, as JSON
    std::vector<std::int32_t> united;
  };
  const Case cases[] = {
      {"only unlocked in play", {218, 5}, "[]", {5, 218}},
      {"only the backend's", {}, "[3,1]", {1, 3}},
      {"both, overlapping", {7, 3}, "[3,9,1]", {1, 3, 7, 9}},
      {"repeats", {4, 4}, "[4]", {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string list = c.fetched;
    const auto data = PrivateUserData::from_json(R"({"unlocked_recipes":)" + list + R"(,"unlocked_buildings":)" +
                                                 list + R"(,"unlocked_skins":)" + list +
                                                 R"(,"unlocked_item_skins":{"12":)" + list + "}}");
    ASSERT_TRUE(data.has_value()) << data.error();
    UserData record;
    record.unlocked_recipes = c.held;
    record.unlocked_buildings = c.held;
    record.unlocked_skins = c.held;
    record.unlocked_item_skins[12] = c.held;
    record.unlocked_item_skins[40] = {2};
    data->apply_to(record);
    EXPECT_EQ(record.unlocked_recipes, c.united);
    EXPECT_EQ(record.unlocked_buildings, c.united);
    EXPECT_EQ(record.unlocked_skins, c.united);
    EXPECT_EQ(record.unlocked_item_skins[12], c.united);
    EXPECT_EQ(record.unlocked_item_skins[40], std::vector<std::int32_t>{2}) << "an item the backend does not name keeps its skins";
  }
}

}  // namespace
}  // namespace velmoran::backend
