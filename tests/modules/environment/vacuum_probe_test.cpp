// A lying item that sits on the vacuum chest itself (closer than 0.01) is
// left alone: it is neither taken into the bag nor pushed.
#include "modules/environment/systems/vacuum_system.h"

#include <gtest/gtest.h>

namespace velmoran::modules::environment {
namespace {

const inventory::ItemsDatabase& probe_items() {
  static const inventory::ItemsDatabase db = [] {
    inventory::ItemsDatabase d;
    inventory::ItemInfo info;
    info.item_type = inventory::item::Log;
    info.stack = 20;
    d.records[inventory::item::Log] = info;
    return d;
  }();
  return db;
}

TEST(VacuumOnTheChest, AnItemWithinAHundredthIsLeftAlone) {
  struct Case {
    const char* name;
    float distance;
    bool taken;
  };
  const Case cases[] = {
      {"exactly on the chest", 0.0f, false},
      {"0.005 away", 0.005f, false},
      {"0.5 away, inside the collect radius", 0.5f, true},
  };
  const Vec2 chest_at{50.0f, 50.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ecs::World world;
    ecs::ensure_access<VacuumSystem>(world);
    world.insert_resource(spatial::make_game_spatial_hash());
    world.insert_resource(core::gameworld::Time{0.1, 10.0});
    VacuumSystem system{probe_items()};

    const ecs::Entity bag = world.create_entity();
    inventory::BagComponent record;
    record.grid.value = inventory::new_grid(2);
    world.insert(bag, record);
    const ecs::Entity chest = world.create_entity();
    world.insert(chest, TransformComponent(chest_at, 0.0f));
    world.insert(chest, VacuumComponent{.radius = 5.0f,
                                        .max_speed = 4.0f,
                                        .start_speed = 1.0f,
                                        .collect_radius = 1.0f,
                                        .search_timeout = 1.0,
                                        .time_left = 0.0});
    const AnchorToken token = new_anchor_token();
    world.insert(chest, inventory::ChestComponent{bag, token, std::nullopt});

    const Vec2 at{chest_at.x + c.distance, chest_at.y};
    const ecs::Entity item = world.create_entity();
    world.insert(item, TransformComponent(at, 0.0f));
    world.insert(item, entities::EntityTypeComponent{entities::EntityType::Item});
    drop::DropComponent lying;
    lying.item_type.value = inventory::item::Log;
    lying.item_count.value = 3;
    world.insert(item, lying);
    world.fetch_mut<spatial::SpatialHash>().insert(item, at);
    world.maintain();

    system.run(world);
    world.maintain();
    EXPECT_EQ(!world.is_alive(item), c.taken);
    EXPECT_EQ(world.get<inventory::BagComponent>(bag)->grid.value.slots[0].stack.has_value(), c.taken);
  }
}

}  // namespace
}  // namespace velmoran::modules::environment
