#include "modules/spatial/systems/spatial_hash.h"

#include <gtest/gtest.h>

#include "modules/spatial/memory_stats.h"

namespace velmoran::modules::spatial {
namespace spatial_hash_system_cases {

class SpatialHashSystemTest : public ::testing::Test {
 protected:
  SpatialHashSystemTest() {
    world.insert_resource(core::gameworld::PerfStatistics{});
    system.setup(world);
  }
  void tick() {
    system.run(world);
    world.maintain();
  }
  const SpatialHash& hash() { return world.fetch<SpatialHash>(); }
  void move(ecs::Entity e, Vec2 to, bool flag) {
    TransformComponent* t = world.get_mut<TransformComponent>(e);
    t->position.set(to);
    t->position_changed = flag;
  }

  ecs::World world;
  SpatialHashSystem system;
};

TEST_F(SpatialHashSystemTest, RegistersMovesOnFlagAndDrops) {
  const ecs::Entity e = world.create_entity();
  world.insert(e, TransformComponent({5, 5}, 0));
  tick();
  EXPECT_EQ(hash().registered_chunk(e), (ChunkCoord{1, 1}));

  move(e, {45, 5}, /*flag=*/false);
  tick();
  EXPECT_EQ(hash().registered_chunk(e), (ChunkCoord{1, 1})) << "without the flag the entity keeps its chunk";

  move(e, {45, 5}, /*flag=*/true);
  tick();
  EXPECT_EQ(hash().registered_chunk(e), (ChunkCoord{3, 1}));
  EXPECT_FALSE(world.get<TransformComponent>(e)->position_changed) << "the flag is consumed";

  world.remove<TransformComponent>(e);
  tick();
  EXPECT_FALSE(hash().registered_chunk(e));
  EXPECT_EQ(hash().chunk_entries(), 0u);
}

TEST_F(SpatialHashSystemTest, ReusedIndexEndsUpRegisteredOnceUnderTheNewHandle) {
  const ecs::Entity old = world.create_entity();
  world.insert(old, TransformComponent({5, 5}, 0));
  tick();
  world.delete_entity(old);
  world.maintain();
  const ecs::Entity fresh = world.create_entity();
  ASSERT_EQ(fresh.index, old.index);
  world.insert(fresh, TransformComponent({100, 100}, 0));
  tick();
  EXPECT_FALSE(hash().registered_chunk(old));
  EXPECT_EQ(hash().registered_chunk(fresh), (ChunkCoord{5, 5}));
  EXPECT_EQ(hash().registered_count(), 1u);
  EXPECT_EQ(hash().chunk_entries(), 1u);
}

TEST_F(SpatialHashSystemTest, TransformAddedAndRemovedBetweenRunsLeavesNothing) {
  const ecs::Entity e = world.create_entity();
  world.insert(e, TransformComponent({5, 5}, 0));
  world.remove<TransformComponent>(e);
  tick();
  EXPECT_EQ(hash().registered_count(), 0u);
}

TEST(SpatialHashMemoryStats, SizesGoUnderTheirOwnKeysAsLow32Bits) {
  struct Sizes {
    std::size_t chunks, registered, entries;
    std::size_t chunk_count() const { return chunks; }
    std::size_t registered_count() const { return registered; }
    std::size_t chunk_entries() const { return entries; }
  };
  core::gameworld::MemoryStatistics stats;
  stats.counts["spatial_hash:map"] = 99;  // overwritten, not added to
  record_spatial_memory_stats(Sizes{2500, 7, (std::size_t{1} << 32) + 5}, stats);
  EXPECT_EQ(stats.counts.at("spatial_hash:map"), 2500);
  EXPECT_EQ(stats.counts.at("spatial_hash:entity_to_chunk"), 7);
  EXPECT_EQ(stats.counts.at("spatial_hash:all_sets"), 5);
}

}  // namespace spatial_hash_system_cases
}  // namespace velmoran::modules::spatial
