// Anchors: a bag goes once the container holding its token is gone; an
// entity tied to a target's life goes once the target's health is used up.
#include "modules/environment/systems/anchor_system.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmoran::modules::environment {
namespace {

struct ChestRecord {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
  AnchorToken token;
};

TEST(AnchorSystem, DeletesTheBagOnceItsContainerIsGone) {
  ecs::World world;
  ecs::ensure_access<AnchorSystem>(world);
  world.register_component<ChestRecord>();
  AnchorSystem system;

  AnchorToken token = new_anchor_token();
  const ecs::Entity bag = world.create_entity();
  world.insert(bag, Anchor{token});
  const ecs::Entity chest = world.create_entity();
  world.insert(chest, ChestRecord{token});
  const ecs::Entity orphan = world.create_entity();  // an anchor nobody ever used
  world.insert(orphan, Anchor{new_anchor_token()});
  const ecs::Entity empty = world.create_entity();  // an anchor without a token
  world.insert(empty, Anchor{});
  // The test's own copy goes, so the chest's is the only other holder.
  token.reset();
  world.maintain();

  system.run(world);
  world.maintain();
  EXPECT_TRUE(world.is_alive(bag)) << "the chest still holds the token";
  EXPECT_FALSE(world.is_alive(orphan));
  EXPECT_FALSE(world.is_alive(empty));

  world.delete_entity(chest);
  world.maintain();  // the chest's record and its token go with it
  system.run(world);
  world.maintain();
  EXPECT_FALSE(world.is_alive(bag));
}

TEST(AnchorAliveSystem, DeletesOnlyWhatIsTiedToALiveTargetWithoutHealthLeft) {
  enum class Target { Health, NoHealth, Deleted };
  struct Case {
    const char* name;
    Target target;
    float health;
    bool kept;
  };
  const Case cases[] = {
      {"health 50", Target::Health, 50.0f, true},
      {"health 0", Target::Health, 0.0f, false},
      {"health below 0", Target::Health, -3.0f, false},
      {"target without health", Target::NoHealth, 0.0f, true},
      {"target gone", Target::Deleted, 0.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ecs::World world;
    ecs::ensure_access<AnchorAliveSystem>(world);
    AnchorAliveSystem system;
    const ecs::Entity target = world.create_entity();
    if (c.target == Target::Health) {
      health::HealthComponent hp;
      hp.health.value = c.health;
      world.insert(target, hp);
    }
    const ecs::Entity tied = world.create_entity();
    world.insert(tied, AliveAnchor{target});
    if (c.target == Target::Deleted) world.delete_entity(target);
    world.maintain();

    system.run(world);
    world.maintain();
    EXPECT_EQ(world.is_alive(tied), c.kept);
  }
}

}  // namespace
}  // namespace velmoran::modules::environment
