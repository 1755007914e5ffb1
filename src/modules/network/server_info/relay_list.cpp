/*
 * Reads relay entries from JSON text, either a whole reply or a single entry, and picks among
 * relays. Parsing runs with a watch attached that records repeated keys, and the finished tree is
 * then checked field by field, with the watch's findings matched to entries by their position in
 * the list. A fault in the reply's outer shape fails the whole read, while a bad entry stays in
 * the list as its own error until the candidates are gathered. Fetching only returns the body as
 * text and parses nothing.
 */
#include "modules/network/server_info/relay_list.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>

#include <curl/curl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "utils/log.h"

namespace velmoran::modules::network {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::network::server_info";

using Json = nlohmann::json;

// The order is part of the format: the array form is read by position, and read_server takes 0 to
// 2 as ports, 3 and 4 as texts, 5 and 6 as counts. A change here must be matched there.
constexpr std::array<std::string_view, 7> kFieldNames = {
    "port", "external_http_port", "external_https_port", "ip", "domain", "client_count", "client_count_max"};

bool is_listed_field(std::string_view name) {
  return std::find(kFieldNames.begin(), kFieldNames.end(), name) != kFieldNames.end();
}

// The parsed tree keeps only the last of repeated object keys, so repeats are
// caught while parsing: one frame per open container, tracking the keys of
// objects, which container is the `servers` list and which entry is open.
class RepeatedFieldWatch {
 public:
  // `entry_is_root`: the text is one relay entry, not the whole reply.
  explicit RepeatedFieldWatch(bool entry_is_root) : entry_is_root_(entry_is_root) {}

  // Called by the JSON parser for each event. It returns true throughout, so no value is dropped
  // from the tree and list positions stay equal to the indexes recorded here.
  bool operator()(int /*depth*/, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start: {
        Frame frame;
        frame.object = event == Json::parse_event_t::object_start;
        // The first container is the root, which is an entry only when a single entry is being
        // read.
        if (stack_.empty()) {
          frame.entry = entry_is_root_;
        } else if (stack_.back().servers) {
          frame.entry = true;
          // Counted on opening, so while an entry is open its index is this count minus one.
          ++stack_.back().elements;
        } else if (!entry_is_root_ && stack_.size() == 1 && stack_.back().object && stack_.back().last_key == "servers") {
          // Only a list directly under the root's `servers` key counts; the same key deeper down
          // is ignored.
          frame.servers = !frame.object;
        }
        stack_.push_back(std::move(frame));
        break;
      }
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!stack_.empty()) stack_.pop_back();
        break;
      case Json::parse_event_t::value:
        // Plain values take up a position too: in [5, {...}] the 5 makes the count 1 and the
        // object makes it 2, so the object gets index 1, as in the parsed array.
        if (!stack_.empty() && stack_.back().servers) ++stack_.back().elements;
        break;
      case Json::parse_event_t::key: {
        if (stack_.empty() || !parsed.is_string()) break;
        Frame& top = stack_.back();
        top.last_key = parsed.get<std::string>();
        // A successful insert means the key is new to this object, so there is nothing to record.
        if (top.keys.insert(top.last_key).second) break;
        // Repeats of unlisted keys, or of keys in objects nested inside an entry, are let through.
        if (top.entry && is_listed_field(top.last_key)) {
          // The frame below the entry is the `servers` list; a root entry has none and gets index
          // 0.
          const std::size_t index = stack_.size() >= 2 ? stack_[stack_.size() - 2].elements - 1 : 0;
          repeated_in_entry_.emplace(index, top.last_key);
        } else if (!entry_is_root_ && stack_.size() == 1 && top.last_key == "servers") {
          servers_repeated_ = true;
        }
        break;
      }
    }
    return true;
  }

  // The first repeated listed field of entry `index`, if any.
  std::optional<std::string> repeated_field(std::size_t index) const {
    // The set sorts by index, then name, and an empty name sorts before the others, so this lands
    // on the entry's lowest name: with both "port" and "ip" repeated, "ip" is returned.
    auto found = repeated_in_entry_.lower_bound({index, std::string()});
    if (found == repeated_in_entry_.end() || found->first != index) return std::nullopt;
    return found->second;
  }
  bool servers_repeated() const { return servers_repeated_; }

 private:
  // One open container. `elements` is kept up only for the `servers` list, and `keys` and
  // `last_key` only for objects.
  struct Frame {
    bool object = false;
    bool entry = false;    // an entry's own container
    bool servers = false;  // the `servers` list of the reply
    std::size_t elements = 0;
    std::string last_key;
    std::set<std::string> keys;
  };
  bool entry_is_root_;
  std::vector<Frame> stack_;
  std::set<std::pair<std::size_t, std::string>> repeated_in_entry_;
  bool servers_repeated_ = false;
};

// Words a value for error messages; lists and maps are named by kind only, without their contents.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", value.get<double>());
    case Json::value_t::string: return fmt::format("string {}", value.dump());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

// An integer within [low, high]; fractions and other kinds are refused.
Expected<std::int64_t> read_integer(const Json& value, std::int64_t low, std::int64_t high, std::string_view expected) {
  // This test comes first because is_number_integer() is also true for unsigned values. Comparing
  // as unsigned keeps numbers above the signed 64-bit range from wrapping. `low` is not compared
  // here, which relies on callers passing 0 or less, as both do.
  if (value.is_number_unsigned()) {
    const std::uint64_t n = value.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(high)) return static_cast<std::int64_t>(n);
    return fail(fmt::format("invalid value: {}, expected {}", describe(value), expected));
  }
  if (value.is_number_integer()) {
    const std::int64_t n = value.get<std::int64_t>();
    if (n >= low && n <= high) return n;
    return fail(fmt::format("invalid value: {}, expected {}", describe(value), expected));
  }
  return fail(fmt::format("invalid type: {}, expected {}", describe(value), expected));
}

Expected<std::uint16_t> read_u16(const Json& value) {
  auto n = read_integer(value, 0, std::numeric_limits<std::uint16_t>::max(), "u16");
  if (!n) return fail(n.error());
  return static_cast<std::uint16_t>(*n);
}

Expected<std::int32_t> read_i32(const Json& value) {
  auto n = read_integer(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), "i32");
  if (!n) return fail(n.error());
  return static_cast<std::int32_t>(*n);
}

Expected<std::string> read_text(const Json& value) {
  if (!value.is_string()) return fail(fmt::format("invalid type: {}, expected a string", describe(value)));
  return value.get<std::string>();
}

// The seven values in field order, from either form; `repeated` is a listed
// field the object form named twice.
Expected<AnnouncementRelayServer> read_server(const Json& value, const std::optional<std::string>& repeated) {
  // Points into `value` instead of copying, so both forms share the checks below.
  std::array<const Json*, kFieldNames.size()> fields{};
  if (value.is_object()) {
    // Checked before the lookup, since the tree would show just the last of the repeated values.
    if (repeated) return fail(fmt::format("duplicate field `{}`", *repeated));
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
      auto found = value.find(std::string(kFieldNames[i]));
      if (found == value.end()) return fail(fmt::format("missing field `{}`", kFieldNames[i]));
      fields[i] = &*found;
    }
  } else if (value.is_array()) {
    if (value.size() != kFieldNames.size()) {
      return fail(fmt::format("invalid length {}, expected struct AnnouncementRelayServer with 7 elements", value.size()));
    }
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) fields[i] = &value[i];
  } else {
    return fail(fmt::format("invalid type: {}, expected struct AnnouncementRelayServer", describe(value)));
  }

  // Errors name the field they come from, so an operator finds the bad value.
  const auto in_field = [](std::size_t i, const std::string& error) {
    // A port of 70000 gives "invalid value: integer `70000`, expected u16 (field `port`)".
    return fail(fmt::format("{} (field `{}`)", error, kFieldNames[i]));
  };
  AnnouncementRelayServer server;
  std::uint16_t* ports[] = {&server.port, &server.external_http_port, &server.external_https_port};
  for (std::size_t i = 0; i < 3; ++i) {
    auto port = read_u16(*fields[i]);
    if (!port) return in_field(i, port.error());
    *ports[i] = *port;
  }
  std::string* texts[] = {&server.ip, &server.domain};
  // `i` stays the index into the field names, so the target is i - 3: field 4 goes to texts[1],
  // the domain. The counts below do the same with 5.
  for (std::size_t i = 3; i < 5; ++i) {
    auto text = read_text(*fields[i]);
    if (!text) return in_field(i, text.error());
    *texts[i - 3] = std::move(text).value();
  }
  std::int32_t* counts[] = {&server.client_count, &server.client_count_max};
  for (std::size_t i = 5; i < 7; ++i) {
    auto count = read_i32(*fields[i]);
    if (!count) return in_field(i, count.error());
    *counts[i - 5] = *count;
  }
  return server;
}

}  // namespace

Expected<AnnouncementRelayData> read_announcement_relay_data(std::string_view body) {
  RepeatedFieldWatch watch(false);
  Json root;
  try {
    // std::ref makes the parser call this very watch; a copy would keep the findings to itself.
    root = Json::parse(body, std::ref(watch));
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
  if (!root.is_object()) return fail(fmt::format("invalid type: {}, expected struct AnnouncementRelayData", describe(root)));
  if (watch.servers_repeated()) return fail("duplicate field `servers`");
  auto servers = root.find("servers");
  if (servers == root.end()) return fail("missing field `servers`");
  if (!servers->is_array()) return fail(fmt::format("invalid type: {}, expected a sequence", describe(*servers)));

  AnnouncementRelayData data;
  data.servers.reserve(servers->size());
  // Errors are pushed as well, so one bad entry does not cost the others and each keeps its place.
  for (std::size_t i = 0; i < servers->size(); ++i) data.servers.push_back(read_server((*servers)[i], watch.repeated_field(i)));
  return data;
}

// Blocks the calling thread until the transfer ends.
Expected<std::string> fetch_relay_list(const std::string& url) {
  CURL* curl = curl_easy_init();
  if (!curl) return fail("Can't fetch the relay list: no HTTP client");
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  // Keeps libcurl from using signals, which are process-wide and unsuited to a program with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The plus turns the lambda into a plain function pointer, as the variadic setopt call needs.
  // The body may come in several chunks, and returning less than the chunk's size would abort the
  // transfer.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
  });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  const CURLcode rc = curl_easy_perform(curl);
  // Released before the result is looked at, so both outcomes free the handle.
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) return fail(fmt::format("Can't fetch the relay list from {}: {}", url, curl_easy_strerror(rc)));
  return body;
}

Expected<AnnouncementRelayServer> read_announcement_relay_server(std::string_view json) {
  RepeatedFieldWatch watch(true);
  Json value;
  try {
    value = Json::parse(json, std::ref(watch));
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
  // The root is the entry, so its repeats are filed under index 0.
  return read_server(value, watch.repeated_field(0));
}

// Keeps the readable relays with room left, in list order; an unreadable entry is logged and
// skipped.
RelayProbeSet start_relay_probes(const AnnouncementRelayData& data) {
  RelayProbeSet set;
  for (const auto& entry : data.servers) {
    if (!entry) {
      VLOG_ERROR(kLogTarget, "Can't parse AnnouncementRelayServer: {}", entry.error());
      continue;
    }
    // 99 of 100 is kept and 100 of 100 is skipped, as is 0 of 0.
    if (entry->client_count >= entry->client_count_max) continue;  // full
    set.relays.push_back(*entry);
  }
  return set;
}

std::optional<RelayProbeResult> choose_relay(std::vector<RelayProbeResult> finished) {
  if (finished.empty()) return std::nullopt;
  // The lowest response time wins, and the stable sort lets the earlier of two equals win: of 40,
  // 25 and 25 the second is chosen.
  std::stable_sort(finished.begin(), finished.end(),
                   [](const RelayProbeResult& a, const RelayProbeResult& b) { return a.response_ms < b.response_ms; });
  return std::move(finished.front());
}

}  // namespace velmoran::modules::network
