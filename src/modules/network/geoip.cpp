#include "modules/network/geoip.h"

#include <maxminddb.h>

#include <cstring>

#include "utils/ip_address.h"
#include "utils/log.h"

namespace velmoran::modules::network {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::network::connections";

// The longest IPv4 dotted-decimal text ("255.255.255.255").
constexpr std::size_t kMaxIpv4TextLength = 15;

std::optional<std::string> english_name(MMDB_entry_s& entry, const char* const* path) {
  MMDB_entry_data_s data{};
  if (MMDB_aget_value(&entry, &data, path) != MMDB_SUCCESS) return std::nullopt;
  if (!data.has_data || data.type != MMDB_DATA_TYPE_UTF8_STRING) return std::nullopt;
  return std::string(data.utf8_string, data.data_size);
}

}  // namespace

struct GeoIpReader::Database {
  MMDB_s mmdb{};
  bool opened = false;  // a failed MMDB_open leaves nothing to close
  ~Database() {
    if (opened) MMDB_close(&mmdb);
  }
};

GeoIpReader::GeoIpReader(std::unique_ptr<Database> database) : database_(std::move(database)) {}
GeoIpReader::~GeoIpReader() = default;

std::unique_ptr<GeoIpReader> GeoIpReader::open(const std::string& path) {
  auto database = std::make_unique<Database>();
  const int status = MMDB_open(path.c_str(), MMDB_MODE_MMAP, &database->mmdb);
  if (status != MMDB_SUCCESS) {
    VLOG_INFO(kLogTarget, "No GeoIP database at {} ({}): clients get no location", path, MMDB_strerror(status));
    return nullptr;
  }
  database->opened = true;
  return std::unique_ptr<GeoIpReader>(new GeoIpReader(std::move(database)));
}

std::optional<GeoLocation> GeoIpReader::lookup(std::string_view address) const {
  if (address.size() > kMaxIpv4TextLength) return std::nullopt;
  const auto parsed = parse_ip_address(address);
  if (!parsed || !parsed->is_v4()) return std::nullopt;

  // The library wants a terminated text; the address is short and checked.
  const std::string text(address);
  int gai_error = 0;
  int mmdb_error = MMDB_SUCCESS;
  MMDB_lookup_result_s result = MMDB_lookup_string(&database_->mmdb, text.c_str(), &gai_error, &mmdb_error);
  if (gai_error != 0 || mmdb_error != MMDB_SUCCESS || !result.found_entry) return std::nullopt;

  static constexpr const char* kCity[] = {"city", "names", "en", nullptr};
  static constexpr const char* kCountry[] = {"country", "names", "en", nullptr};
  static constexpr const char* kSubdivision[] = {"subdivisions", "0", "names", "en", nullptr};
  GeoLocation location;
  location.city = english_name(result.entry, kCity);
  location.country = english_name(result.entry, kCountry);
  location.subdivision = english_name(result.entry, kSubdivision);
  return location;
}

}  // namespace velmoran::modules::network
