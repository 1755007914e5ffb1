#include <array>
#include <cstdint>
#include <cstdio>

#include "modules/gameevents/components.h"
#include "utils/json_text.h"
#include "utils/text.h"

namespace velmoran::modules::gameevents {
namespace {

constexpr std::array<std::string_view, 19> kDisplayNames = {
    "IncreasedExpirience", "IncreasedCoins", "IncreasedDrop", "Halloween",    "Christmas",
    "GoldenCow",           "PotionShop",     "WeaponShop",    "ShieldShop",   "PolarNight",
    "TreasureHunt",        "HotAfternoon",   "DarkNight",     "CrateHunt",    "Premium",
    "DaemonHunt",          "Sale",           "Easter",        "Casino",
};

}  // namespace

std::string_view game_event_kind_name(GameEventKind::Type type) {
  return kDisplayNames[static_cast<std::size_t>(type)];
}

bool is_game_event_active(const EventManager& manager, std::string_view name) {
  const std::string wanted = to_lower_unicode(name);
  for (const auto& [id, event] : manager.active) {
    // The lower-cased display name is the serialized name.
    if (gamemode::kGameEventKindNames[static_cast<std::size_t>(event.kind.type)] == wanted) return true;
  }
  return false;
}

float active_event_coef(const EventManager& manager, GameEventKind::Type type, float fallback) {
  float coef = fallback;
  for (const auto& [id, event] : manager.active) {
    if (event.kind.type == type) coef = event.kind.coef;
  }
  return coef;
}

std::string game_event_kind_json(const GameEventKind& kind) {
  std::string out = "{\"type\":";
  json_text::append_string(out, gamemode::kGameEventKindNames[static_cast<std::size_t>(kind.type)]);
  if (GameEventKind::has_coef(kind.type)) {
    out += ",\"coef\":";
    json_text::append_number(out, kind.coef);
  }
  out.push_back('}');
  return out;
}

std::string event_time_text(EventTime time) {
  using namespace std::chrono;
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss<nanoseconds> clock{time - day};
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  std::string out = buffer;
  const auto fraction = static_cast<std::uint32_t>(clock.subseconds().count());
  if (fraction != 0) {
    if (fraction % 1'000'000 == 0) {
      std::snprintf(buffer, sizeof buffer, ".%03u", fraction / 1'000'000);
    } else if (fraction % 1'000 == 0) {
      std::snprintf(buffer, sizeof buffer, ".%06u", fraction / 1'000);
    } else {
      std::snprintf(buffer, sizeof buffer, ".%09u", fraction);
    }
    out += buffer;
  }
  out.push_back('Z');
  return out;
}

std::string game_event_json(const GameEvent& event) {
  std::string out = "{\"id\":";
  json_text::append_string(out, event.id);
  out += ",\"header\":";
  json_text::append_string(out, event.header);
  out += ",\"description\":";
  json_text::append_string(out, event.description);
  out += ",\"start_time\":\"";
  out += event_time_text(event.start_time);
  out += "\",\"finish_time\":\"";
  out += event_time_text(event.finish_time);
  out += "\",\"kind\":";
  out += game_event_kind_json(event.kind);
  out.push_back('}');
  return out;
}

}  // namespace velmoran::modules::gameevents
