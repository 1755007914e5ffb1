#include "core/gameworld/entity_relation.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace velmoran::core::gameworld {
namespace entity_relation_cases {

using E = int;  // an entity handle stand-in: equal only when the same entity

// A small world: who is alive, parent links, ids and teams, vehicles and seats.
struct FakeWorld {
  std::set<E> dead;
  std::map<E, E> parent;
  std::map<E, std::uint64_t> ids;
  std::vector<std::vector<std::uint64_t>> teams;  // member lists, leader first
  std::map<E, std::vector<E>> seats;
  std::map<E, E> occupant;

  bool alive(E e) const { return !dead.contains(e); }
  std::optional<E> parent_of(E e) const {
    auto it = parent.find(e);
    if (!alive(e) || it == parent.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::uint64_t> id_of(E e) const {
    auto it = ids.find(e);
    return it == ids.end() ? std::nullopt : std::optional(it->second);
  }
  const std::vector<std::uint64_t>* team_of(std::uint64_t id) const {
    for (const auto& t : teams)
      for (auto m : t)
        if (m == id) return &t;
    return nullptr;
  }
  bool are_teammates(std::uint64_t a, std::uint64_t b) const {
    return a == b || (team_of(a) && team_of(a) == team_of(b));
  }
  std::optional<std::uint64_t> team_leader_of(std::uint64_t id) const {
    auto* t = team_of(id);
    if (!t || t->empty()) return std::nullopt;
    return t->front();
  }
  const std::vector<E>* seats_of(E e) const {
    auto it = seats.find(e);
    return alive(e) && it != seats.end() ? &it->second : nullptr;
  }
  std::optional<E> occupant_of(E seat) const {
    auto it = occupant.find(seat);
    if (!alive(seat) || it == occupant.end()) return std::nullopt;
    return it->second;
  }
};

// Entities: players 1 (id 101, leads the team), 2 (id 102, same team), 3 (id 103, alone);
// 10 and 11 children of 1; 20 a building of 2; 30 a child of 10 (grand-child of 1).
FakeWorld standard_world() {
  FakeWorld w;
  w.ids = {{1, 101}, {2, 102}, {3, 103}, {10, 110}, {11, 111}, {20, 120}};
  w.teams = {{101, 102}};
  w.parent = {{10, 1}, {11, 1}, {20, 2}, {30, 10}};
  return w;
}

TEST(EntityRelation, FlagsOfPairs) {
  struct Case { const char* name; E first, second; std::uint8_t expected; };
  const Case cases[] = {
      {"itself", 1, 1, 16},
      {"child itself", 10, 10, 16},
      {"parent first", 1, 10, 1},
      {"child first", 10, 1, 2},
      {"siblings", 10, 11, 4},
      {"teammates, second does not lead", 1, 2, 8},
      {"teammates, second leads", 2, 1, 8 | 64},
      {"player and teammate's building", 1, 20, 32},
      {"building and owner's teammate", 20, 1, 32},
      {"teammate's building and own child", 20, 10, 32},
      {"unrelated players", 1, 3, 0},
      {"no ids, no parents", 50, 51, 0},
      {"grand-child is no direct link", 1, 30, 0},
      {"player and child of someone else", 3, 10, 0},
  };
  const FakeWorld w = standard_world();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entity_relation(w, c.first, c.second), c.expected);
  }
}

TEST(EntityRelation, ParentLinkEndsTheTestEvenForTeammates) {
  FakeWorld w = standard_world();
  w.teams = {{101, 110, 111}};  // parent and both children in one team
  EXPECT_EQ(entity_relation(w, 1, 10), 1);
  EXPECT_EQ(entity_relation(w, 10, 11), 4);
}

TEST(EntityRelation, DeadChildHasNoParentButKeepsItsIdForTeams) {
  FakeWorld w = standard_world();
  w.dead = {10};
  w.teams = {{101, 110}};
  EXPECT_EQ(entity_relation(w, 1, 10), 8);  // id still in the table, now teammates only
}

TEST(EntityRelation, SelfParentStillSameEntityOnly) {
  FakeWorld w = standard_world();
  w.parent[1] = 1;
  EXPECT_EQ(entity_relation(w, 1, 1), 16);
}

TEST(EntityRelation, Modes) {
  const FakeWorld w = standard_world();
  struct Case { E first, second; std::uint8_t mode; bool expected; };
  const Case cases[] = {
      {1, 3, 0, true},  {1, 10, 1, true}, {10, 1, 1, false}, {10, 11, 1, false},
      {1, 2, 1, false}, {1, 2, 2, true},  {1, 3, 2, false},  {10, 11, 255, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entity_relation_with_mode(w, c.first, c.second, c.mode), c.expected)
        << c.first << "," << c.second << " mode " << int(c.mode);
  }
}

TEST(EntityRelation, VehicleVariants) {
  FakeWorld w = standard_world();
  // Vehicle 40 (id 140, in the team) with seats 41 (empty) and 42 (player 2 sits there).
  w.ids[40] = 140;
  w.teams = {{101, 102}};
  w.seats = {{40, {41, 42}}, {60, {61}}};
  w.occupant = {{42, 2}};

  auto taken = entity_relation_opt(w, w, 1, 40);
  EXPECT_EQ(taken.outcome, 1);
  EXPECT_EQ(taken.flags, 8);  // towards player 2
  EXPECT_EQ(entity_relation_via_children(w, w, 1, 40), std::optional<std::uint8_t>(8));

  auto empty = entity_relation_opt(w, w, 1, 60);
  EXPECT_EQ(empty.outcome, 0);
  EXPECT_EQ(empty.flags, 0);
  EXPECT_EQ(entity_relation_via_children(w, w, 1, 60), std::nullopt);

  auto not_vehicle = entity_relation_opt(w, w, 1, 10);
  EXPECT_EQ(not_vehicle.outcome, 2);
  EXPECT_EQ(not_vehicle.flags, 1);

  w.dead = {42};  // a dead seat is skipped
  EXPECT_EQ(entity_relation_opt(w, w, 1, 40).outcome, 0);
  w.dead = {40};  // a dead vehicle is no vehicle
  EXPECT_EQ(entity_relation_opt(w, w, 1, 40).outcome, 2);
}

}  // namespace entity_relation_cases
}  // namespace velmoran::core::gameworld
