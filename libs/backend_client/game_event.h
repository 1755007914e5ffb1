#pragma once
// The timed game events the backend announces (a Halloween weekend, a sale, a
// period of increased experience): the closed list of event kinds, the record
// of one event, and their text forms (display name, JSON, RFC 3339 times).
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend_client/utc_time.h"
#include "utils/expected.h"

namespace velmoran::backend {

// Four kinds carry a multiplier `coef`; the others carry nothing. Settings and
// JSON name a kind by its serialized name (the display name in lower case,
// "increasedexpirience" spelled as the clients spell it).
struct GameEventKind {
  enum class Type : std::uint8_t {
    IncreasedExpirience,
    IncreasedCoins,
    IncreasedDrop,
    Halloween,
    Christmas,
    GoldenCow,
    PotionShop,
    WeaponShop,
    ShieldShop,
    PolarNight,
    TreasureHunt,
    HotAfternoon,
    DarkNight,
    CrateHunt,
    Premium,
    DaemonHunt,
    Sale,
    Easter,
    Casino,
  };
  static constexpr std::size_t kCount = 19;

  Type type = Type::Halloween;
  float coef = 0.0f;  // only for the kinds that carry one; 0 for the others

  // Kinds compare by type, and the kinds with a multiplier also by `coef`.
  friend bool operator==(const GameEventKind& a, const GameEventKind& b) {
    return a.type == b.type && (!has_coef(a.type) || a.coef == b.coef);
  }

  static constexpr bool has_coef(Type type) {
    return type == Type::IncreasedExpirience || type == Type::IncreasedCoins || type == Type::IncreasedDrop ||
           type == Type::Sale;
  }
};

inline constexpr std::array<std::string_view, GameEventKind::kCount> kGameEventKindNames = {
    "increasedexpirience", "increasedcoins", "increaseddrop", "halloween",    "christmas",
    "goldencow",           "potionshop",     "weaponshop",    "shieldshop",   "polarnight",
    "treasurehunt",        "hotafternoon",   "darknight",     "cratehunt",    "premium",
    "daemonhunt",          "sale",           "easter",        "casino",
};

inline constexpr std::array<std::string_view, GameEventKind::kCount> kGameEventKindDisplayNames = {
    "IncreasedExpirience", "IncreasedCoins", "IncreasedDrop", "Halloween",    "Christmas",
    "GoldenCow",           "PotionShop",     "WeaponShop",    "ShieldShop",   "PolarNight",
    "TreasureHunt",        "HotAfternoon",   "DarkNight",     "CrateHunt",    "Premium",
    "DaemonHunt",          "Sale",           "Easter",        "Casino",
};

// The kind type of a serialized name (exact, lower case).
constexpr std::optional<GameEventKind::Type> game_event_kind_type(std::string_view serialized_name) {
  for (std::size_t i = 0; i < kGameEventKindNames.size(); ++i) {
    if (kGameEventKindNames[i] == serialized_name) return static_cast<GameEventKind::Type>(i);
  }
  return std::nullopt;
}

// The display name of a kind ("IncreasedExpirience", "DarkNight", "Sale"),
// never with its factor.
constexpr std::string_view game_event_kind_name(GameEventKind::Type type) {
  return kGameEventKindDisplayNames[static_cast<std::size_t>(type)];
}

// The kind whose display name equals `name` when both are lower-cased
// ("darknight", "DARKNIGHT" and "DarkNight" all name DarkNight).
std::optional<GameEventKind::Type> game_event_kind_by_display_name(std::string_view name);

// A point in time in UTC, to the nanosecond.
using EventTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// One timed event; every text or message made from it is a copy.
struct GameEvent {
  std::string id;  // unique among the events; the key in the event manager
  std::string header{};
  std::string description{};
  EventTime start_time{};
  EventTime finish_time{};
  GameEventKind kind;
};

// The same instant in the account records' form, and back.
UtcTime to_utc_time(EventTime time);
EventTime to_event_time(const UtcTime& time);

// Whole seconds since 1970-01-01T00:00:00Z, the fraction dropped (rounded
// towards the past for instants before 1970).
std::int64_t event_unix_seconds(EventTime time);

// The JSON form of a kind: {"type":"halloween"}, {"type":"sale","coef":0.5};
// the factor in its shortest exact form, null when it is not finite.
std::string game_event_kind_json(const GameEventKind& kind);

// RFC 3339 in UTC: "2024-12-24T18:00:00Z", with a fraction of 3, 6 or 9 digits
// (the fewest that hold it exactly) only when there is one:
// "2024-12-24T18:00:00.500Z".
std::string event_time_text(EventTime time);

// The compact JSON form of an event: members "id", "header", "description",
// "start_time", "finish_time", "kind" in that order.
std::string game_event_json(const GameEvent& event);

// Reads a kind from JSON text: {"type": <serialized name>} plus "coef" (a
// number) for the four kinds with a multiplier; members a kind does not have
// are ignored. The kind's number 0-18 may stand for its name ({"type": 16,
// "coef": 0.5}); a bare number chooses a kind without a multiplier.
Expected<GameEventKind> read_game_event_kind_json(std::string_view text);

// Reads one event record from JSON text in the form game_event_json writes
// (times in RFC 3339 with any offset).
Expected<GameEvent> read_game_event_json(std::string_view text);

}  // namespace velmoran::backend
