#pragma once
// The one relation test between two entities that damage, targeting,
// building, interaction and replication ask: is the second one the first one
// itself, its parent or child, a sibling, a teammate, or a parent's teammate?
// The answer is a set of flags. The test only reads.
//
// The algorithms are written against a small view of the world so that the
// rules can be checked on a table of cases; the world-backed view lives in
// "core/gameworld/relation_data.h".
//
//   RelationView:
//     std::optional<E> parent_of(E e)        the parent named by e's ChildComponent,
//                                            when e is alive and has one
//     std::optional<std::uint64_t> id_of(E e) e's id in the entity table, alive or not
//     bool are_teammates(u64 a, u64 b)       same team (equal ids count as teammates)
//     std::optional<u64> team_leader_of(u64) the first member of that id's team
//   TransportView:
//     const std::vector<E>* seats_of(E e)    the seats of e, when e is an alive vehicle
//     std::optional<E> occupant_of(E seat)   the occupant of an alive seat, if any
#include <cstdint>
#include <optional>

namespace velmoran::core::gameworld {

namespace relation {
inline constexpr std::uint8_t first_is_parent = 1;
inline constexpr std::uint8_t second_is_parent = 2;
inline constexpr std::uint8_t same_parent = 4;
inline constexpr std::uint8_t teammates = 8;
inline constexpr std::uint8_t same_entity = 16;
inline constexpr std::uint8_t parent_teammates = 32;
inline constexpr std::uint8_t second_leads_team = 64;
}  // namespace relation

template <class View, class E>
std::uint8_t entity_relation(const View& view, E first, E second) {
  if (first == second) return relation::same_entity;

  const std::optional<E> parent_first = view.parent_of(first);
  const std::optional<E> parent_second = view.parent_of(second);

  // A direct parent link ends the test: no team flag is added to it.
  if (parent_first && !parent_second) {
    if (*parent_first == second) return relation::second_is_parent;
  } else if (parent_second) {
    std::uint8_t v = 0;
    if (*parent_second == first) v |= relation::first_is_parent;
    if (parent_first && *parent_first == second) v |= relation::second_is_parent;
    if (parent_first && *parent_first == *parent_second) return v | relation::same_parent;
    if (v != 0) return v;
  }

  std::uint8_t flags = 0;
  const auto teammates = [&view](std::optional<E> a, std::optional<E> b) {
    if (!a || !b) return false;
    const auto id_a = view.id_of(*a);
    const auto id_b = view.id_of(*b);
    return id_a && id_b && view.are_teammates(*id_a, *id_b);
  };

  const auto id_first = view.id_of(first);
  const auto id_second = view.id_of(second);
  if (id_first && id_second && view.are_teammates(*id_first, *id_second)) {
    flags |= relation::teammates;
    if (view.team_leader_of(*id_second) == id_second) flags |= relation::second_leads_team;
  }
  if (parent_first && parent_second && teammates(parent_first, parent_second)) flags |= relation::parent_teammates;
  if (parent_second && teammates(first, parent_second)) flags |= relation::parent_teammates;
  if (parent_first && teammates(parent_first, second)) flags |= relation::parent_teammates;
  return flags;
}

// Mode 0: always true; mode 1: only when the first entity is the second one's
// parent; any other mode: when the two are related at all.
template <class View, class E>
bool entity_relation_with_mode(const View& view, E first, E second, std::uint8_t mode) {
  if (mode == 0) return true;
  if (mode == 1) {
    const auto parent = view.parent_of(second);
    return parent && *parent == first;
  }
  return entity_relation(view, first, second) != 0;
}

// The occupant of the first seat of `vehicle` that has one, visiting seats in order.
template <class TransportView, class E>
std::optional<E> first_vehicle_occupant(const TransportView& transport, E vehicle) {
  const auto* seats = transport.seats_of(vehicle);
  if (!seats) return std::nullopt;
  for (const E& seat : *seats) {
    if (auto occupant = transport.occupant_of(seat)) return occupant;
  }
  return std::nullopt;
}

struct RelationOutcome {
  // 1: a vehicle's occupant stood in for the second entity; 0: the second
  // entity is a vehicle without an occupant; 2: the second entity is no vehicle.
  std::uint8_t outcome = 2;
  std::uint8_t flags = 0;
};

template <class View, class TransportView, class E>
RelationOutcome entity_relation_opt(const View& view, const TransportView& transport, E first, E second) {
  RelationOutcome result;
  if (transport.seats_of(second) != nullptr) {
    if (auto occupant = first_vehicle_occupant(transport, second)) {
      result.outcome = 1;
      second = *occupant;
    } else {
      result.outcome = 0;
    }
  }
  result.flags = entity_relation(view, first, second);
  return result;
}

template <class View, class TransportView, class E>
std::optional<std::uint8_t> entity_relation_via_children(const View& view, const TransportView& transport, E first,
                                                          E second) {
  auto occupant = first_vehicle_occupant(transport, second);
  if (!occupant) return std::nullopt;
  return entity_relation(view, first, *occupant);
}

}  // namespace velmoran::core::gameworld
