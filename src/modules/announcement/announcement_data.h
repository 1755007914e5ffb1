#pragma once
// The announcement record: the server's state as the server list sees it,
// built on the game loop by `AnnouncementSystem` and written as JSON, signed
// and posted on the announcement thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modules/gameevents/components.h"

namespace velmoran::modules::announcement {

// One listed player; fields in JSON member order.
struct AnnouncementPlayer {
  std::int32_t x = 0;  // position coarsened to a multiple of 50
  std::int32_t y = 0;
  std::string name;
  std::string id;  // account user id; empty without an authentication record
  std::int32_t score = 0;
  std::int32_t level = 0;
  std::string team;  // team name; empty when in no team
  std::uint64_t internal_id = 0;
};

// A copy of one event in force; written in the event's own JSON form.
using AnnouncementEvent = gameevents::GameEvent;

// Fields in JSON member order.
struct AnnouncementData {
  std::uint16_t ssl_port = 0;
  std::uint16_t ssl_ping_port = 0;
  std::string ssl_host;
  std::uint16_t port = 0;
  std::uint16_t ping_port = 0;
  std::optional<std::uint32_t> peer_key;
  std::int32_t client_count = 0;
  std::uint32_t connections_limit = 0;
  std::string map;
  std::string map_hash;
  std::string game_mode;
  std::string ip;
  std::string top_player_name;
  std::int32_t top_player_score = 0;
  std::int32_t top_player_level = 0;
  std::int32_t load_avg = 0;
  std::int32_t load_max = 0;
  std::optional<std::string> backend;
  std::string region;
  std::string label;
  std::string version;
  bool custom_mode = false;
  bool is_private = true;  // JSON member "private"
  std::uint64_t frame_drop = 0;
  std::string secret;
  double server_time = 0.0;
  std::vector<AnnouncementPlayer> players;
  std::vector<AnnouncementEvent> events;
  bool new_io = true;
  bool pubsub_connected = false;
};

// The two constants of the signature, shared with the server list and read
// from the settings once at start-up.
struct AnnouncementSignatureKey {
  std::string separator;  // one character
  std::string salt;       // two characters
};

// The compact JSON object of the record, members in the record's order.
std::string announcement_body(const AnnouncementData& data);

// The same object with an empty "secret": the body for the mirror, which is
// not the server list and must not learn the secret.
std::string announcement_mirror_body(const AnnouncementData& data);

// Lower-case hexadecimal MD5 over ssl_host, ip, label, region, client_count in
// decimal, the key's separator and salt, joined without anything between.
std::string announcement_signature(const AnnouncementData& data, const AnnouncementSignatureKey& key);

}  // namespace velmoran::modules::announcement
