#pragma once
// The world resource that keeps the timed game events, and the tests the
// other systems ask of it. The game event system (`game_events`) alone writes
// it; every other system only reads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "backend_client/game_event.h"
#include "modules/gamemode/game_event_kind.h"

namespace velmoran::modules::gameevents {

using backend::event_time_text;
using backend::EventTime;
using backend::game_event_json;
using backend::game_event_kind_json;
using backend::game_event_kind_name;
using backend::GameEvent;
using gamemode::GameEventKind;

// The events in force, by id, walked in id order. It counts its events per
// kind as they come and go, so asking whether a kind is active is a lookup.
// Records are replaced whole (assignment, insert_or_assign), never changed in
// place, so the counts always match the records.
class ActiveEvents {
 public:
  using Map = std::map<std::string, GameEvent, std::less<>>;
  using const_iterator = Map::const_iterator;
  using value_type = Map::value_type;

  // `active[id] = event` inserts or replaces.
  class Slot {
   public:
    Slot& operator=(GameEvent event) {
      owner_->insert_or_assign(std::move(id_), std::move(event));
      return *this;
    }

   private:
    friend class ActiveEvents;
    Slot(ActiveEvents* owner, std::string id) : owner_(owner), id_(std::move(id)) {}
    ActiveEvents* owner_;
    std::string id_;
  };

  const_iterator begin() const { return events_.begin(); }
  const_iterator end() const { return events_.end(); }
  std::size_t size() const { return events_.size(); }
  bool empty() const { return events_.empty(); }
  const_iterator find(std::string_view id) const { return events_.find(id); }
  bool contains(std::string_view id) const { return events_.find(id) != events_.end(); }
  std::size_t count(std::string_view id) const { return contains(id) ? 1 : 0; }
  // Throws std::out_of_range for an id not held.
  const GameEvent& at(std::string_view id) const;

  // Inserts when the id is new; an id already held keeps its record.
  std::pair<const_iterator, bool> emplace(std::string id, GameEvent event);
  std::pair<const_iterator, bool> insert(value_type entry) { return emplace(entry.first, std::move(entry.second)); }
  void insert_or_assign(std::string id, GameEvent event);
  Slot operator[](std::string id) { return Slot(this, std::move(id)); }
  std::size_t erase(std::string_view id);
  const_iterator erase(const_iterator at);
  void clear();

  // How many held events are of `type`.
  std::uint32_t kind_count(GameEventKind::Type type) const { return kinds_[static_cast<std::size_t>(type)]; }

 private:
  void count_in(const GameEvent& event) { ++kinds_[static_cast<std::size_t>(event.kind.type)]; }
  void count_out(const GameEvent& event) { --kinds_[static_cast<std::size_t>(event.kind.type)]; }

  Map events_;
  std::array<std::uint32_t, GameEventKind::kCount> kinds_{};
};

// World resource. An id is in at most one of the two maps.
struct EventManager {
  // The events in force now; only these count as active.
  ActiveEvents active;
  // Events listed by the backend that have not started yet, by id.
  std::map<std::string, GameEvent, std::less<>> pending;
};

// True when an event in `active` has a kind whose display name equals `name`,
// both lower-cased ("darknight", "DARKNIGHT" and "DarkNight" all match a
// DarkNight event). Times are not looked at.
bool is_game_event_active(const EventManager& manager, std::string_view name);
inline bool is_game_event_active(const EventManager& manager, GameEventKind::Type type) {
  return manager.active.kind_count(type) > 0;
}

// The factor of the active events of `type`: the `coef` of the last one met
// while walking `active` (in id order), or `fallback` when none is active.
float active_event_coef(const EventManager& manager, GameEventKind::Type type, float fallback);

}  // namespace velmoran::modules::gameevents
