#include "core/argconfig/server_settings.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fmt/format.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>

#include "core/argconfig/config_json.h"
#include "utils/log.h"
#include "utils/text.h"

namespace velmoran {
namespace {

// A JSON list whose every entry is a CIDR network text; nothing otherwise.
std::optional<std::vector<IpNetwork>> network_list(const Config& config, std::string_view key) {
  const ConfigNode* node = config.node(key);
  if (node == nullptr || !node->value.is_array()) return std::nullopt;
  std::vector<IpNetwork> networks;
  networks.reserve(node->value.size());
  for (const nlohmann::json& entry : node->value) {
    if (!entry.is_string()) return std::nullopt;
    auto network = parse_ip_network(entry.get_ref<const std::string&>());
    if (!network) return std::nullopt;
    networks.push_back(*network);
  }
  return networks;
}

template <class T>
std::optional<T> parse_unsigned_digits(std::string_view text, std::uint64_t max) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + std::uint64_t(c - '0');
    if (value > max) return std::nullopt;
  }
  return static_cast<T>(value);
}

std::optional<std::string> option_text(const CommandLine& cmd, OptionId option) {
  if (!option) return std::nullopt;
  return cmd.value(*option);
}

std::string trim_ascii(std::string_view s) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

void erase_all(std::string& s, std::string_view what) {
  for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what)) s.erase(pos, what.size());
}

constexpr std::string_view kLogTarget = "velmoran::settings";

// The sources of one value that held something that did not convert,
// warned about once the value used instead is known: a typo in a port
// must not go unnoticed behind a default.
class Unconverted {
 public:
  void option(OptionId option, std::string_view text) {
    // Two options are looked up by an identifier other than their long name.
    std::string_view name = option ? *option : std::string_view();
    if (name == "no_ban_check") name = "no-ban-check";
    sources_.push_back(fmt::format("Option --{} \"{}\"", name, text));
  }
  // Only a key that holds a value: an absent key falls back silently.
  void key(const Config& config, ConfigKey key) {
    if (!key) return;
    if (const ConfigNode* node = config.node(*key)) {
      sources_.push_back(fmt::format("Setting {} ({} in {})", *key, describe_value(*node), node->origin()));
    }
  }
  void warn(std::string_view expected, std::string_view instead) const {
    for (const std::string& source : sources_) {
      VLOG_WARN(kLogTarget, "[STARTUP] {} is not {}: using {} instead", source, expected, instead);
    }
  }

 private:
  std::vector<std::string> sources_;
};

std::string from_key(std::int64_t value, ConfigKey key) { return fmt::format("{} from {}", value, *key); }

std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

}  // namespace

std::optional<std::uint16_t> parse_option_u16(std::string_view text) {
  return parse_unsigned_digits<std::uint16_t>(text, std::numeric_limits<std::uint16_t>::max());
}

std::optional<std::uint32_t> parse_option_u32(std::string_view text) {
  return parse_unsigned_digits<std::uint32_t>(text, std::numeric_limits<std::uint32_t>::max());
}

std::optional<std::int32_t> parse_option_i32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int32_t>::max()) + 1
                                       : std::uint64_t(std::numeric_limits<std::int32_t>::max());
  auto magnitude = parse_unsigned_digits<std::uint64_t>(text.empty() || text.front() == '+' ? "x" : text, limit);
  if (!magnitude) return std::nullopt;
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(*magnitude))
                  : static_cast<std::int32_t>(*magnitude);
}

std::optional<bool> parse_option_bool(std::string_view text) {
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

std::optional<std::string> arg_or_config_string(const CommandLine& cmd, const Config& config, OptionId option,
                                                ConfigKey key) {
  if (auto text = option_text(cmd, option)) return text;
  if (key) {
    if (auto value = config.get_string(*key)) return std::move(value).value();
  }
  return std::nullopt;
}

std::uint16_t arg_or_config_u16(const CommandLine& cmd, const Config& config, OptionId option, ConfigKey key,
                                std::uint16_t fallback) {
  constexpr std::string_view kExpected = "a whole number from 0 to 65535";
  Unconverted unconverted;
  if (auto text = option_text(cmd, option)) {
    if (auto v = parse_option_u16(*text)) return *v;
    unconverted.option(option, *text);
  }
  if (key) {
    if (auto v = config.get_int(*key); v && *v >= 0 && *v <= std::numeric_limits<std::uint16_t>::max()) {
      unconverted.warn(kExpected, from_key(*v, key));
      return static_cast<std::uint16_t>(*v);
    }
    unconverted.key(config, key);
  }
  unconverted.warn(kExpected, fmt::format("the default {}", fallback));
  return fallback;
}

std::uint32_t arg_or_config_u32(const CommandLine& cmd, const Config& config, OptionId option, ConfigKey key,
                                std::uint32_t fallback) {
  constexpr std::string_view kExpected = "a whole number from 0 to 4294967295";
  Unconverted unconverted;
  if (auto text = option_text(cmd, option)) {
    if (auto v = parse_option_u32(*text)) return *v;
    unconverted.option(option, *text);
  }
  if (key) {
    if (auto v = config.get_uint(*key); v && *v <= std::numeric_limits<std::uint32_t>::max()) {
      unconverted.warn(kExpected, from_key(static_cast<std::int64_t>(*v), key));
      return static_cast<std::uint32_t>(*v);
    }
    unconverted.key(config, key);
  }
  unconverted.warn(kExpected, fmt::format("the default {}", fallback));
  return fallback;
}

std::int32_t arg_or_config_i32(const CommandLine& cmd, const Config& config, OptionId option, ConfigKey key) {
  constexpr std::string_view kExpected = "a whole number from -2147483648 to 2147483647";
  Unconverted unconverted;
  if (auto text = option_text(cmd, option)) {
    if (auto v = parse_option_i32(*text)) return *v;
    unconverted.option(option, *text);
  }
  if (key) {
    if (auto v = config.get_int(*key);
        v && *v >= std::numeric_limits<std::int32_t>::min() && *v <= std::numeric_limits<std::int32_t>::max()) {
      unconverted.warn(kExpected, from_key(*v, key));
      return static_cast<std::int32_t>(*v);
    }
    unconverted.key(config, key);
  }
  unconverted.warn(kExpected, "0");
  return 0;
}

std::optional<bool> arg_or_config_bool(const CommandLine& cmd, const Config& config, OptionId option, ConfigKey key) {
  constexpr std::string_view kExpected = "true or false";
  Unconverted unconverted;
  if (auto text = option_text(cmd, option)) {
    if (auto v = parse_option_bool(*text)) return v;
    unconverted.option(option, *text);
  }
  if (key) {
    if (auto v = config.get_bool(*key)) {
      unconverted.warn(kExpected, fmt::format("{} from {}", *v, *key));
      return *v;
    }
    unconverted.key(config, key);
  }
  unconverted.warn(kExpected, "neither (as if not given)");
  return std::nullopt;
}

Expected<std::string> expect_arg_or_config_string(const CommandLine& cmd, const Config& config, OptionId option,
                                                  ConfigKey key) {
  if (auto value = arg_or_config_string(cmd, config, option, key)) return std::move(*value);
  return fail(fmt::format("Expected key: {} or {}", optional_debug_text(option), optional_debug_text(key)));
}

Expected<std::string> new_server_uuid(std::string prefix, std::size_t length) {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(fmt::format("Can't read the system random source: errno {}", errno));
    }
    filled += std::size_t(got);
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text += fmt::format("{:02x}", bytes[i]);
  }
  return prefix + "-" + text.substr(0, std::min<std::size_t>(length, 36));
}

IpFilterConfig read_ip_filter_config(const Config& config) {
  IpFilterConfig f;
  if (auto v = config.get_f64("ip_filter.do_maintenance_every_seconds")) f.do_maintenance_every_seconds = *v;
  const auto i32 = [&config](std::string_view key, std::int32_t& field) {
    if (auto v = config.get_int(key);
        v && *v >= std::numeric_limits<std::int32_t>::min() && *v <= std::numeric_limits<std::int32_t>::max()) {
      field = static_cast<std::int32_t>(*v);
    }
  };
  i32("ip_filter.discharge_recent_connections_per_maintenance", f.discharge_recent_connections_per_maintenance);
  i32("ip_filter.recent_connections_per_addr_limit", f.recent_connections_per_addr_limit);
  const auto u32 = [&config](std::string_view key, std::uint32_t& field) {
    if (auto v = config.get_uint(key); v && *v <= std::numeric_limits<std::uint32_t>::max()) {
      field = static_cast<std::uint32_t>(*v);
    }
  };
  u32("ip_filter.active_connections_per_addr_limit", f.active_connections_per_addr_limit);
  u32("ip_filter.wrong_tickets_per_addr_limit", f.wrong_tickets_per_addr_limit);
  if (auto v = config.get_f64("ip_filter.wrong_tickets_window_seconds")) f.wrong_tickets_window_seconds = *v;
  if (auto v = config.get_f64("ip_filter.wrong_tickets_ban_seconds")) f.wrong_tickets_ban_seconds = *v;
  if (auto v = config.get_f64("ip_filter.wrong_ticket_log_every_seconds")) f.wrong_ticket_log_every_seconds = *v;
  u32("ip_filter.wrong_secrets_per_addr_limit", f.wrong_secrets_per_addr_limit);
  if (auto v = config.get_f64("ip_filter.wrong_secrets_window_seconds")) f.wrong_secrets_window_seconds = *v;
  if (auto v = config.get_f64("ip_filter.wrong_secrets_ban_seconds")) f.wrong_secrets_ban_seconds = *v;
  if (auto v = config.get_f64("ip_filter.wrong_secret_log_every_seconds")) f.wrong_secret_log_every_seconds = *v;
  if (auto v = network_list(config, "reverse_proxies.allow")) f.reverse_proxies_allow = std::move(*v);
  if (auto v = network_list(config, "reverse_proxies.ensure")) f.reverse_proxies_ensure = std::move(*v);
  if (auto v = config.get_string("reverse_proxies.header")) f.reverse_proxies_header = trim_ascii(*v);
  return f;
}

std::optional<std::string> parse_public_ip_page(std::string_view body) {
  constexpr std::string_view kLineMark = "Current IP Address";
  constexpr std::string_view kMarker = "Current IP Address: ";
  // The page may name the address on several lines: the last one counts.
  std::optional<std::string> candidate;
  std::size_t line_start = 0;
  while (line_start <= body.size()) {
    std::size_t line_end = body.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = body.size();
    const std::string_view line = body.substr(line_start, line_end - line_start);
    if (line.find(kLineMark) != std::string_view::npos) {
      const std::size_t at = line.find(kMarker);
      std::string text(at == std::string_view::npos ? line : line.substr(at + kMarker.size()));
      erase_all(text, "<br>");
      erase_all(text, "<br/>");
      erase_all(text, "<br />");
      // Any other markup after the address ends it.
      if (auto tag = text.find('<'); tag != std::string::npos) text.erase(tag);
      candidate = trim_ascii(text);
    }
    line_start = line_end + 1;
  }
  if (!candidate) return std::nullopt;
  unsigned char buf[16];
  char out[INET6_ADDRSTRLEN];
  if (inet_pton(AF_INET, candidate->c_str(), buf) == 1 && inet_ntop(AF_INET, buf, out, sizeof out)) {
    return std::string(out);
  }
  if (inet_pton(AF_INET6, candidate->c_str(), buf) == 1 && inet_ntop(AF_INET6, buf, out, sizeof out)) {
    return std::string(out);
  }
  return std::nullopt;
}

std::optional<std::string> query_public_ip(const PublicIpQuery& query) {
  CURL* curl = curl_easy_init();
  if (!curl) return std::nullopt;
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, query.url.c_str());
  // Without limits a peer that accepts and stays silent holds start-up forever.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(query.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(query.total_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK || status != 200) return std::nullopt;
  return parse_public_ip_page(body);
}

std::optional<std::string> lookup_public_ip() { return query_public_ip(PublicIpQuery{}); }

Expected<NetworkConfig> read_network_config(const CommandLine& cmd, const Config& config,
                                            const PublicIpLookup& lookup) {
  NetworkConfig nc;
  nc.label = arg_or_config_string(cmd, config, "label", "server.label").value_or("unknown");
  nc.region = arg_or_config_string(cmd, config, "region", "server.region").value_or("unknown");
  nc.ban_check = !arg_or_config_bool(cmd, config, "no_ban_check", "server.no_ban_check").value_or(false);
  nc.web_rate_limit_seconds = arg_or_config_i32(cmd, config, std::nullopt, "server.web_rate_limit_seconds");
  nc.web_rate_limit_burst = arg_or_config_i32(cmd, config, std::nullopt, "server.web_rate_limit_burst");
  nc.status_page_rate_per_second =
      arg_or_config_i32(cmd, config, std::nullopt, "server.status_page_rate_per_second");
  nc.status_page_rate_burst = arg_or_config_i32(cmd, config, std::nullopt, "server.status_page_rate_burst");
  if (auto ip = arg_or_config_string(cmd, config, "ip", "server.ip")) {
    nc.ip = std::move(*ip);
  } else {
    nc.ip = (lookup ? lookup() : std::nullopt).value_or("0.0.0.0");
  }
  nc.port = arg_or_config_u16(cmd, config, "port", "server.port", 8080);
  nc.ping_port = arg_or_config_u16(cmd, config, "ping_port", "server.ping_port", 8081);
  nc.ssl_host = arg_or_config_string(cmd, config, "ssl_host", "server.ssl_host").value_or("0.0.0.0");
  nc.ssl_port = arg_or_config_u16(cmd, config, "ssl_port", "server.ssl_port", 443);
  nc.ssl_ping_port = arg_or_config_u16(cmd, config, "ssl_ping_port", "server.ssl_ping_port", 8092);
  const std::uint32_t limit =
      arg_or_config_u32(cmd, config, "limit", "server.connections_limit", kDefaultConnectionsLimit);
  nc.announcement_url_relay = arg_or_config_string(cmd, config, std::nullopt, "server.announcement_url_relay")
                                  .value_or(std::string(kDefaultRelayListUrl));
  nc.network_mode = NetworkMode::Host;
  if (auto text = cmd.value("networkmode")) {
    if (auto mode = parse_network_mode(*text)) {
      nc.network_mode = *mode;
    } else {
      Unconverted unconverted;
      unconverted.option("networkmode", *text);
      unconverted.warn("host or relay", "host");
    }
  }
  auto label = new_server_uuid(std::move(nc.label), 13);
  if (!label) return fail(label.error());
  nc.label = std::move(label).value();
  auto region = new_server_uuid(std::move(nc.region), 10);
  if (!region) return fail(region.error());
  nc.region = std::move(region).value();
  nc.ip_filter = read_ip_filter_config(config);
  nc.connections_limit = std::min(limit, kConnectionsLimitCap);
  return nc;
}

Expected<BackendConnection> read_backend_connection(const Config& config) {
  static const CommandLine kNoOptions;
  BackendConnection bc;
  std::string* fields[] = {&bc.backend_url, &bc.auth_secret, &bc.announcement_url, &bc.backend_namespace};
  const std::string_view keys[] = {"server.backend_url", "server.auth_secret", "server.announcement_url",
                                   "server.backend_namespace"};
  for (std::size_t i = 0; i < 4; ++i) {
    auto value = expect_arg_or_config_string(kNoOptions, config, std::nullopt, keys[i]);
    if (!value) return fail(value.error());
    *fields[i] = std::move(value).value();
  }
  return bc;
}

ConfigDir read_config_dir(const CommandLine& cmd) { return ConfigDir{cmd.value("config_dir").value_or("settings")}; }

namespace {

// A mode that only the exact text "true" turns on; any text but "true" and
// "false" is warned about.
bool mode_option(const CommandLine& cmd, std::string_view option) {
  const auto text = cmd.value(option);
  if (!text) return false;
  if (*text != "true" && *text != "false") {
    Unconverted unconverted;
    unconverted.option(option, *text);
    unconverted.warn("true or false", "false");
  }
  return *text == "true";
}

}  // namespace

DebugMode read_debug_mode(const CommandLine& cmd) { return DebugMode{mode_option(cmd, "debug")}; }

CustomMode read_custom_mode(const CommandLine& cmd) { return CustomMode{mode_option(cmd, "custom")}; }

SecretAuthKey read_secret_auth_key(const Config& config) {
  return SecretAuthKey{config.get_string("server.auth_secret").value_or(std::string())};
}

AdminList read_admin_list(const CommandLine& cmd) {
  AdminList list;
  for (const std::string& value : cmd.values("admin")) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = value.find(',', start);
      // "id1, id2" as typed in a shell: a user id holds no blank at either end.
      list.ids.push_back(trim_ascii(
          std::string_view(value).substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return list;
}

}  // namespace velmoran
