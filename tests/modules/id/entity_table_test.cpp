/*
 * Checks the two-way table between ids and entities, mostly through whole ticks of
 * UpdateEntityTableSystem and at the end by direct calls. A run registers entities with a new
 * IdComponent and queues those that lost theirs; the queue is worked off after the maintenance. A
 * deleted entity can therefore still be looked up for one more tick, which is why tests tick twice
 * after a deletion. Entities are told apart by index and generation together, since a freed index
 * is given out again.
 */
#include <gtest/gtest.h>

#include "core/gameworld/resources.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/id/systems/update_entity_table.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::id {
namespace entity_table_cases {

// The system and the table as the game loop drives them: run, maintain, remove dead.
struct TableFixture {
  ecs::World world;
  UpdateEntityTableSystem system;

  TableFixture() {
    world.register_component<IdComponent>();
    world.insert_resource(core::gameworld::PerfStatistics{});
    system.setup(world);
  }
  // The order matters: the run fills the queue of removals, and the last call empties it once the
  // world is maintained. Entries thus stay usable during the run and the maintenance.
  void tick() {
    system.run(world);
    world.maintain();
    remove_dead_from_entity_table(world.fetch_mut<EntityTable>());
  }
  // The id enters the table only with the next tick. Nothing here keeps two entities from having
  // the same id, which one test makes use of.
  ecs::Entity spawn(std::uint64_t id) {
    ecs::Entity e = world.create_entity();
    world.insert(e, IdComponent{id});
    return e;
  }
  const EntityTable& table() { return world.fetch<EntityTable>(); }
};

TEST(UpdateEntityTable, RegistersAndRemovesThroughTheTick) {
  TableFixture f;
  const ecs::Entity a = f.spawn(7);
  f.tick();
  EXPECT_EQ(f.table().entity_of(7), a);
  EXPECT_EQ(f.table().id_of(a), 7u);
  EXPECT_TRUE(f.world.fetch<core::gameworld::PerfStatistics>().records.contains("UpdateEntityTableSystem"));

  f.world.delete_entity(a);
  f.tick();  // dies at this maintenance: still in the table for this tick
  EXPECT_EQ(f.table().entity_of(7), a);
  f.tick();  // queued by the run, taken out after the maintenance
  EXPECT_EQ(f.table().entity_of(7), std::nullopt);
  EXPECT_TRUE(f.table().entity_to_id.empty());
}

// Inserting over an existing component counts as a change, not as a new component, so the system
// does not register it: 8 never enters the table and the entity stays 7. Removing the component
// first gives another result, as a later test shows.
TEST(UpdateEntityTable, ReinsertingAnIdIsAModificationAndKeepsTheOldId) {
  TableFixture f;
  const ecs::Entity a = f.spawn(7);
  f.tick();
  f.world.insert(a, IdComponent{8});
  f.tick();
  EXPECT_EQ(f.table().id_of(a), 7u);
  EXPECT_EQ(f.table().entity_of(8), std::nullopt);
}

// The second registration of 5 makes the id name b, while a still has its own entry from entity to
// id. When a goes, only that entry may be dropped; removing by id alone would also lose b.
TEST(UpdateEntityTable, SharedIdKeepsTheLaterEntityWhenTheEarlierGoes) {
  TableFixture f;
  const ecs::Entity a = f.spawn(5);
  f.tick();
  const ecs::Entity b = f.spawn(5);
  f.tick();
  EXPECT_EQ(f.table().entity_of(5), b);
  f.world.delete_entity(a);
  f.tick();
  f.tick();
  EXPECT_EQ(f.table().entity_of(5), b);
  EXPECT_EQ(f.table().id_of(b), 5u);
  EXPECT_EQ(f.table().id_of(a), std::nullopt);
}

TEST(UpdateEntityTable, ReusedIndexQueuesTheOldAndRegistersTheNew) {
  TableFixture f;
  const ecs::Entity old = f.spawn(1);
  f.tick();
  f.world.delete_entity(old);
  // Only the maintenance is called, not a full tick, so the system has not yet seen the old
  // entity's end. Its next run then meets the loss of the old entity and the arrival of the new
  // one at the same index together.
  f.world.maintain();  // the old entity dies; the index is free
  const ecs::Entity reused = f.spawn(2);
  // Without a reused index the rest of the test would prove nothing, so it stops here.
  ASSERT_EQ(reused.index, old.index);
  f.tick();
  EXPECT_EQ(f.table().entity_of(1), std::nullopt);
  EXPECT_EQ(f.table().entity_of(2), reused);
  EXPECT_EQ(f.table().entity_to_id.size(), 1u);
}

// The next run finds a removal and an insertion for one living entity. The removal must not take
// out the entry that the insertion has just made, which is hardest when both have the same id 7.
TEST(UpdateEntityTable, IdComponentRemovedAndPutBackBetweenRunsStaysInTheTable) {
  struct Case {
    const char* what;
    std::uint64_t new_id;
  };
  const Case cases[] = {{"another id", 8}, {"the same id", 7}};
  for (const Case& c : cases) {
    TableFixture f;
    const ecs::Entity a = f.spawn(7);
    f.tick();
    f.world.remove<IdComponent>(a);
    f.world.insert(a, IdComponent{c.new_id});
    f.tick();
    // A second tick, to show that no leftover removal takes the entry out later.
    f.tick();
    EXPECT_EQ(f.table().entity_of(c.new_id), a) << c.what;
    EXPECT_EQ(f.table().id_of(a), c.new_id) << c.what;
    if (c.new_id != 7) {
      EXPECT_EQ(f.table().entity_of(7), std::nullopt) << c.what << ": the old id names nothing";
    }
    // One entry in each direction means that nothing of the former pairing stayed behind in either
    // map.
    EXPECT_EQ(f.table().entity_to_id.size(), 1u) << c.what;
    EXPECT_EQ(f.table().id_to_entity.size(), 1u) << c.what;
  }
}

// The component is gone again before any run could see it, so neither map may get an entry.
TEST(UpdateEntityTable, ComponentInsertedAndRemovedBeforeARunIsIgnored) {
  TableFixture f;
  const ecs::Entity a = f.spawn(3);
  f.world.remove<IdComponent>(a);
  f.tick();
  EXPECT_TRUE(f.table().entity_to_id.empty());
  EXPECT_TRUE(f.table().id_to_entity.empty());
}

TEST(UpdateEntityTable, LogLinesShowTheEntityWithItsGeneration) {
  testing::MemoryLogCapture log;
  TableFixture f;
  const ecs::Entity a = f.spawn(9);
  f.tick();
  // An entity with index 4 and generation 1 would read as "Entity(4, Generation(1))".
  const std::string entity = "Entity(" + std::to_string(a.index) + ", Generation(" + std::to_string(a.generation) + "))";
  EXPECT_TRUE(log.contains("[EntityTable] Entity registered in the table: " + entity + " 9")) << log.text();
  f.world.delete_entity(a);
  f.tick();
  f.tick();
  EXPECT_TRUE(log.contains("[EntityTable] Entity removed from the table: " + entity)) << log.text();
}

// The queued removal matches the entry in index and in id, but generation 2 is not generation 1,
// so the entry stays. The queue is emptied all the same, and the second call finds nothing to do.
TEST(RemoveDeadFromEntityTable, EmptyOrUnknownPendingDoesNothing) {
  EntityTable table;
  register_in_entity_table(table, 9, ecs::Entity{4, 1});
  table.pending_removals = {{ecs::Entity{4, 2}, 9}};  // same index, another generation
  remove_dead_from_entity_table(table);
  EXPECT_EQ(table.entity_of(9), (ecs::Entity{4, 1}));
  EXPECT_TRUE(table.pending_removals.empty());
  remove_dead_from_entity_table(table);
  EXPECT_EQ(table.entity_to_id.size(), 1u);
}

// A dead entity keeps its id until the removals run, also when a newer one
// has taken its index meanwhile; either may go first.
TEST(EntityIdIndex, TwoGenerationsOfAnIndexKeepTheirOwnIds) {
  for (const bool older_goes_first : {true, false}) {
    EntityIdIndex ids;
    const ecs::Entity older{3, 1};
    const ecs::Entity newer{3, 2};
    ids.insert_or_assign(older, 10);
    ids.insert_or_assign(ecs::Entity{40, 1}, 11);  // far past the first: the array grows
    ids.insert_or_assign(newer, 12);
    // A second insert for the same entity replaces 12 by 13 and adds nothing, so the size below is
    // 3: the two generations at index 3 and the entity at index 40.
    ids.insert_or_assign(newer, 13);
    EXPECT_EQ(ids.find(older), 10u);
    EXPECT_EQ(ids.find(newer), 13u);
    EXPECT_EQ(ids.find(ecs::Entity{3, 3}), std::nullopt);
    EXPECT_EQ(ids.find(ecs::Entity{41, 1}), std::nullopt);
    EXPECT_EQ(ids.size(), 3u);

    const ecs::Entity first = older_goes_first ? older : newer;
    const ecs::Entity second = older_goes_first ? newer : older;
    // The result tells whether there was an entry to erase, so a second call gives false and does
    // no harm to the other generation.
    EXPECT_TRUE(ids.erase(first));
    EXPECT_FALSE(ids.erase(first));
    EXPECT_EQ(ids.find(first), std::nullopt);
    EXPECT_EQ(ids.find(second), older_goes_first ? 13u : 10u);
    EXPECT_THROW((void)ids.at(first), std::out_of_range);
    // The remaining generation can still be given a new id after the other has left the index they
    // shared.
    ids.insert_or_assign(second, 14);
    EXPECT_EQ(ids.at(second), 14u);

    EXPECT_TRUE(ids.erase(second));
    EXPECT_TRUE(ids.erase(ecs::Entity{40, 1}));
    EXPECT_TRUE(ids.empty());
  }
}

TEST(CollectMinimapEntities, IdsInOrderSkippingUnknown) {
  EntityTable table;
  register_in_entity_table(table, 1, ecs::Entity{10, 1});
  register_in_entity_table(table, 2, ecs::Entity{11, 1});
  // The result follows the order of the ids asked for, not that of registration: 2 gives {11, 1},
  // 99 is unknown and leaves no gap, and 1 gives {10, 1}.
  EXPECT_EQ(collect_minimap_entities({2, 99, 1}, table), (std::vector<ecs::Entity>{{11, 1}, {10, 1}}));
  EXPECT_TRUE(collect_minimap_entities({98, 99}, table).empty());
  EXPECT_TRUE(collect_minimap_entities({}, table).empty());
}

}  // namespace entity_table_cases
}  // namespace velmoran::modules::id
