// Bundles and the item lists they are written in: what reads, and the errors
// that stop start-up, each naming its key.
#include "modules/inventory/bundle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmoran::modules::inventory {
namespace bundle_cases {

Config bundle_config(const std::string& json) {
  auto config = Config::from_json_text(json);
  EXPECT_TRUE(config) << json;
  return config ? std::move(config).value() : Config{};
}

std::vector<std::pair<ItemType, std::uint64_t>> pairs(const std::vector<BundleItem>& items) {
  std::vector<std::pair<ItemType, std::uint64_t>> out;
  for (const BundleItem& entry : items) out.emplace_back(entry.kind, entry.count);
  return out;
}

TEST(Bundles, NamedListsInConfiguredOrder) {
  const auto bundles = read_bundles_config(bundle_config(R"({"bundles": {
      "startpack": [{"item": "sword", "count": 1}, {"item": "log", "count": 20}, {"item": "Sword", "count": 2}],
      "vip": []}})"));
  ASSERT_TRUE(bundles) << bundles.error();
  ASSERT_EQ(bundles->bundles.size(), 2u);
  const auto* start = bundles->find(kStartPackBundle);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(pairs(*start), (std::vector<std::pair<ItemType, std::uint64_t>>{
                               {item::Sword, 1}, {item::Log, 20}, {item::Sword, 2}}));
  ASSERT_NE(bundles->find("vip"), nullptr);
  EXPECT_TRUE(bundles->find("vip")->empty());
  EXPECT_EQ(bundles->find("missing"), nullptr);

  const auto none = read_bundles_config(bundle_config(R"({"bundles": {}})"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->bundles.empty());
}

TEST(Bundles, AnyBadBundleIsAnErrorNamingItsKey) {
  struct Case {
    const char* json;
    const char* key;     // named by the error
    const char* detail;  // also in the error
  } cases[] = {
      {R"({})", "bundles", "not found"},
      {R"({"bundles": [1]})", "bundles", "invalid type"},
      {R"({"bundles": {"startpack": {"item": "log"}}})", "bundles.startpack", "invalid type"},
      {R"({"bundles": {"startpack": [{"count": 1}]}})", "bundles.startpack", R"(is missing "item" field)"},
      {R"({"bundles": {"startpack": [{"item": "log"}]}})", "bundles.startpack", R"(is missing "count" field)"},
      {R"({"bundles": {"vip": [{"item": "logs", "count": 1}]}})", "bundles.vip", "Can't parse item type: logs"},
      {R"({"bundles": {"vip": [{"item": "log", "count": "many"}]}})", "bundles.vip", "expected an integer"},
      {R"({"bundles": {"vip": [{"item": "log", "count": -4}]}})", "bundles.vip", "0 or more"},
      {R"({"bundles": {"vip": [{"item": "log", "count": 1}, 5]}})", "bundles.vip", "invalid type"},
      {R"({"bundles": {"ok": [], "vip": [{"item": ["log"], "count": 1}]}})", "bundles.vip", "invalid type"},
  };
  for (const Case& c : cases) {
    const auto bundles = read_bundles_config(bundle_config(c.json));
    ASSERT_FALSE(bundles) << c.json;
    EXPECT_NE(bundles.error().find(c.key), std::string::npos) << bundles.error();
    EXPECT_NE(bundles.error().find(c.detail), std::string::npos) << bundles.error();
  }
}

}  // namespace bundle_cases
}  // namespace velmoran::modules::inventory
