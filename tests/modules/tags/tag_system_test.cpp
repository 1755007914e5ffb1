#include "modules/tags/systems/tag.h"

#include <gtest/gtest.h>

#include <array>

namespace velmoran::modules::tags {
namespace tag_system_cases {

struct TagWorld {
  ecs::World world;
  TagSystem system;

  TagWorld() {
    world.register_component<TagsComponent>();
    world.insert_resource(Tags{});
    world.insert_resource(core::gameworld::PerfStatistics{});
    system.setup(world);
  }
  void run() { system.run(world); }
  const Tags& tags() const { return world.fetch<Tags>(); }
};

TEST(TagSystem, MirrorsComponentsIntoTheTable) {
  TagWorld w;
  const ecs::Entity wolf = w.world.create_entity();
  const ecs::Entity rock = w.world.create_entity();
  w.world.insert(wolf, TagsComponent{{Tag::Units, Tag::Fireable}});
  w.world.insert(rock, TagsComponent{});
  EXPECT_FALSE(w.tags().has_tag(wolf.index, Tag::Fireable));  // not before the system ran
  w.run();

  const std::array<Tag, 2> buildings_or_units{Tag::Buildings, Tag::Units};
  const std::array<Tag, 1> buildings{Tag::Buildings};
  EXPECT_TRUE(w.tags().has_tag(wolf.index, Tag::Fireable));
  EXPECT_TRUE(w.tags().has_tag(wolf.index, Tag::Units));
  EXPECT_FALSE(w.tags().has_tag(wolf.index, Tag::Buildings));
  EXPECT_TRUE(w.tags().has_any_tag(wolf.index, buildings_or_units));
  EXPECT_FALSE(w.tags().has_any_tag(wolf.index, buildings));
  EXPECT_FALSE(w.tags().has_any_tag(wolf.index, std::span<const Tag>{}));  // an empty list never matches
  EXPECT_FALSE(w.tags().has_any_tag(rock.index, buildings_or_units));
  EXPECT_FALSE(w.tags().has_tag(9999, Tag::Units));  // an index never seen

  // The highest tag value still has its own bit.
  w.world.get_mut<TagsComponent>(rock)->tags = {Tag::TreasureChest};
  w.run();
  EXPECT_TRUE(w.tags().has_tag(rock.index, Tag::TreasureChest));
  EXPECT_FALSE(w.tags().has_tag(rock.index, Tag::Buildings));

  // A change replaces the whole entry.
  w.world.get_mut<TagsComponent>(wolf)->tags = {Tag::Pig};
  w.run();
  EXPECT_TRUE(w.tags().has_tag(wolf.index, Tag::Pig));
  EXPECT_FALSE(w.tags().has_tag(wolf.index, Tag::Fireable));

  // Removal of the component, and death of the entity, empty the entry.
  w.world.remove<TagsComponent>(wolf);
  w.world.delete_entity(rock);
  w.world.maintain();
  w.run();
  EXPECT_FALSE(w.tags().has_tag(wolf.index, Tag::Pig));
  EXPECT_FALSE(w.tags().has_tag(rock.index, Tag::TreasureChest));
}

TEST(TagSystem, RemovedAndInsertedWithinOneTick) {
  TagWorld w;
  const ecs::Entity back = w.world.create_entity();
  const ecs::Entity gone = w.world.create_entity();
  w.world.insert(back, TagsComponent{{Tag::Units}});
  w.run();

  // Removed then inserted again: ends with the new entry.
  w.world.remove<TagsComponent>(back);
  w.world.insert(back, TagsComponent{{Tag::Enemies}});
  // Inserted then removed: ends without.
  w.world.insert(gone, TagsComponent{{Tag::Units}});
  w.world.remove<TagsComponent>(gone);
  w.run();
  EXPECT_TRUE(w.tags().has_tag(back.index, Tag::Enemies));
  EXPECT_FALSE(w.tags().has_tag(back.index, Tag::Units));
  EXPECT_FALSE(w.tags().has_tag(gone.index, Tag::Units));
}

}  // namespace tag_system_cases
}  // namespace velmoran::modules::tags
