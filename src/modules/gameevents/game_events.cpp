/*
 * Keeps the per-kind counters of `ActiveEvents` in step with its map and answers the activity
 * questions from them. Insertions are counted in `emplace`, replacements in `insert_or_assign` and
 * removals in the iterator `erase`; the other overloads pass through these.
 */
#include "modules/gameevents/components.h"

#include <stdexcept>

namespace velmoran::modules::gameevents {

const GameEvent& ActiveEvents::at(std::string_view id) const {
  const auto found = events_.find(id);
  if (found == events_.end()) throw std::out_of_range("no active game event with that id");
  return found->second;
}

std::pair<ActiveEvents::const_iterator, bool> ActiveEvents::emplace(std::string id, GameEvent event) {
  auto [at, inserted] = events_.try_emplace(std::move(id), std::move(event));
  // Counts from the stored record, since `event` may have been moved from.
  if (inserted) count_in(at->second);
  return {at, inserted};
}

void ActiveEvents::insert_or_assign(std::string id, GameEvent event) {
  auto found = events_.find(id);
  if (found == events_.end()) {
    emplace(std::move(id), std::move(event));
    return;
  }
  // The old kind must be counted out before the assignment overwrites it.
  count_out(found->second);
  found->second = std::move(event);
  count_in(found->second);
}

std::size_t ActiveEvents::erase(std::string_view id) {
  const auto found = events_.find(id);
  if (found == events_.end()) return 0;
  erase(found);
  return 1;
}

ActiveEvents::const_iterator ActiveEvents::erase(const_iterator at) {
  // Must come first: erasing destroys the record that holds the kind.
  count_out(at->second);
  return events_.erase(at);
}

void ActiveEvents::clear() {
  events_.clear();
  kinds_ = {};
}

bool is_game_event_active(const EventManager& manager, std::string_view name) {
  // Systems ask this every tick, mostly while no event runs: the name's
  // case-insensitive lookup in the kinds' table is left for when one does.
  if (manager.active.empty()) return false;
  const auto type = backend::game_event_kind_by_display_name(name);
  // A name that matches no kind gives false.
  return type && manager.active.kind_count(*type) > 0;
}

float active_event_coef(const EventManager& manager, GameEventKind::Type type, float fallback) {
  if (manager.active.kind_count(type) == 0) return fallback;
  float coef = fallback;
  for (const auto& [id, event] : manager.active) {
    // Factors are not combined: 1.5 followed by 2 gives 2.
    if (event.kind.type == type) coef = event.kind.coef;
  }
  return coef;
}

}  // namespace velmoran::modules::gameevents
