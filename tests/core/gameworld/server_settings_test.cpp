#include "core/argconfig/server_settings.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/memory_log_capture.h"

namespace velmoran {
namespace server_settings_cases {

Config config_of(std::string_view json) {
  auto c = Config::from_json_text(json);
  EXPECT_TRUE(c.has_value()) << (c ? "" : c.error());
  return std::move(c).value();
}

CommandLine command_line(std::vector<std::pair<std::string, std::string>> options) {
  CommandLine cmd;
  for (auto& [id, value] : options) cmd.add(id, {value});
  return cmd;
}

const PublicIpLookup kNoLookup = [] { return std::optional<std::string>(); };

// The option, else the key, else the default; each source that held a value
// that does not convert is warned about with the value used instead.
TEST(ServerSettings, PortOptionThenKeyThenDefault) {
  const std::string not_a_port = " is not a whole number from 0 to 65535: using ";
  struct Case {
    std::optional<std::string> option;
    const char* json;
    std::uint16_t expected;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"9000", R"({"server":{"port":7000}})", 9000, {}},
      {"+9000", R"({"server":{"port":7000}})", 9000, {}},
      {"65535", "{}", 65535, {}},
      {"65536", R"({"server":{"port":7000}})", 7000,
       {"Option --port \"65536\"" + not_a_port + "7000 from server.port instead"}},
      {"-1", R"({"server":{"port":7000}})", 7000, {"Option --port \"-1\"" + not_a_port + "7000 from server.port instead"}},
      {" 9000", R"({"server":{"port":7000}})", 7000,
       {"Option --port \" 9000\"" + not_a_port + "7000 from server.port instead"}},
      {"90a0", "{}", 8080, {"Option --port \"90a0\"" + not_a_port + "the default 8080 instead"}},
      {"", "{}", 8080, {"Option --port \"\"" + not_a_port + "the default 8080 instead"}},
      {std::nullopt, R"({"server":{"port":70000}})", 8080,
       {"Setting server.port (integer `70000` in test)" + not_a_port + "the default 8080 instead"}},
      {std::nullopt, R"({"server":{"port":-5}})", 8080,
       {"Setting server.port (integer `-5` in test)" + not_a_port + "the default 8080 instead"}},
      {std::nullopt, R"({"server":{"port":"7001"}})", 7001, {}},
      {"abc", R"({"server":{"port":"x"}})", 8080,
       {"Option --port \"abc\"" + not_a_port + "the default 8080 instead",
        "Setting server.port (string \"x\" in test)" + not_a_port + "the default 8080 instead"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option.value_or("<none>") + " / " + c.json);
    CommandLine cmd = c.option ? command_line({{"port", *c.option}}) : CommandLine{};
    testing::MemoryLogCapture log;
    EXPECT_EQ(read_network_config(cmd, config_of(c.json), kNoLookup)->port, c.expected);
    std::string expected;
    for (const std::string& warning : c.warnings) expected += "[warning] [STARTUP] " + warning + "\n";
    EXPECT_EQ(log.text(), expected);
  }
}

// The other typed options and keys warn the same way.
TEST(ServerSettings, ValuesThatDoNotConvertAreWarnedAbout) {
  const struct {
    std::vector<std::pair<std::string, std::string>> options;
    const char* json;
    const char* warning;
  } cases[] = {
      {{{"ping_port", "abc"}}, "{}",
       "Option --ping_port \"abc\" is not a whole number from 0 to 65535: using the default 8081 instead"},
      {{{"limit", "ten"}}, R"({"server":{"connections_limit":12}})",
       "Option --limit \"ten\" is not a whole number from 0 to 4294967295: using 12 from server.connections_limit "
       "instead"},
      {{}, R"({"server":{"web_rate_limit_burst":"many"}})",
       "Setting server.web_rate_limit_burst (string \"many\" in test) is not a whole number from -2147483648 to "
       "2147483647: using 0 instead"},
      {{{"no_ban_check", "yes"}}, "{}",
       "Option --no-ban-check \"yes\" is not true or false: using neither (as if not given) instead"},
      {{{"networkmode", "mesh"}}, "{}", "Option --networkmode \"mesh\" is not host or relay: using host instead"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    testing::MemoryLogCapture log;
    ASSERT_TRUE(read_network_config(command_line(c.options), config_of(c.json), kNoLookup).has_value());
    EXPECT_EQ(log.text(), std::string("[warning] [STARTUP] ") + c.warning + "\n");
  }
  testing::MemoryLogCapture log;
  EXPECT_FALSE(read_debug_mode(command_line({{"debug", "yes"}})).enabled);
  EXPECT_FALSE(read_custom_mode(command_line({{"custom", "false"}})).enabled);
  EXPECT_EQ(log.text(), "[warning] [STARTUP] Option --debug \"yes\" is not true or false: using false instead\n");
}

TEST(ServerSettings, OptionTextConversions) {
  EXPECT_EQ(parse_option_i32("-2147483648"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(parse_option_i32("+2147483647"), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(parse_option_i32("2147483648"), std::nullopt);
  EXPECT_EQ(parse_option_i32("-+1"), std::nullopt);
  EXPECT_EQ(parse_option_i32("-"), std::nullopt);
  EXPECT_EQ(parse_option_u32("4294967295"), 4294967295u);
  EXPECT_EQ(parse_option_u32("4294967296"), std::nullopt);
  EXPECT_EQ(parse_option_bool("true"), true);
  EXPECT_EQ(parse_option_bool("false"), false);
  EXPECT_EQ(parse_option_bool("True"), std::nullopt);
  EXPECT_EQ(parse_option_bool("1"), std::nullopt);
}

TEST(ServerSettings, ConnectionsLimitIsCappedAt25) {
  struct Case { std::optional<std::string> option; std::uint32_t expected; };
  const Case cases[] = {{"10", 10}, {"30", 25}, {"100", 25}, {std::nullopt, 25}, {"0", 0}};
  for (const auto& c : cases) {
    CommandLine cmd = c.option ? command_line({{"limit", *c.option}}) : CommandLine{};
    EXPECT_EQ(read_network_config(cmd, config_of("{}"), kNoLookup)->connections_limit, c.expected)
        << c.option.value_or("<none>");
  }
}

TEST(ServerSettings, ModesAndFlags) {
  const Config empty = config_of("{}");
  EXPECT_EQ(read_network_config(command_line({{"networkmode", "RELAY"}}), empty, kNoLookup)->network_mode,
            NetworkMode::Relay);
  EXPECT_EQ(read_network_config(command_line({{"networkmode", "mesh"}}), empty, kNoLookup)->network_mode,
            NetworkMode::Host);

  struct BanCase { std::optional<std::string> option; const char* json; bool ban_check; };
  const BanCase bans[] = {
      {"true", "{}", false},
      {"false", R"({"server":{"no_ban_check":true}})", true},
      {"yes", R"({"server":{"no_ban_check":true}})", false},
      {"yes", "{}", true},
      {std::nullopt, "{}", true},
  };
  for (const auto& c : bans) {
    CommandLine cmd = c.option ? command_line({{"no_ban_check", *c.option}}) : CommandLine{};
    EXPECT_EQ(read_network_config(cmd, config_of(c.json), kNoLookup)->ban_check, c.ban_check) << c.json;
  }

  EXPECT_TRUE(read_debug_mode(command_line({{"debug", "true"}})).enabled);
  EXPECT_FALSE(read_debug_mode(command_line({{"debug", "TRUE"}})).enabled);
  EXPECT_FALSE(read_custom_mode(CommandLine{}).enabled);
  EXPECT_EQ(read_config_dir(CommandLine{}).path, "settings");
  EXPECT_EQ(read_config_dir(command_line({{"config_dir", "conf"}})).path, "conf");
  const std::pair<const char*, std::vector<std::string>> admin_lists[] = {
      {"a,,b", {"a", "", "b"}},
      {"id1, id2", {"id1", "id2"}},
      {" \tid1\t ,id2 ,  , id3", {"id1", "id2", "", "id3"}},
      {"vk:1 2", {"vk:1 2"}},
  };
  for (const auto& [option, ids] : admin_lists) {
    EXPECT_EQ(read_admin_list(command_line({{"admin", option}})).ids, ids) << option;
  }
}

TEST(ServerSettings, LabelAndRegionCarryRandomSuffixes) {
  const Config empty = config_of("{}");
  auto first = read_network_config(CommandLine{}, empty, kNoLookup);
  auto second = read_network_config(CommandLine{}, empty, kNoLookup);
  EXPECT_TRUE(std::regex_match(first->label, std::regex("unknown-[0-9a-f]{8}-[0-9a-f]{4}")));
  EXPECT_TRUE(std::regex_match(first->region, std::regex("unknown-[0-9a-f]{8}-[0-9a-f]")));
  EXPECT_NE(first->label, second->label);
  auto named = read_network_config(command_line({{"label", "eu1"}}), config_of(R"({"server":{"label":"x"}})"),
                                   kNoLookup);
  EXPECT_EQ(named->label.substr(0, 4), "eu1-");
  auto uuid = new_server_uuid("p", 36);
  EXPECT_TRUE(std::regex_match(*uuid, std::regex("p-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
}

TEST(ServerSettings, AddressLookupOnlyWithoutOptionAndKey) {
  int lookups = 0;
  PublicIpLookup counting = [&lookups] {
    ++lookups;
    return std::optional<std::string>("203.0.113.9");
  };
  EXPECT_EQ(read_network_config(CommandLine{}, config_of(R"({"server":{"ip":"10.0.0.1"}})"), counting)->ip,
            "10.0.0.1");
  EXPECT_EQ(lookups, 0);
  EXPECT_EQ(read_network_config(CommandLine{}, config_of("{}"), counting)->ip, "203.0.113.9");
  EXPECT_EQ(read_network_config(CommandLine{}, config_of("{}"), kNoLookup)->ip, "0.0.0.0");
}

TEST(ServerSettings, DefaultsOfTheOtherFields) {
  auto nc = read_network_config(CommandLine{}, config_of("{}"), kNoLookup);
  EXPECT_EQ(nc->web_rate_limit_seconds, 0);
  EXPECT_EQ(nc->web_rate_limit_burst, 0);
  EXPECT_EQ(nc->status_page_rate_per_second, 0);
  EXPECT_EQ(nc->status_page_rate_burst, 0);
  EXPECT_EQ(nc->ping_port, 8081);
  EXPECT_EQ(nc->ssl_host, "0.0.0.0");
  EXPECT_EQ(nc->ssl_port, 443);
  EXPECT_EQ(nc->ssl_ping_port, 8092);
  EXPECT_EQ(nc->announcement_url_relay, kDefaultRelayListUrl);
  EXPECT_EQ(nc->ip_filter.recent_connections_per_addr_limit, 50);
  auto limited = read_network_config(
      CommandLine{}, config_of(R"({"server":{"web_rate_limit_seconds":-3,"web_rate_limit_burst":4}})"), kNoLookup);
  EXPECT_EQ(limited->web_rate_limit_seconds, -3);
  EXPECT_EQ(limited->web_rate_limit_burst, 4);
  auto status_limited = read_network_config(
      CommandLine{}, config_of(R"({"server":{"status_page_rate_per_second":5,"status_page_rate_burst":10}})"),
      kNoLookup);
  EXPECT_EQ(status_limited->status_page_rate_per_second, 5);
  EXPECT_EQ(status_limited->status_page_rate_burst, 10);
}

TEST(ServerSettings, IpFilterKeysFallBackOneByOne) {
  const auto networks = [](std::vector<const char*> texts) {
    std::vector<IpNetwork> out;
    for (const char* t : texts) out.push_back(parse_ip_network(t).value());
    return out;
  };
  struct Case {
    const char* json;
    IpFilterConfig expected;
  };
  const IpFilterConfig d;  // the defaults
  const auto with = [&d](auto change) {
    IpFilterConfig c = d;
    change(c);
    return c;
  };
  const Case cases[] = {
      {"{}", d},
      {R"({"reverse_proxies":{"allow":["10.0.0.0/8","2001:db8::/32"],"ensure":["192.168.1.1/32"]}})",
       with([&](IpFilterConfig& c) {
         c.reverse_proxies_allow = networks({"10.0.0.0/8", "2001:db8::/32"});
         c.reverse_proxies_ensure = networks({"192.168.1.1/32"});
       })},
      {R"({"reverse_proxies":{"allow":[]}})", d},
      {R"({"reverse_proxies":{"allow":["10.0.0.0/8","proxy.local"],"ensure":["10.0.0.0/8"]}})",
       with([&](IpFilterConfig& c) { c.reverse_proxies_ensure = networks({"10.0.0.0/8"}); })},
      {R"({"reverse_proxies":{"allow":["10.0.0.1"]}})", d},
      {R"({"reverse_proxies":{"allow":["10.0.0.0/33"]}})", d},
      {R"({"reverse_proxies":{"allow":[8]}})", d},
      {R"({"reverse_proxies":{"allow":"10.0.0.0/8"}})", d},
      {R"({"reverse_proxies":{"ensure":{"a":"10.0.0.0/8"}}})", d},
      {R"({"reverse_proxies":{"header":" CF-Connecting-IP "}})",
       with([](IpFilterConfig& c) { c.reverse_proxies_header = "CF-Connecting-IP"; })},
      {R"({"reverse_proxies":{"header":["CF-Connecting-IP"]}})", d},
      {R"({"ip_filter":{"do_maintenance_every_seconds":0.25,"discharge_recent_connections_per_maintenance":-3,
          "recent_connections_per_addr_limit":2147483647,"active_connections_per_addr_limit":4294967295}})",
       with([](IpFilterConfig& c) {
         c.do_maintenance_every_seconds = 0.25;
         c.discharge_recent_connections_per_maintenance = -3;
         c.recent_connections_per_addr_limit = 2147483647;
         c.active_connections_per_addr_limit = 4294967295u;
       })},
      {R"({"ip_filter":{"do_maintenance_every_seconds":"soon","discharge_recent_connections_per_maintenance":-2147483649,
          "recent_connections_per_addr_limit":2147483648,"active_connections_per_addr_limit":4294967296}})",
       d},
      {R"({"ip_filter":{"active_connections_per_addr_limit":-1,"recent_connections_per_addr_limit":"70"}})",
       with([](IpFilterConfig& c) { c.recent_connections_per_addr_limit = 70; })},
      {R"({"ip_filter":{"wrong_tickets_per_addr_limit":3,"wrong_tickets_window_seconds":30,
          "wrong_tickets_ban_seconds":0.5,"wrong_ticket_log_every_seconds":2.5}})",
       with([](IpFilterConfig& c) {
         c.wrong_tickets_per_addr_limit = 3;
         c.wrong_tickets_window_seconds = 30.0;
         c.wrong_tickets_ban_seconds = 0.5;
         c.wrong_ticket_log_every_seconds = 2.5;
       })},
      {R"({"ip_filter":{"wrong_tickets_per_addr_limit":-1,"wrong_tickets_window_seconds":"long",
          "wrong_tickets_ban_seconds":[600],"wrong_ticket_log_every_seconds":{}}})",
       d},
      {R"({"ip_filter":{"wrong_secrets_per_addr_limit":4,"wrong_secrets_window_seconds":20,
          "wrong_secrets_ban_seconds":1.5,"wrong_secret_log_every_seconds":3}})",
       with([](IpFilterConfig& c) {
         c.wrong_secrets_per_addr_limit = 4;
         c.wrong_secrets_window_seconds = 20.0;
         c.wrong_secrets_ban_seconds = 1.5;
         c.wrong_secret_log_every_seconds = 3.0;
       })},
      {R"({"ip_filter":{"wrong_secrets_per_addr_limit":4294967296,"wrong_secrets_window_seconds":"long",
          "wrong_secrets_ban_seconds":[600],"wrong_secret_log_every_seconds":{}}})",
       d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const IpFilterConfig f = read_ip_filter_config(config_of(c.json));
    EXPECT_EQ(f.do_maintenance_every_seconds, c.expected.do_maintenance_every_seconds);
    EXPECT_EQ(f.discharge_recent_connections_per_maintenance, c.expected.discharge_recent_connections_per_maintenance);
    EXPECT_EQ(f.recent_connections_per_addr_limit, c.expected.recent_connections_per_addr_limit);
    EXPECT_EQ(f.active_connections_per_addr_limit, c.expected.active_connections_per_addr_limit);
    EXPECT_EQ(f.wrong_tickets_per_addr_limit, c.expected.wrong_tickets_per_addr_limit);
    EXPECT_EQ(f.wrong_tickets_window_seconds, c.expected.wrong_tickets_window_seconds);
    EXPECT_EQ(f.wrong_tickets_ban_seconds, c.expected.wrong_tickets_ban_seconds);
    EXPECT_EQ(f.wrong_ticket_log_every_seconds, c.expected.wrong_ticket_log_every_seconds);
    EXPECT_EQ(f.wrong_secrets_per_addr_limit, c.expected.wrong_secrets_per_addr_limit);
    EXPECT_EQ(f.wrong_secrets_window_seconds, c.expected.wrong_secrets_window_seconds);
    EXPECT_EQ(f.wrong_secrets_ban_seconds, c.expected.wrong_secrets_ban_seconds);
    EXPECT_EQ(f.wrong_secret_log_every_seconds, c.expected.wrong_secret_log_every_seconds);
    EXPECT_EQ(f.reverse_proxies_allow, c.expected.reverse_proxies_allow);
    EXPECT_EQ(f.reverse_proxies_ensure, c.expected.reverse_proxies_ensure);
    EXPECT_EQ(f.reverse_proxies_header, c.expected.reverse_proxies_header);
  }
}

TEST(ServerSettings, BackendKeysAreRequiredInOrder) {
  struct Case { const char* json; const char* error; };
  const Case cases[] = {
      {R"({"server":{}})", R"(Expected key: None or Some("server.backend_url"))"},
      {R"({"server":{"backend_url":"u","auth_secret":"s","announcement_url":"a"}})",
       R"(Expected key: None or Some("server.backend_namespace"))"},
      {R"({"server":{"backend_url":"u","auth_secret":5,"announcement_url":"a","backend_namespace":"n"}})",
       R"(Expected key: None or Some("server.auth_secret"))"},
  };
  for (const auto& c : cases) {
    auto bc = read_backend_connection(config_of(c.json));
    ASSERT_FALSE(bc.has_value()) << c.json;
    EXPECT_EQ(bc.error(), c.error);
  }
  auto ok = read_backend_connection(
      config_of(R"({"server":{"backend_url":"u","auth_secret":"","announcement_url":"a","backend_namespace":"n"}})"));
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->backend_namespace, "n");
}

TEST(ServerSettings, PublicAddressPage) {
  struct Case { const char* body; std::optional<std::string> expected; };
  const Case cases[] = {
      {"<html><body>Current IP Address: 198.51.100.7</body></html>", "198.51.100.7"},
      {"line\nCurrent IP Address:  203.0.113.1 <br>\n", "203.0.113.1"},
      {"Current IP Address: 2001:0db8:0000:0000:0000:0000:0000:0001<br/>", "2001:db8::1"},
      {"Current IP Address: not-an-address", std::nullopt},
      {"nothing here", std::nullopt},
      // Of several address lines the last one counts, also when it holds no address.
      {"Current IP Address: 192.0.2.1<br/>\nCurrent IP Address: 198.51.100.9<br/>\n", "198.51.100.9"},
      {"Current IP Address: 192.0.2.1\nCurrent IP Address: unknown\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_public_ip_page(c.body), c.expected) << c.body;
}

}  // namespace server_settings_cases
}  // namespace velmoran
