#pragma once
// Where a client connects from: a reader of a GeoIP City database in the
// MaxMind DB format, giving the English names of the city, country and first
// subdivision of an IPv4 address.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::modules::network {

inline constexpr std::string_view kGeoIpDatabasePath = "./geoip.mmdb";

// The English names of a City record; each absent when the record has none.
struct GeoLocation {
  std::optional<std::string> city;
  std::optional<std::string> country;
  std::optional<std::string> subdivision;  // the first one (a region or state)

  bool operator==(const GeoLocation&) const = default;
};

class GeoIpReader {
 public:
  // Nothing when the database can't be opened; that is logged (info level)
  // so an operator knows why clients carry no location, and the server runs on.
  static std::unique_ptr<GeoIpReader> open(const std::string& path = std::string(kGeoIpDatabasePath));

  ~GeoIpReader();
  GeoIpReader(const GeoIpReader&) = delete;
  GeoIpReader& operator=(const GeoIpReader&) = delete;

  // The location of an address given as text. Only IPv4 dotted-decimal texts
  // of at most 15 characters are looked up; any other text, an address the
  // database has no record for, or any lookup failure gives nothing.
  std::optional<GeoLocation> lookup(std::string_view address) const;

 private:
  struct Database;
  explicit GeoIpReader(std::unique_ptr<Database> database);
  std::unique_ptr<Database> database_;
};

}  // namespace velmoran::modules::network
