#pragma once
// The closed list of timed game event kinds. Four kinds carry a multiplier
// `coef`; the others carry nothing. Settings and JSON name a kind by its
// serialized name (the display name in lower case, "increasedexpirience"
// spelled as the clients spell it).
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmoran::modules::gamemode {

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

inline constexpr std::array<std::string_view, 19> kGameEventKindNames = {
    "increasedexpirience", "increasedcoins", "increaseddrop", "halloween",    "christmas",
    "goldencow",           "potionshop",     "weaponshop",    "shieldshop",   "polarnight",
    "treasurehunt",        "hotafternoon",   "darknight",     "cratehunt",    "premium",
    "daemonhunt",          "sale",           "easter",        "casino",
};

// The kind type of a serialized name (exact, lower case).
constexpr std::optional<GameEventKind::Type> game_event_kind_type(std::string_view serialized_name) {
  for (std::size_t i = 0; i < kGameEventKindNames.size(); ++i) {
    if (kGameEventKindNames[i] == serialized_name) return static_cast<GameEventKind::Type>(i);
  }
  return std::nullopt;
}

}  // namespace velmoran::modules::gamemode
