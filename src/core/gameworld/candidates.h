#pragma once
// Thinning and picking steps over the candidate lists that systems gather
// (area queries, contacts, hit lists, damage events, team members). Each keeps
// the caller's order; the in-place ones evaluate their test exactly once per
// entry, first to last, and keep the passing entries at the front.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/storage.h"

namespace velmoran::core::gameworld {

template <class T, class Pred>
void retain_in_place(std::vector<T>& list, Pred&& keep) {
  auto out = list.begin();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (keep(*it)) {
      if (out != it) *out = std::move(*it);
      ++out;
    }
  }
  list.erase(out, list.end());
}

// Distances between positions in world units, in 32-bit floats; an entry
// passes only strictly inside the radius. PositionOf: (entity) ->
// std::optional<Point>, the entity's position when it is alive and has one;
// Point: any record with float x and y.
template <class Point>
bool strictly_within(const Point& a, const Point& b, float radius) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy) < radius;
}

template <class Point, class PositionOf>
void retain_within(std::vector<ecs::Entity>& list, const Point& center, float radius, PositionOf&& position_of) {
  retain_in_place(list, [&](ecs::Entity e) {
    const auto p = position_of(e);
    return p.has_value() && strictly_within(*p, center, radius);
  });
}

// Riders of platforms and portals: closer than 2 to the point.
template <class Point, class PositionOf>
void collect_platform_riders(std::vector<ecs::Entity>& list, const Point& at, PositionOf&& position_of) {
  retain_within(list, at, 2.0f, position_of);
}
// Collision damage targets: closer than 10 to the point.
template <class Point, class PositionOf>
void retain_collision_damage_targets(std::vector<ecs::Entity>& list, const Point& at, PositionOf&& position_of) {
  retain_within(list, at, 10.0f, position_of);
}
// Entities touching fire or a boost pad: closer than 3 to the point.
template <class Point, class PositionOf>
void retain_contact_entities(std::vector<ecs::Entity>& list, const Point& at, PositionOf&& position_of) {
  retain_within(list, at, 3.0f, position_of);
}
// Entities near an automatic door: closer than 6 to it; an entity without a
// position counts as standing at (0, 0).
template <class Point, class PositionOf>
void collect_automatic_door_targets(std::vector<ecs::Entity>& list, const Point& door, PositionOf&& position_of) {
  retain_in_place(list, [&](ecs::Entity e) { return strictly_within(position_of(e).value_or(Point{}), door, 6.0f); });
}

// Removes every occurrence of `entity`.
inline void retain_automatic_door_targets(std::vector<ecs::Entity>& list, ecs::Entity entity) {
  retain_in_place(list, [entity](ecs::Entity e) { return e != entity; });
}

// Keeps the entities that are alive and have the storage's component.
template <ecs::Component T>
void filter_touching_entities(std::vector<ecs::Entity>& list, const ecs::Storage<T>& storage) {
  retain_in_place(list, [&storage](ecs::Entity e) { return storage.contains(e); });
}

// Keeps the damage events whose source is not `entity` (any event type with a `source`).
template <class Event>
void retain_sacrifice_damage_events(std::vector<Event>& events, ecs::Entity entity) {
  retain_in_place(events, [entity](const Event& ev) { return ev.source != entity; });
}

// One entity shown on the minimap, as the minimap system computes it.
struct MinimapEntry {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t icon = 0;
  std::uint8_t relation = 0;  // relation flags towards the viewing player
  std::uint8_t flag = 0;      // 0 or 1
};

// The `positions` bytes of the minimap message, written over `bytes` (a byte
// string or vector, whose storage is reused): 8 bytes per entry, x and y
// big-endian, the icon little-endian, then the relation flags and the flag.
template <class Bytes>
void count_cells_in_range(std::span<const MinimapEntry> entries, Bytes& bytes) {
  using Byte = typename Bytes::value_type;
  bytes.clear();
  bytes.reserve(entries.size() * 8);
  for (const MinimapEntry& e : entries) {
    bytes.push_back(static_cast<Byte>(e.x >> 8));
    bytes.push_back(static_cast<Byte>(e.x & 0xFF));
    bytes.push_back(static_cast<Byte>(e.y >> 8));
    bytes.push_back(static_cast<Byte>(e.y & 0xFF));
    bytes.push_back(static_cast<Byte>(e.icon & 0xFF));
    bytes.push_back(static_cast<Byte>(e.icon >> 8));
    bytes.push_back(static_cast<Byte>(e.relation));
    bytes.push_back(static_cast<Byte>(e.flag));
  }
}

// The same bytes as a new string.
inline std::string count_cells_in_range(std::span<const MinimapEntry> entries) {
  std::string bytes;
  count_cells_in_range(entries, bytes);
  return bytes;
}

// Visible to a searching creature: no visibility value, or one above 0.5.
inline bool visible_to_search(std::optional<float> visibility) { return !visibility || *visibility > 0.5f; }

// The target candidate test of a searching creature (its kept hostiles are
// thinned with it). Keeps, in order, the entries for which all hold, tested
// in this order: not the searcher (when one is given); not culled; a position
// (alive, with a transform) strictly closer to `center` than `radius`; none of
// the searcher's excluded tags; a kind, when it has one, that the searcher
// does not exclude; visible (visible_to_search). View:
//   bool culled(Entity), std::optional<Point> position_of(Entity),
//   bool has_excluded_tag(Entity), bool has_excluded_kind(Entity),
//   std::optional<float> visibility_of(Entity)
template <class Point, class View>
void collect_target_candidates(std::vector<ecs::Entity>& list, std::optional<ecs::Entity> searcher,
                               const Point& center, float radius, const View& view) {
  retain_in_place(list, [&](ecs::Entity e) {
    if (searcher && e == *searcher) return false;
    if (view.culled(e)) return false;
    const auto p = view.position_of(e);
    if (!p || !strictly_within(*p, center, radius)) return false;
    if (view.has_excluded_tag(e) || view.has_excluded_kind(e)) return false;
    return visible_to_search(view.visibility_of(e));
  });
}

// The best target of (distance, entity) candidates: the priority of the first
// (tag, priority) pair whose tag the candidate carries, 0 when none does; a
// candidate replaces the best when its priority is higher, or equal with a
// strictly smaller distance, so on a full tie the earlier one stays.
// HasTag: (entity, tag) -> bool.
template <class Priority, class HasTag>
std::optional<std::pair<float, ecs::Entity>> target_search_filter(
    std::span<const std::pair<float, ecs::Entity>> candidates,
    std::span<const std::pair<std::uint8_t, Priority>> priorities, HasTag&& has_tag,
    std::optional<std::pair<float, ecs::Entity>> best = std::nullopt) {
  const auto priority_of = [&](ecs::Entity e) -> Priority {
    for (const auto& [tag, priority] : priorities)
      if (has_tag(e, tag)) return priority;
    return Priority{0};
  };
  std::optional<Priority> best_priority;
  if (best) best_priority = priority_of(best->second);
  for (const auto& candidate : candidates) {
    const Priority p = priority_of(candidate.second);
    if (!best || p > *best_priority || (p == *best_priority && candidate.first < best->first)) {
      best = candidate;
      best_priority = p;
    }
  }
  return best;
}

}  // namespace velmoran::core::gameworld
