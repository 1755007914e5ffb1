#include "core/argconfig/command_line.h"

#include <gtest/gtest.h>

#include <map>

namespace velmoran {
namespace command_line_cases {

EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

CommandLine parse_ok(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
  auto parsed = parse_command_line(args, env_of(std::move(env)));
  EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().text);
  return parsed ? *parsed : CommandLine{};
}

struct ValueCase {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  const char* id;
  std::optional<std::string> expected;
};

TEST(CommandLineTest, SingleValuesFromArgumentsAndEnvironment) {
  const ValueCase cases[] = {
      {"long with space", {"--port", "9000"}, {}, "port", "9000"},
      {"long with equals", {"--port=9000"}, {}, "port", "9000"},
      {"long with equals keeps a negative value", {"--port=-5"}, {}, "port", "-5"},
      {"long with space takes a negative value", {"--port", "-1"}, {}, "port", "-1"},
      {"short with space takes a negative value", {"-p", "-1"}, {}, "port", "-1"},
      {"a value starting with a hyphen", {"--label", "-x-", "--nospawn"}, {}, "label", "-x-"},
      {"a negative value before a flag", {"--limit", "-5", "--stdout"}, {}, "limit", "-5"},
      {"short with space", {"-p", "9000"}, {}, "port", "9000"},
      {"short glued", {"-p9000"}, {}, "port", "9000"},
      {"short with equals", {"-p=9000"}, {}, "port", "9000"},
      {"hyphenated long name, underscore id", {"--no-ban-check", "true"}, {}, "no_ban_check", "true"},
      {"config dir", {"--config-dir", "conf"}, {}, "config_dir", "conf"},
      {"underscore long name", {"--ssl_ping_port", "1"}, {}, "ssl_ping_port", "1"},
      {"metricset port parses", {"--metricset_port", "77"}, {}, "metricset_port", "77"},
      {"absent", {}, {}, "port", std::nullopt},
      {"environment fills in", {}, {{"VELMORAN_PORT", "7000"}}, "port", "7000"},
      {"command line beats environment", {"--port", "9000"}, {{"VELMORAN_PORT", "7000"}}, "port", "9000"},
      {"limit uses its own variable name", {}, {{"VELMORAN_CONNECTIONS_LIMIT", "10"}}, "limit", "10"},
      {"limit ignores the option-named variable", {}, {{"VELMORAN_LIMIT", "10"}}, "limit", std::nullopt},
      {"network mode reads the H-spelled variable", {}, {{"VELMORAN_HETWORK_MODE", "relay"}}, "networkmode", "relay"},
      {"network mode ignores the correct spelling", {}, {{"VELMORAN_NETWORK_MODE", "relay"}}, "networkmode",
       std::nullopt},
      {"metric set port variable", {}, {{"VELMORAN_METRIC_SET_PORT", "5"}}, "metricset_port", "5"},
      {"log config variable", {}, {{"VELMORAN_LOG_CONFIG", "x.yaml"}}, "log_config", "x.yaml"},
      {"looked up by identifier, not long name", {"--config-dir", "c"}, {}, "config-dir", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine cl = parse_ok(c.args, c.env);
    EXPECT_EQ(cl.value(c.id), c.expected);
    EXPECT_EQ(cl.present(c.id), c.expected.has_value());
  }
}

TEST(CommandLineTest, OverrideCollectsRepeatedAndCommaSeparatedValues) {
  EXPECT_EQ(parse_ok({"-o", "a.json,b.json", "-o", "c.json"}).values("override"),
            (std::vector<std::string>{"a.json", "b.json", "c.json"}));
  EXPECT_EQ(parse_ok({"--override", "a.json", "b.json", "--port", "1"}).values("override"),
            (std::vector<std::string>{"a.json", "b.json"}));
  // The first value may start with a hyphen; later ones stop at anything that looks like an option.
  EXPECT_EQ(parse_ok({"-o", "-a.json", "b.json", "--nospawn"}).values("override"),
            (std::vector<std::string>{"-a.json", "b.json"}));
  EXPECT_EQ(parse_ok({"--override=a.json,b.json"}).values("override"),
            (std::vector<std::string>{"a.json", "b.json"}));
  EXPECT_EQ(parse_ok({}, {{"VELMORAN_OVERRIDE", "a.json,b.json"}}).values("override"),
            (std::vector<std::string>{"a.json", "b.json"}));
  // The command line replaces the environment's list.
  EXPECT_EQ(parse_ok({"-o", "c.json"}, {{"VELMORAN_OVERRIDE", "a.json"}}).values("override"),
            (std::vector<std::string>{"c.json"}));
  EXPECT_TRUE(parse_ok({}).values("override").empty());
  EXPECT_FALSE(parse_ok({}).present("override"));
}

TEST(CommandLineTest, FlagsTakeNoValue) {
  const CommandLine cl = parse_ok({"--nospawn", "--stdout"});
  EXPECT_TRUE(cl.present("nospawn"));
  EXPECT_TRUE(cl.present("stdout"));
  EXPECT_FALSE(cl.value("stdout").has_value());
  EXPECT_FALSE(parse_ok({}).present("nospawn"));
  // Flags have no environment variable.
  EXPECT_FALSE(parse_ok({}, {{"VELMORAN_NOSPAWN", "1"}, {"VELMORAN_STDOUT", "1"}}).present("stdout"));
}

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;
  const char* message_part;
};

TEST(CommandLineTest, ArgumentErrorsPrintUsageOnStderrWithFailureStatus) {
  const ErrorCase cases[] = {
      {"unknown long option", {"--bogus"}, "Found argument '--bogus'"},
      {"unknown short option", {"-z"}, "Found argument '-z'"},
      {"missing value at the end", {"--port"}, "'--port <PORT>' requires a value"},
      {"missing value before another option", {"--map", "--nospawn"}, "'--map <MAP,>' requires a value"},
      {"missing value before a short option", {"--port", "-n", "x"}, "'--port <PORT>' requires a value"},
      {"missing value before the end of options", {"--port", "--"}, "'--port <PORT>' requires a value"},
      {"missing value before help", {"--port", "--help"}, "'--port <PORT>' requires a value"},
      {"a flag takes no negative value", {"--nospawn", "-1"}, "Found argument '-1'"},
      {"nothing is taken after the end of options", {"--", "-1"}, "Found argument '-1'"},
      {"no-ban-check is not a flag", {"--no-ban-check"}, "requires a value"},
      {"debug is not a flag", {"--debug"}, "requires a value"},
      {"surplus argument", {"--port", "1", "2"}, "Found argument '2'"},
      {"plain argument", {"extra"}, "Found argument 'extra'"},
      {"second value of a single-valued option", {"--port", "1", "--port", "2"}, "more than once"},
      {"flag with a value", {"--stdout=yes"}, "Found argument '--stdout=yes'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_command_line(c.args, env_of({}));
    ASSERT_FALSE(parsed.has_value());
    EXPECT_NE(parsed.error().exit_code, 0);
    EXPECT_TRUE(parsed.error().to_stderr);
    EXPECT_NE(parsed.error().text.find(c.message_part), std::string::npos) << parsed.error().text;
    EXPECT_NE(parsed.error().text.find("USAGE:"), std::string::npos);
  }
}

TEST(CommandLineTest, HelpAndVersionPrintOnStdoutWithSuccess) {
  for (const auto& args : {std::vector<std::string>{"--version"}, {"-V"}, {"--port", "1", "-V"}}) {
    auto parsed = parse_command_line(args, env_of({}));
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().exit_code, 0);
    EXPECT_FALSE(parsed.error().to_stderr);
    EXPECT_EQ(parsed.error().text, "velmoran-server 1.2.6\n");
  }
  for (const auto& args : {std::vector<std::string>{"--help"}, {"-h"}}) {
    auto parsed = parse_command_line(args, env_of({}));
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().exit_code, 0);
    const std::string& help = parsed.error().text;
    EXPECT_TRUE(help.starts_with("velmoran-server 1.2.6\n"));
    for (const char* part : {"--map <MAP,>", "--ip <IP,>", "--region <REGION,>", "--label <LABEL,>",
                             "--debug <DEBUG,>", "--custom <CUSTOM,>", "--nospawn", "--stdout",
                             "VELMORAN_CONNECTIONS_LIMIT", "VELMORAN_HETWORK_MODE", "Write log into standart output",
                             "--no-ban-check <NO_BAN_CHECK>", "--config-dir <CONFIG_DIR>", "--log_config <LOG_CONFIG>"}) {
      EXPECT_NE(help.find(part), std::string::npos) << part;
    }
  }
}

TEST(CommandLineTest, UnreadableDefinitionFails) {
  auto parsed = parse_command_line_with("args: [unclosed", "1.2.6", {}, env_of({}));
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().text, "failed to load YAML file\n");
  EXPECT_NE(parsed.error().exit_code, 0);
}

}  // namespace command_line_cases
}  // namespace velmoran
