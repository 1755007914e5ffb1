/*
 * Pins how a relay list reply is parsed, which of its relays become probe candidates and which
 * finished probe wins. Parsing has two levels: a malformed reply fails as a whole, while a
 * malformed entry becomes an error in its own slot of the list. start_relay_probes then logs and
 * drops the error slots and drops full relays without a log line. The probing itself is not
 * exercised here; choose_relay is fed hand-written results.
 */
#include "modules/network/server_info/relay_list.h"

#include <gtest/gtest.h>

#include "core/gameworld/log_capture.h"

namespace velmoran::modules::network {
namespace relay_list_cases {

// The values stand in the order of the seven-element array form, so that case can be read against
// this line directly.
const AnnouncementRelayServer kRelay{7000, 8080, 8443, "198.51.100.4", "relay4.example.com", 10, 100};

TEST(AnnouncementRelayServerReader, ReadsBothFormsAndRefusesWhatDoesNotFit) {
  struct Case { const char* name; const char* json; std::string error; };  // error empty: reads as kRelay
  // Error texts are compared whole, so a change of wording in the reader breaks these cases. The
  // numbers sit just outside or well past the limits: 70000 is above the u16 maximum of 65535, and
  // 2147483648 is one more than the largest i32. The object with unknown fields repeats `port`
  // inside `extra`, which must not count as a duplicate of the outer `port`.
  const Case cases[] = {
      {"object", R"({"port":7000,"external_http_port":8080,"external_https_port":8443,"ip":"198.51.100.4",
                     "domain":"relay4.example.com","client_count":10,"client_count_max":100})", ""},
      {"object in another order with unknown fields",
       R"({"client_count_max":100,"extra":{"port":1,"port":2},"domain":"relay4.example.com","ip":"198.51.100.4",
           "client_count":10,"external_https_port":8443,"region":"eu","external_http_port":8080,"port":7000})", ""},
      {"seven-element array", R"([7000,8080,8443,"198.51.100.4","relay4.example.com",10,100])", ""},
      {"port 70000", R"({"port":70000,"external_http_port":8080,"external_https_port":8443,"ip":"198.51.100.4",
                         "domain":"relay4.example.com","client_count":10,"client_count_max":100})",
       "invalid value: integer `70000`, expected u16 (field `port`)"},
      {"negative port in the array", R"([7000,-1,8443,"198.51.100.4","relay4.example.com",10,100])",
       "invalid value: integer `-1`, expected u16 (field `external_http_port`)"},
      {"count above 32 bits", R"([7000,8080,8443,"198.51.100.4","relay4.example.com",2147483648,100])",
       "invalid value: integer `2147483648`, expected i32 (field `client_count`)"},
      {"fractional count", R"([7000,8080,8443,"198.51.100.4","relay4.example.com",10,100.5])",
       "invalid type: floating point `100.5`, expected i32 (field `client_count_max`)"},
      {"whole number written as a fraction", R"([7000,8080.0,8443,"198.51.100.4","relay4.example.com",10,100])",
       "invalid type: floating point `8080`, expected u16 (field `external_http_port`)"},
      {"ip not a string", R"([7000,8080,8443,1,"relay4.example.com",10,100])",
       "invalid type: integer `1`, expected a string (field `ip`)"},
      {"repeated field", R"({"port":7000,"port":7001,"external_http_port":8080,"external_https_port":8443,
                             "ip":"198.51.100.4","domain":"relay4.example.com","client_count":10,"client_count_max":100})",
       "duplicate field `port`"},
      {"missing field", R"({"port":7000,"external_http_port":8080,"external_https_port":8443,"ip":"198.51.100.4",
                            "client_count":10,"client_count_max":100})", "missing field `domain`"},
      {"short array", R"([7000,8080,8443,"198.51.100.4","relay4.example.com",10])",
       "invalid length 6, expected struct AnnouncementRelayServer with 7 elements"},
      {"long array", R"([7000,8080,8443,"198.51.100.4","relay4.example.com",10,100,1])",
       "invalid length 8, expected struct AnnouncementRelayServer with 7 elements"},
      {"a string", R"("relay")", "invalid type: string \"relay\", expected struct AnnouncementRelayServer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_announcement_relay_server(c.json);
    if (c.error.empty()) {
      // The assertion comes before the dereference, and read.error() is evaluated only if it
      // fails. A failed ASSERT leaves the whole test, so the remaining cases do not run.
      ASSERT_TRUE(read.has_value()) << read.error();
      EXPECT_EQ(*read, kRelay);
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

TEST(AnnouncementRelayData, OneBadEntryDoesNotSpoilTheList) {
  // Entries in array and object form are mixed in one list, and the unknown `version` field is
  // ignored. Entry 1 repeats `port` with the same value, which is still an error.
  auto data = read_announcement_relay_data(R"({"version": 3, "servers": [
      [7000,8080,8443,"198.51.100.1","r1.example.com",0,100],
      {"port":7000,"port":7000,"external_http_port":8080,"external_https_port":8443,"ip":"198.51.100.2",
       "domain":"r2.example.com","client_count":0,"client_count_max":100},
      {"port":7000,"external_http_port":8080,"external_https_port":8443,"ip":"198.51.100.3",
       "domain":"r3.example.com","client_count":0,"client_count_max":100},
      42]})");
  ASSERT_TRUE(data.has_value()) << data.error();
  // Bad entries keep their slot instead of being removed, so the size is 4 and the indexes below
  // match the positions in the JSON.
  ASSERT_EQ(data->servers.size(), 4u);
  EXPECT_EQ(data->servers[0]->ip, "198.51.100.1");
  ASSERT_FALSE(data->servers[1].has_value());
  EXPECT_EQ(data->servers[1].error(), "duplicate field `port`");
  ASSERT_TRUE(data->servers[2].has_value()) << data->servers[2].error();  // the repeat belongs to entry 1 only
  EXPECT_EQ(data->servers[2]->ip, "198.51.100.3");
  // A bare number is neither of the two accepted forms. Only the failure is checked, not its
  // wording.
  EXPECT_FALSE(data->servers[3].has_value());
}

TEST(AnnouncementRelayData, UnreadableReplies) {
  // These refuse the reply as a whole. `[]` is among them because the array form accepted for an
  // entry is not accepted for the outer object.
  for (const char* body : {"", "not json", "[]", R"({"servers": 1})", R"({"relays": []})",
                           R"({"servers": [], "servers": []})"}) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(read_announcement_relay_data(body).has_value());
  }
  EXPECT_EQ(read_announcement_relay_data(R"({"servers": [], "servers": []})").error(), "duplicate field `servers`");
  EXPECT_EQ(read_announcement_relay_data(R"({"relays": []})").error(), "missing field `servers`");
}

TEST(StartRelayProbes, SkipsUnreadableEntriesWithALogAndFullRelaysSilently) {
  // Has to exist before start_relay_probes runs, since the log lines checked below are written
  // during that call.
  velmoran::testing::LogCapture log;
  auto data = read_announcement_relay_data(R"({"servers": [
      [7000,8080,8443,"198.51.100.1","r1.example.com",100,100],
      [70000,8080,8443,"198.51.100.2","r2.example.com",0,100],
      [7000,8080,8443,"198.51.100.3","r3.example.com",99,100],
      [7000,8080,8443,"198.51.100.4","r4.example.com",101,100],
      [7000,8080,8443,"198.51.100.5","r5.example.com",0,100]]})");
  ASSERT_TRUE(data.has_value()) << data.error();
  // Five entries shrink to two. 100 of 100 and 101 of 100 count as full, 99 of 100 and 0 of 100 do
  // not, and port 70000 made the second entry unreadable. The survivors keep their order from the
  // list.
  const RelayProbeSet set = start_relay_probes(*data);
  ASSERT_EQ(set.relays.size(), 2u);
  EXPECT_EQ(set.relays[0].ip, "198.51.100.3");
  EXPECT_EQ(set.relays[1].ip, "198.51.100.5");
  const std::string text = log.text();
  EXPECT_NE(text.find("error|velmoran::modules::network::server_info|Can't parse AnnouncementRelayServer: "
                      "invalid value: integer `70000`, expected u16 (field `port`)"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("198.51.100.1"), std::string::npos);  // the full relay leaves no line
  // A single line break means the unreadable entry is the only one logged, which also covers the
  // relay at 101 of 100.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST(ChooseRelay, FastestWinsAndEqualTimesKeepTheFinishOrder) {
  // The ip serves as a label to tell the results apart; the other fields are the same in each
  // relay.
  const auto relay = [](const char* ip) {
    AnnouncementRelayServer r = kRelay;
    r.ip = ip;
    return r;
  };
  struct Case { const char* name; std::vector<RelayProbeResult> finished; std::optional<std::string> chosen_ip; };
  // Results are listed in the order they finished, each with its time first. The last two cases
  // hold the same three results in different orders: b and c tie at 12, and whichever comes first
  // in the list wins. A tie-break by ip, or one that let a later equal time replace an earlier
  // one, would fail one of them.
  const Case cases[] = {
      {"none", {}, std::nullopt},
      {"fastest", {{40, relay("a")}, {12, relay("b")}, {30, relay("c")}}, "b"},
      {"equal times: first finished", {{40, relay("a")}, {12, relay("b")}, {12, relay("c")}}, "b"},
      {"equal times in the other finish order", {{12, relay("c")}, {40, relay("a")}, {12, relay("b")}}, "c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto chosen = choose_relay(c.finished);
    // Once this holds, a chosen relay implies that chosen_ip has a value, so the dereference below
    // needs no check of its own.
    ASSERT_EQ(chosen.has_value(), c.chosen_ip.has_value());
    if (chosen) {
      EXPECT_EQ(chosen->relay.ip, *c.chosen_ip);
    }
  }
}

}  // namespace relay_list_cases
}  // namespace velmoran::modules::network
