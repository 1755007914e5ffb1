/*
 * Checks address lookups against a small database written to a temporary file, and the opening of
 * files that are missing or malformed. The database is written once, shared by path and removed
 * when its suite ends, while the lookup test opens its own reader on it. The results tell two
 * kinds of emptiness apart: no value when no record matches, and a location with empty fields when
 * a record has no usable names.
 */
#include "modules/network/geoip.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/gameworld/log_capture.h"
#include "modules/network/mmdb_writer.h"

namespace velmoran::modules::network {
namespace geoip_cases {

namespace mmdb = testing::mmdb;

// A City database of three networks: a full record, one without a city and
// subdivisions, and one whose names lack English.
class GeoIpDatabase : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, which is why the path is static. The /24 networks
  // match on the first three bytes, whereas the /32 matches a single address.
  static void SetUpTestSuite() {
    path_ = (std::filesystem::temp_directory_path() / ("velmoran_geoip_" + std::to_string(::getpid()) + ".mmdb")).string();
    mmdb::write_file(
        path_,
        mmdb::database({
            {{81, 2, 69, 0}, 24,
             mmdb::map({{"city", mmdb::names("London")},
                        {"country", mmdb::names("United Kingdom")},
                        {"subdivisions", mmdb::array({mmdb::names("England"), mmdb::names("Greater London")})}})},
            {{203, 0, 113, 7}, 32, mmdb::map({{"country", mmdb::names("Australia")}})},
            {{198, 51, 100, 0}, 24,
             mmdb::map({{"city", mmdb::map({{"names", mmdb::map({{"de", mmdb::text("Köln")}})}})}})},
        }));
  }
  static void TearDownTestSuite() { std::filesystem::remove(path_); }

  static inline std::string path_;
};

// With two subdivisions on record, the first one, England, is the expected region.
TEST_F(GeoIpDatabase, LooksUpIpv4TextsOnly) {
  auto reader = GeoIpReader::open(path_);
  ASSERT_NE(reader, nullptr);
  struct Case { const char* address; std::optional<GeoLocation> expected; };
  const Case cases[] = {
      {"81.2.69.142", GeoLocation{"London", "United Kingdom", "England"}},
      {"81.2.69.1", GeoLocation{"London", "United Kingdom", "England"}},
      {"203.0.113.7", GeoLocation{std::nullopt, "Australia", std::nullopt}},
      {"198.51.100.20", GeoLocation{}},  // a record, but no English names
      {"203.0.113.8", std::nullopt},     // no record
      {"10.0.0.1", std::nullopt},
      {"081.2.69.142", std::nullopt},    // a leading zero is not an address
      {"81.2.69", std::nullopt},
      {"::ffff:81.2.69.1", std::nullopt},  // IPv6 forms are not looked up
      {"2001:db8::1", std::nullopt},
      {"81.2.69.142:8080", std::nullopt},  // longer than 15 characters
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(reader->lookup(c.address), c.expected);
  }
}

TEST(GeoIpReader, AFileThatCannotBeOpenedMeansNoReaderAndOneLine) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string garbage = (dir / ("velmoran_geoip_garbage_" + std::to_string(::getpid()) + ".mmdb")).string();
  mmdb::write_file(garbage, "this is not a MaxMind database");
  // The two paths fail at different stages: the first cannot be opened, the second opens but holds
  // no valid database. Both must end in the same null reader.
  for (const std::string& path : {std::string("fixtures/no-such-geoip.mmdb"), garbage}) {
    SCOPED_TRACE(path);
    testing::LogCapture log;
    EXPECT_EQ(GeoIpReader::open(path), nullptr);
    const std::string text = log.text();
    // `rfind` with position 0 matches at the start of the text only, so this is a prefix test;
    // whatever follows the path on the line is left open.
    EXPECT_EQ(text.rfind("info|velmoran::modules::network::connections|No GeoIP database at " + path, 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  }
  std::filesystem::remove(garbage);
}

}  // namespace geoip_cases
}  // namespace velmoran::modules::network
