#include "modules/damage/relation.h"

#include <gtest/gtest.h>

namespace velmoran::modules::damage {
namespace relation_cases {

using transport::TransportComponent;
using transport::TransportSeatComponent;

// Players a (id 1) and b (id 2) share a team that b leads; c (id 3) is alone.
// a owns a trap; the vehicle has a driver's seat and a passenger seat.
struct RelationWorld {
  ecs::World world;
  ecs::Entity a, b, c, trap, vehicle, driver_seat, passenger_seat;

  RelationWorld() {
    world.register_component<hierarchy::ChildComponent>();
    world.register_component<TransportComponent>();
    world.register_component<TransportSeatComponent>();
    world.insert_resource(id::EntityTable{});
    teams::TeamManager teams;
    teams.member_to_team = {{1, 7}, {2, 7}};
    teams.members = {{7, {2, 1}}};
    world.insert_resource(std::move(teams));

    a = world.create_entity();
    b = world.create_entity();
    c = world.create_entity();
    trap = world.create_entity();
    vehicle = world.create_entity();
    driver_seat = world.create_entity();
    passenger_seat = world.create_entity();
    auto& table = world.fetch_mut<id::EntityTable>();
    id::register_in_entity_table(table, 1, a);
    id::register_in_entity_table(table, 2, b);
    id::register_in_entity_table(table, 3, c);
    world.insert(trap, hierarchy::ChildComponent{a, {}});
    TransportComponent transport;
    transport.seat_entities = {driver_seat, passenger_seat};
    world.insert(vehicle, std::move(transport));
    world.insert(driver_seat, TransportSeatComponent{});
    world.insert(passenger_seat, TransportSeatComponent{});
  }

  void seat(ecs::Entity seat_entity, std::optional<ecs::Entity> occupant) {
    world.get_mut<TransportSeatComponent>(seat_entity)->occupant = occupant;
  }
};

TEST(EntityRelations, PairsReadFromTheWorld) {
  RelationWorld w;
  const EntityRelations relations(w.world);
  struct Case {
    const char* name;
    ecs::Entity first, second;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {"itself", w.a, w.a, relation::same_entity},
      {"own trap", w.a, w.trap, relation::first_is_parent},
      {"trap to owner", w.trap, w.a, relation::second_is_parent},
      {"teammate", w.a, w.b, relation::teammates | relation::second_leads_team},
      {"teammate's trap", w.b, w.trap, relation::parent_teammates},
      {"stranger", w.c, w.a, 0},
      {"stranger's view of the trap", w.c, w.trap, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(relations.relation(c.first, c.second), c.expected) << c.name;
}

TEST(EntityRelations, VehicleStandsForItsFirstSeatedOccupant) {
  RelationWorld w;
  struct Case {
    const char* name;
    std::optional<ecs::Entity> driver, passenger;
    std::uint8_t outcome;
    std::uint8_t flags_from_a;
  };
  // From a's side: b is a teammate led by b, c is unrelated.
  const Case cases[] = {
      {"nobody seated", std::nullopt, std::nullopt, 0, 0},
      {"teammate drives", w.b, w.c, 1, relation::teammates | relation::second_leads_team},
      {"stranger drives, teammate rides", w.c, w.b, 1, 0},
      {"driver's seat empty: the passenger counts", std::nullopt, w.b, 1,
       relation::teammates | relation::second_leads_team},
      {"a drives its own vehicle", w.a, std::nullopt, 1, relation::same_entity},
  };
  for (const Case& c : cases) {
    w.seat(w.driver_seat, c.driver);
    w.seat(w.passenger_seat, c.passenger);
    const EntityRelations relations(w.world);
    const auto answer = relations.relation_opt(w.a, w.vehicle);
    EXPECT_EQ(answer.outcome, c.outcome) << c.name;
    EXPECT_EQ(answer.flags, c.flags_from_a) << c.name;
    // The plain test never looks inside the vehicle.
    EXPECT_EQ(relations.relation(w.a, w.vehicle), 0) << c.name;
  }

  // Something that is no vehicle is itself.
  const EntityRelations relations(w.world);
  EXPECT_EQ(relations.relation_opt(w.a, w.b).outcome, 2);
  EXPECT_EQ(relations.relation_opt(w.a, w.trap).flags, relation::first_is_parent);
}

TEST(EntityRelations, DeadLinksAndSeatsCountForNothing) {
  RelationWorld w;
  w.seat(w.driver_seat, w.b);
  w.seat(w.passenger_seat, w.b);
  w.world.delete_entity(w.driver_seat);
  w.world.delete_entity(w.trap);
  w.world.maintain();
  {
    const EntityRelations relations(w.world);
    // A gone seat is skipped; the next seat's occupant counts.
    EXPECT_EQ(relations.relation_opt(w.a, w.vehicle).outcome, 1);
    // A dead child has no parent link.
    EXPECT_EQ(relations.relation(w.a, w.trap), 0);
  }
  w.world.delete_entity(w.vehicle);
  w.world.maintain();
  const EntityRelations relations(w.world);
  EXPECT_EQ(relations.relation_opt(w.a, w.vehicle).outcome, 2);  // a dead vehicle is no vehicle
}

TEST(EntityRelations, MissingTeamsTablesAndStoragesMeanUnrelated) {
  ecs::World world;  // no storages, no id table, no team manager
  const ecs::Entity a = world.create_entity(), b = world.create_entity();
  const EntityRelations relations(world);
  EXPECT_EQ(relations.relation(a, a), relation::same_entity);
  EXPECT_EQ(relations.relation(a, b), 0);
  EXPECT_EQ(relations.relation_opt(a, b).outcome, 2);

  // Ids without a team manager: only one id is its own teammate.
  world.insert_resource(id::EntityTable{});
  world.register_component<hierarchy::ChildComponent>();
  id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), 1, a);
  id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), 2, b);
  const ecs::Entity a_turret = world.create_entity();
  world.insert(a_turret, hierarchy::ChildComponent{a, {}});
  const EntityRelations with_ids(world);
  EXPECT_EQ(with_ids.relation(a, b), 0);
  EXPECT_EQ(with_ids.relation(b, a_turret), 0);
  EXPECT_EQ(with_ids.relation(a_turret, a), relation::second_is_parent);
}

}  // namespace relation_cases
}  // namespace velmoran::modules::damage
