#pragma once
// The relay list of the announcement service and the choice of a relay:
// which entries are read and probed, and which measured relay wins.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/expected.h"

namespace velmoran::modules::network {

// One relay service of the list. Read from a JSON object with exactly these
// field names (unknown fields ignored, each listed field required and at most
// once) or from a JSON array of the seven values in this order. A number that
// does not fit its field (a port above 65535, a count outside the signed
// 32-bit range, any fraction) makes the entry unreadable.
struct AnnouncementRelayServer {
  std::uint16_t port = 0;                 // the relay link's port
  std::uint16_t external_http_port = 0;   // players' plain port, also the probed one
  std::uint16_t external_https_port = 0;  // players' secure port
  std::string ip;
  std::string domain;  // host name for secure links
  std::int32_t client_count = 0;
  std::int32_t client_count_max = 0;

  bool operator==(const AnnouncementRelayServer&) const = default;
};

// The relay-list reply: a JSON object whose `servers` field is a list of
// arbitrary JSON values. Each value is read on its own, so one bad entry
// keeps its error and does not spoil the others.
struct AnnouncementRelayData {
  std::vector<Expected<AnnouncementRelayServer>> servers;
};

// Fails when the body is not JSON, not an object, or has no (or a repeated)
// `servers` list; unreadable entries are kept with their errors.
Expected<AnnouncementRelayData> read_announcement_relay_data(std::string_view body);

// The relay-list reply's body, fetched with an HTTP GET of `url`; the status
// is not looked at, only the body decides. Fails when no answer comes.
Expected<std::string> fetch_relay_list(const std::string& url);

// One entry given on its own as JSON text.
Expected<AnnouncementRelayServer> read_announcement_relay_server(std::string_view json);

// The relays to probe, in list order: unreadable entries are logged at error
// level ("Can't parse AnnouncementRelayServer: " + the error) and skipped,
// full ones (client_count not below client_count_max) skipped silently.
struct RelayProbeSet {
  std::vector<AnnouncementRelayServer> relays;
};
RelayProbeSet start_relay_probes(const AnnouncementRelayData& data);

// A relay that answered its probe, with its response time.
struct RelayProbeResult {
  std::uint32_t response_ms = 0;
  AnnouncementRelayServer relay;

  bool operator==(const RelayProbeResult&) const = default;
};

// The fastest relay of the results given in the order their probes finished;
// among equal times the one that finished first. Nothing for no results.
std::optional<RelayProbeResult> choose_relay(std::vector<RelayProbeResult> finished);

}  // namespace velmoran::modules::network
