#include "core/argconfig/config_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/argconfig/config_json.h"

namespace velmoran {
namespace config_loader_cases {

namespace fs = std::filesystem;

const fs::path kLayers = "fixtures/config/layers";
const fs::path kSettings = kLayers / "settings";

using Overrides = std::optional<std::vector<std::string>>;

Config load(Overrides overrides = std::nullopt, std::optional<std::string> config_dir = std::nullopt,
            EnvironmentVariables env = {}) {
  auto config = load_configuration_from(kSettings, overrides, config_dir, env);
  EXPECT_TRUE(config.has_value()) << (config ? "" : config.error());
  return config ? *config : Config{};
}

std::string text(const Config& c, const char* key) { return c.get_string(key).value_or(std::string("<error>")); }

class TempFolder {
 public:
  TempFolder() {
    path_ = fs::temp_directory_path() / ("velmoran_config_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  void write(const std::string& name, const std::string& content) const { std::ofstream(path_ / name) << content; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

TEST(ConfigLoaderTest, SourcesLayerInOrder) {
  struct Case {
    const char* name;
    Overrides overrides;
    std::optional<std::string> config_dir;
    EnvironmentVariables env;
    const char* key;
    const char* expected;
  };
  const std::string dir = (kLayers / "config_dir").string();
  const std::string a = (kLayers / "overrides/a").string();  // found as a.json
  const std::string b = (kLayers / "overrides/b.json").string();
  const Case cases[] = {
      {"settings file", {}, {}, {}, "server.origin", "settings"},
      {"each settings file adds its tables", {}, {}, {}, "slots.origin", "settings"},
      {"sacrifices from settings", {}, {}, {}, "sacrifices.origin", "settings"},
      {"config dir replaces only the files it holds", {}, dir, {}, "server.origin", "config_dir"},
      {"other files still come from settings", {}, dir, {}, "items.origin", "settings"},
      {"sacrifices never come from the config dir", {}, dir, {}, "sacrifices.origin", "settings"},
      {"a YAML file in the config dir is not read", {}, dir, {}, "world.origin", "settings"},
      {"override beats settings", Overrides{{a}}, {}, {}, "server.label", "a"},
      {"later override wins", Overrides{{a, b}}, {}, {}, "server.label", "b"},
      {"order of overrides decides", Overrides{{b, a}}, {}, {}, "server.label", "a"},
      {"override merges by name", Overrides{{a, b}}, {}, {}, "server.origin", "settings"},
      {"environment beats overrides", Overrides{{a, b}}, {}, {{"VELMORAN__SERVER__LABEL", "env"}}, "server.label", "env"},
      {"prefix is case-insensitive, key lower-cased", {}, {}, {{"velmoran__Server__Label", "lower"}}, "server.label",
       "lower"},
      {"empty environment value counts", {}, {}, {{"VELMORAN__SERVER__ORIGIN", ""}}, "server.origin", ""},
      {"single underscores are ignored", {}, {}, {{"VELMORAN_SERVER_ORIGIN", "x"}}, "server.origin", "settings"},
      {"option variables are not keys", {}, {}, {{"VELMORAN_PORT", "1"}}, "server.origin", "settings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Config config = load(c.overrides, c.config_dir, c.env);
    EXPECT_EQ(text(config, c.key), c.expected);
  }
}

TEST(ConfigLoaderTest, EnvironmentTextsConvertForTypedReads) {
  const Config c = load(std::nullopt, std::nullopt,
                        {{"VELMORAN__SERVER__MULTITHREADED", "true"}, {"velmoran__server__fps", "30"}});
  EXPECT_TRUE(*c.get_bool("server.multithreaded"));
  EXPECT_EQ(*c.get_int("server.fps"), 30);
  EXPECT_EQ(c.node("server.fps")->origin(), "the environment");
  EXPECT_EQ(*c.get_int("server.port"), 8080);  // the rest of the table stays
}

TEST(ConfigLoaderTest, EnvironmentTextsThatAreNotUtf8AreReadAndReported) {
  // An environment value is any bytes; errors and printouts show invalid
  // UTF-8 replaced instead of throwing from the JSON library.
  const Config c = load(std::nullopt, std::nullopt,
                        {{"VELMORAN__SERVER__FPS", "3\x80"}, {"VELMORAN__DEBUG__PRINT_SETTINGS", "server"}});
  EXPECT_EQ(*c.get_string("server.fps"), "3\x80");
  const auto fps = c.get_int("server.fps");
  ASSERT_FALSE(fps.has_value());
  EXPECT_EQ(fps.error(),
            "invalid type: string \"3\xEF\xBF\xBD\", expected an integer for key `server.fps` in the environment");
  std::ostringstream out;
  print_settings(c, out);
  EXPECT_NE(out.str().find("fps: String(\"3\xEF\xBF\xBD\")"), std::string::npos) << out.str();
}

TEST(ConfigLoaderTest, ErrorsNameTheSource) {
  auto missing_override = load_configuration_from(kSettings, Overrides{{"fixtures/config/nope"}}, std::nullopt, {});
  ASSERT_FALSE(missing_override.has_value());
  EXPECT_EQ(missing_override.error(), "configuration file \"fixtures/config/nope\" not found");

  TempFolder folder;
  fs::copy(kSettings, folder.path(), fs::copy_options::recursive);
  fs::remove(folder.path() / "server.json");
  folder.write("server.yaml", "server:\n  fps: 20\n");
  auto yaml_only = load_configuration_from(folder.path(), std::nullopt, std::nullopt, {});
  ASSERT_FALSE(yaml_only.has_value());
  EXPECT_EQ(yaml_only.error(), "configuration file \"" + (folder.path() / "server").string() + "\" not found");

  folder.write("server.json", "{\"server\": ");
  auto broken = load_configuration_from(folder.path(), std::nullopt, std::nullopt, {});
  ASSERT_FALSE(broken.has_value());
  EXPECT_NE(broken.error().find((folder.path() / "server.json").string()), std::string::npos) << broken.error();

  // A number beyond the double range is an error of the file, not a crash.
  folder.write("server.json", "{\"server\": {\"fps\": 1e400}}");
  auto overflow = load_configuration_from(folder.path(), std::nullopt, std::nullopt, {});
  ASSERT_FALSE(overflow.has_value());
  EXPECT_NE(overflow.error().find("number overflow"), std::string::npos) << overflow.error();
  EXPECT_NE(overflow.error().find((folder.path() / "server.json").string()), std::string::npos) << overflow.error();
}

TEST(ConfigLoaderTest, ExactNameIsReadBeforeTheJsonFile) {
  TempFolder folder;
  folder.write("exact", R"({"server": {"origin": "exact"}})");
  folder.write("exact.json", R"({"server": {"origin": "json"}})");
  const Config c = load(Overrides{{(folder.path() / "exact").string()}});
  EXPECT_EQ(text(c, "server.origin"), "exact");
}

TEST(ConfigLoaderTest, SacrificesAreSkippedWhenAbsent) {
  TempFolder folder;
  fs::copy(kSettings, folder.path(), fs::copy_options::recursive);
  fs::remove(folder.path() / "sacrifices.json");
  auto c = load_configuration_from(folder.path(), std::nullopt, std::nullopt, {});
  ASSERT_TRUE(c.has_value()) << c.error();
  EXPECT_FALSE(c->contains("sacrifices"));
}

std::string printed(EnvironmentVariables env) {
  std::ostringstream out;
  print_settings(load(std::nullopt, std::nullopt, std::move(env)), out);
  return out.str();
}

TEST(PrintSettingsTest, PrintsTheNamedTables) {
  const std::string two = printed({{"VELMORAN__DEBUG__PRINT_SETTINGS", "server, world"}});
  EXPECT_EQ(two,
            "server: {\n"
            "    fps: Integer(20),\n"
            "    multithreaded: Boolean(false),\n"
            "    origin: String(\"settings\"),\n"
            "    port: Integer(8080),\n"
            "}\n"
            "world: {\n"
            "    origin: String(\"settings\"),\n"
            "}\n");
  EXPECT_EQ(printed({{"VELMORAN__DEBUG__PRINT_SETTINGS", "server.fps"}}), "server.fps: ERROR\n");
  EXPECT_EQ(printed({{"VELMORAN__DEBUG__PRINT_SETTINGS", " , missing,,"}}), "missing: ERROR\n");
  // Unicode white space around a name is trimmed as well.
  EXPECT_EQ(printed({{"VELMORAN__DEBUG__PRINT_SETTINGS", "\u00A0missing\u3000,\tother "}}),
            "missing: ERROR\nother: ERROR\n");
  EXPECT_EQ(printed({}), "");
}

TEST(PrintSettingsTest, NothingWhenTheListIsNotText) {
  TempFolder folder;
  folder.write("o.json", R"({"debug": {"print_settings": ["server"]}})");
  std::ostringstream out;
  print_settings(load(Overrides{{(folder.path() / "o").string()}}), out);
  EXPECT_EQ(out.str(), "");
}

TEST(PrintSettingsTest, SecretsAreRedactedAtAnyDepth) {
  TempFolder folder;
  folder.write("o.json", R"({"server": {"auth_secret": "s3cr3t-1", "password": "s3cr3t-2",
      "nested": {"api_key": "s3cr3t-3", "list": [{"token": "s3cr3t-4"}], "keep": "visible"}}})");
  std::ostringstream out;
  print_settings(load(Overrides{{(folder.path() / "o").string()}}, std::nullopt,
                      {{"VELMORAN__DEBUG__PRINT_SETTINGS", "server"}}),
                 out);
  const std::string text = out.str();
  EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
  EXPECT_NE(text.find("auth_secret: <redacted>"), std::string::npos) << text;
  EXPECT_NE(text.find("keep: String(\"visible\")"), std::string::npos) << text;
}

}  // namespace config_loader_cases
}  // namespace velmoran
