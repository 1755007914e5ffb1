/*
 * Writes an announcement record by hand as one compact JSON string and computes the signature that
 * goes with it. Every object member passes through member, which places the commas, so the order
 * of calls in write_body and append_player is the order of the output. Both public bodies share
 * write_body and differ only in the secret they pass. The signature is built from a few fields and
 * the key, not from the JSON text.
 */
#include "modules/announcement/announcement_data.h"

#include <openssl/evp.h>

#include <string_view>

#include "utils/json_text.h"

namespace velmoran::modules::announcement {
namespace {

// Decides on the comma from the last character written: right after an opening brace there is
// none, after a finished value there is one. The string must not be empty, since back() needs a
// character.
void member(std::string& out, std::string_view key) {
  if (out.back() != '{') out.push_back(',');
  out.push_back('"');
  out += key;  // member names are plain identifiers
  out += "\":";
}

// The value can be any text, so unlike the key it goes through append_string.
void string_member(std::string& out, std::string_view key, std::string_view value) {
  member(out, key);
  json_text::append_string(out, value);
}

// A template, so that 64-bit fields such as internal_id and frame_drop are printed without
// narrowing.
template <class Integer>
void integer_member(std::string& out, std::string_view key, Integer value) {
  member(out, key);
  out += std::to_string(value);
}

void bool_member(std::string& out, std::string_view key, bool value) {
  member(out, key);
  out += value ? "true" : "false";
}

// The brace written here is what keeps member from putting a comma before "x", however much text
// precedes it.
void append_player(std::string& out, const AnnouncementPlayer& player) {
  out.push_back('{');
  integer_member(out, "x", player.x);
  integer_member(out, "y", player.y);
  string_member(out, "name", player.name);
  string_member(out, "id", player.id);
  integer_member(out, "score", player.score);
  integer_member(out, "level", player.level);
  string_member(out, "team", player.team);
  integer_member(out, "internal_id", player.internal_id);
  out.push_back('}');
}

// The secret comes in as a parameter and data.secret is not read here; that is how the mirror gets
// the same body without it.
std::string write_body(const AnnouncementData& data, std::string_view secret) {
  std::string out = "{";
  integer_member(out, "ssl_port", data.ssl_port);
  integer_member(out, "ssl_ping_port", data.ssl_ping_port);
  string_member(out, "ssl_host", data.ssl_host);
  integer_member(out, "port", data.port);
  integer_member(out, "ping_port", data.ping_port);
  member(out, "peer_key");
  // An absent key is written as null, so the member is present in every body.
  out += data.peer_key ? std::to_string(*data.peer_key) : "null";
  integer_member(out, "client_count", data.client_count);
  integer_member(out, "connections_limit", data.connections_limit);
  string_member(out, "map", data.map);
  string_member(out, "map_hash", data.map_hash);
  string_member(out, "game_mode", data.game_mode);
  string_member(out, "ip", data.ip);
  string_member(out, "top_player_name", data.top_player_name);
  integer_member(out, "top_player_score", data.top_player_score);
  integer_member(out, "top_player_level", data.top_player_level);
  integer_member(out, "load_avg", data.load_avg);
  integer_member(out, "load_max", data.load_max);
  member(out, "backend");
  // An absent backend gives null, while a present but empty one gives an empty string.
  if (data.backend) {
    json_text::append_string(out, *data.backend);
  } else {
    out += "null";
  }
  string_member(out, "region", data.region);
  string_member(out, "label", data.label);
  string_member(out, "version", data.version);
  bool_member(out, "custom_mode", data.custom_mode);
  bool_member(out, "private", data.is_private);
  integer_member(out, "frame_drop", data.frame_drop);
  string_member(out, "secret", secret);
  member(out, "server_time");
  // Not std::to_string, which would cut the time to six decimals.
  json_text::append_number(out, data.server_time);
  member(out, "players");
  out.push_back('[');
  for (std::size_t i = 0; i < data.players.size(); ++i) {
    // Array elements have no key, so the comma goes by index; member's test knows only the opening
    // brace.
    if (i > 0) out.push_back(',');
    append_player(out, data.players[i]);
  }
  out.push_back(']');
  member(out, "events");
  out.push_back('[');
  for (std::size_t i = 0; i < data.events.size(); ++i) {
    if (i > 0) out.push_back(',');
    // Inserted unescaped, so it has to be a complete JSON value already.
    out += gameevents::game_event_json(data.events[i]);
  }
  out.push_back(']');
  bool_member(out, "new_io", data.new_io);
  bool_member(out, "pubsub_connected", data.pubsub_connected);
  out.push_back('}');
  return out;
}

}  // namespace

std::string announcement_body(const AnnouncementData& data) { return write_body(data, data.secret); }

std::string announcement_mirror_body(const AnnouncementData& data) { return write_body(data, {}); }

std::string announcement_signature(const AnnouncementData& data, const AnnouncementSignatureKey& key) {
  // The order of these parts is part of the signature: region "eu" and 12 clients contribute
  // "eu12", and any reordering changes the digest.
  std::string text;
  text += data.ssl_host;
  text += data.ip;
  text += data.label;
  text += data.region;
  text += std::to_string(data.client_count);
  text += key.separator;
  text += key.salt;

  // Sized for the largest digest; length tells how much is used, for MD5 16 bytes and so 32
  // characters.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xA7 becomes "a7".
    hex.push_back(kHexDigits[digest[i] >> 4]);
    hex.push_back(kHexDigits[digest[i] & 0x0F]);
  }
  return hex;
}

}  // namespace velmoran::modules::announcement
