#pragma once
// The timed game events the backend announces (a Halloween weekend, a sale, a
// period of increased experience) and the world resource that keeps them.
//
// The system that fills `EventManager` from the backend is not built yet: the
// world holds an empty manager, so no event is ever active and every reader
// sees the server without events.
#include <chrono>
#include <string>
#include <string_view>
#include <unordered_map>

#include "modules/gamemode/game_event_kind.h"

namespace velmoran::modules::gameevents {

using gamemode::GameEventKind;

// A point in time in UTC, to the nanosecond.
using EventTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// One timed event, owned by the event manager; every text or message made from
// it is a copy.
struct GameEvent {
  std::string id;  // unique among the events; the key in the manager's maps
  std::string header;
  std::string description;
  EventTime start_time{};
  EventTime finish_time{};
  GameEventKind kind;
};

// World resource. An id is in at most one of the two maps; their visiting
// order is unspecified.
struct EventManager {
  // The events in force now; only these count as active.
  std::unordered_map<std::string, GameEvent> active;
  // Events listed by the backend that have not started yet.
  std::unordered_map<std::string, GameEvent> pending;
};

// The display name of a kind ("IncreasedExpirience", "DarkNight", "Sale").
std::string_view game_event_kind_name(GameEventKind::Type type);

// True when an event in `active` has a kind whose display name equals `name`,
// both lower-cased ("darknight", "DARKNIGHT" and "DarkNight" all match a
// DarkNight event). Times are not looked at.
bool is_game_event_active(const EventManager& manager, std::string_view name);

// The factor of the active events of `type`: the `coef` of the last one met
// while walking `active`, or `fallback` when none is active.
float active_event_coef(const EventManager& manager, GameEventKind::Type type, float fallback);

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

}  // namespace velmoran::modules::gameevents
