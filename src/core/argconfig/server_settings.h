#pragma once
// The server's start-up settings. Every value that has both a command-line
// option and a configuration key takes the option when it is present and
// converts, else the key when it is present and converts, else its default;
// a value that does not convert counts as absent and is warned about at
// start-up, naming the value and the one used instead.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/command_line.h"
#include "core/argconfig/config.h"
#include "utils/expected.h"
#include "utils/ip_address.h"
#include "utils/text.h"

namespace velmoran {

// Address-filter settings of the WebSocket endpoint.
struct IpFilterConfig {
  double do_maintenance_every_seconds = 1.0;
  std::int32_t discharge_recent_connections_per_maintenance = 5;
  std::int32_t recent_connections_per_addr_limit = 50;
  std::uint32_t active_connections_per_addr_limit = 5;
  // Wrong connection tickets of one address: counted in windows of
  // `wrong_tickets_window_seconds` from the first; the
  // `wrong_tickets_per_addr_limit`-th of a window bans the address's WebSocket
  // attempts for `wrong_tickets_ban_seconds` (answered without a ticket
  // check). "Wrong ticket" is logged at most once per address per
  // `wrong_ticket_log_every_seconds`.
  std::uint32_t wrong_tickets_per_addr_limit = 10;
  double wrong_tickets_window_seconds = 60.0;
  double wrong_tickets_ban_seconds = 600.0;
  double wrong_ticket_log_every_seconds = 10.0;
  // Wrong secrets of the HTTP posts (administration and authentication
  // callbacks) of one address, counted alike: the
  // `wrong_secrets_per_addr_limit`-th of a window bans the address's posts
  // for `wrong_secrets_ban_seconds` (answered 403 unread).
  std::uint32_t wrong_secrets_per_addr_limit = 10;
  double wrong_secrets_window_seconds = 60.0;
  double wrong_secrets_ban_seconds = 600.0;
  double wrong_secret_log_every_seconds = 10.0;
  // `reverse_proxies.allow`: proxies whose forwarded client address is used when present.
  std::vector<IpNetwork> reverse_proxies_allow;
  // `reverse_proxies.ensure`: proxies that must forward a client address.
  std::vector<IpNetwork> reverse_proxies_ensure;
  // `reverse_proxies.header`: the one forwarded header the proxies set; empty
  // for the three forwarded headers in their order.
  std::string reverse_proxies_header;
};

// The addresses, ports, limits, names and mode under which the server
// listens, is announced and admits clients (a world resource).
struct NetworkConfig {
  std::string label;
  std::string region;
  bool ban_check = true;
  std::int64_t web_rate_limit_seconds = 0;
  std::int32_t web_rate_limit_burst = 0;
  // The status pages' own per-address limit (0 in either: none).
  std::int32_t status_page_rate_per_second = 0;
  std::int32_t status_page_rate_burst = 0;
  std::string ip;
  std::uint16_t port = 8080;
  std::uint16_t ping_port = 8081;
  std::string ssl_host;
  std::uint16_t ssl_port = 443;
  std::uint16_t ssl_ping_port = 8092;
  std::uint32_t connections_limit = 25;
  std::string announcement_url_relay;
  NetworkMode network_mode = NetworkMode::Host;
  IpFilterConfig ip_filter;
};

// The backend service the server talks to (a world resource); all four keys are required.
struct BackendConnection {
  std::string backend_url;
  std::string auth_secret;
  std::string announcement_url;
  std::string backend_namespace;
};

// Resources taken from the command line only.
struct ConfigDir {
  std::string path = "settings";
};
struct DebugMode {
  bool enabled = false;
};
struct CustomMode {
  bool enabled = false;
};
// The server's shared secret with the backend and the web commands; empty when not configured.
struct SecretAuthKey {
  std::string secret;
};
// The administrator ids given with --admin, split at every "," and trimmed
// of blanks, tabs and line ends.
struct AdminList {
  std::vector<std::string> ids;
};

// The most connections the server admits, whatever the option or key asks for.
inline constexpr std::uint32_t kConnectionsLimitCap = 25;
inline constexpr std::uint32_t kDefaultConnectionsLimit = 100;
inline constexpr std::string_view kDefaultRelayListUrl = "http://127.0.0.1:8000/relay";

// Option texts: an optional "+" then decimal digits within range; nothing else converts.
std::optional<std::uint16_t> parse_option_u16(std::string_view text);
std::optional<std::uint32_t> parse_option_u32(std::string_view text);
// An optional "+" or "-" then decimal digits within the signed 32-bit range.
std::optional<std::int32_t> parse_option_i32(std::string_view text);
// Exactly "true" or "false".
std::optional<bool> parse_option_bool(std::string_view text);

using OptionId = std::optional<std::string_view>;
using ConfigKey = std::optional<std::string_view>;

std::optional<std::string> arg_or_config_string(const CommandLine& cmd, const Config& config, OptionId option,
                                                ConfigKey key);
std::uint16_t arg_or_config_u16(const CommandLine& cmd, const Config& config, OptionId option, ConfigKey key,
                                std::uint16_t fallback);
std::uint32_t arg_or_config_u32(const CommandLine& cmd, const Config& config, OptionId option, ConfigKey key,
                                std::uint32_t fallback);
std::int32_t arg_or_config_i32(const CommandLine& cmd, const Config& config, OptionId option, ConfigKey key);
std::optional<bool> arg_or_config_bool(const CommandLine& cmd, const Config& config, OptionId option, ConfigKey key);
// A failure reads: Expected key: None or Some("server.backend_url")
Expected<std::string> expect_arg_or_config_string(const CommandLine& cmd, const Config& config, OptionId option,
                                                  ConfigKey key);

// prefix + "-" + the first `length` (at most 36) characters of a new random
// version-4 UUID. Fails when the system's random source fails.
Expected<std::string> new_server_uuid(std::string prefix, std::size_t length);

// The `ip_filter.*` and `reverse_proxies.*` keys, each on its own: a key
// that is missing or does not convert (a proxy list that is not a list of
// CIDR texts, an integer outside its field's range) keeps its default, silently.
IpFilterConfig read_ip_filter_config(const Config& config);

// Looks up the server's public address; nothing when the lookup fails.
using PublicIpLookup = std::function<std::optional<std::string>()>;

// The IP-echo page the public-address lookup asks, and how long it may take:
// start-up waits for it, so a peer that never answers must not hold it up.
inline constexpr std::string_view kPublicIpEchoUrl = "http://checkip.dyndns.org/";
struct PublicIpQuery {
  std::string url{kPublicIpEchoUrl};
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(5)};
  std::chrono::milliseconds total_timeout{std::chrono::seconds(10)};
};
// One blocking GET of the query's page; the address follows "Current IP
// Address: ". Nothing on any failure, a time limit passed included.
std::optional<std::string> query_public_ip(const PublicIpQuery& query);
// query_public_ip with the standard page and time limits.
std::optional<std::string> lookup_public_ip();
// The address of an IP-echo page body, in its standard text form.
std::optional<std::string> parse_public_ip_page(std::string_view body);

// Fails only when the random source fails (the label and region suffixes).
Expected<NetworkConfig> read_network_config(const CommandLine& cmd, const Config& config,
                                            const PublicIpLookup& lookup = lookup_public_ip);

// The four required backend keys, in order; the first missing one fails.
Expected<BackendConnection> read_backend_connection(const Config& config);

// The command-line resources.
ConfigDir read_config_dir(const CommandLine& cmd);
DebugMode read_debug_mode(const CommandLine& cmd);
CustomMode read_custom_mode(const CommandLine& cmd);
SecretAuthKey read_secret_auth_key(const Config& config);
AdminList read_admin_list(const CommandLine& cmd);

}  // namespace velmoran
