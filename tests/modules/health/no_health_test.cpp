// The set of entities whose health is not above 0, kept from the health
// storage's announcements: after every kind of write it must hold each such
// entity, as a walk over every health component finds them, and none above 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "modules/health/components.h"
#include "modules/health/no_health.h"

namespace velmoran {
namespace no_health_cases {

using modules::health::HealthComponent;
using modules::health::NoHealthSet;

HealthComponent health_of(float value) {
  HealthComponent h;
  h.health.value = value;
  h.max_health.value = 10.0f;
  return h;
}

// The live entities a join over every health component finds not above 0.
std::set<std::uint32_t> walked(const ecs::World& world) {
  std::set<std::uint32_t> out;
  ecs::join(world.entities(), world.read<HealthComponent>()).each([&](ecs::Entity e, const HealthComponent& h) {
    if (!(h.health.value > 0.0f)) out.insert(e.index);
  });
  return out;
}

// What a join of the live entities with the set and the health storage finds not above 0.
std::set<std::uint32_t> through_set(const ecs::World& world, const ecs::BitSet& set) {
  std::set<std::uint32_t> out;
  ecs::join(world.entities(), set, world.read<HealthComponent>())
      .each([&](ecs::Entity e, std::uint32_t, const HealthComponent& h) {
        if (!(h.health.value > 0.0f)) out.insert(e.index);
      });
  return out;
}

TEST(NoHealthSet, FollowsEveryKindOfWriteAsAWalkOverAllHealthWould) {
  ecs::World world;
  world.register_component<HealthComponent>();
  std::vector<ecs::Entity> entities;
  // Some made before the set is set up, one of them dead already.
  for (float value : {5.0f, 0.0f, 3.0f}) {
    const ecs::Entity e = world.create_entity();
    world.write<HealthComponent>().insert(e, health_of(value));
    entities.push_back(e);
  }
  world.maintain();
  NoHealthSet set;
  set.setup(world);

  std::mt19937 random(7);
  const auto pick = [&]() -> ecs::Entity& { return entities[random() % entities.size()]; };
  const float values[] = {4.0f, 0.0f, -2.0f, std::nanf(""), 1.0f, 0.5f};
  for (int step = 0; step < 400; ++step) {
    const float value = values[random() % std::size(values)];
    switch (random() % 7) {
      case 0: {  // a new entity, perhaps at a freed index
        const ecs::Entity e = world.create_entity();
        world.write<HealthComponent>().insert(e, health_of(value));
        entities.push_back(e);
        break;
      }
      case 1:
        if (auto* h = world.get_mut<HealthComponent>(pick())) h->health.value = value;
        break;
      case 2:  // a mutable join over all
        ecs::join(world.write<HealthComponent>()).each([&](HealthComponent& h) {
          if (random() % 5 == 0) h.health.value = value;
        });
        break;
      case 3:  // replaced whole
        (void)world.write<HealthComponent>().insert(pick(), health_of(value));
        break;
      case 4:
        (void)world.write<HealthComponent>().remove(pick());
        break;
      case 5:
        if (entities.size() > 1) world.delete_entity(pick());
        break;
      default:  // no write at all
        break;
    }
    if (random() % 2 == 0) world.maintain();
    std::erase_if(entities, [&](ecs::Entity e) { return !world.is_alive(e); });
    if (entities.empty()) entities.push_back(world.create_entity());

    const ecs::BitSet& found = set.update(world);
    ASSERT_EQ(through_set(world, found), walked(world)) << "step " << step;
    // Nothing above 0 or without health stays in it.
    found.for_each([&](std::uint32_t index) {
      const HealthComponent* h = world.read<HealthComponent>().get_index(index);
      ASSERT_NE(h, nullptr) << "step " << step;
      EXPECT_FALSE(h->health.value > 0.0f) << "step " << step;
    });
  }
  set.dispose(world);
}

TEST(NoHealthSet, WithoutSetUpFindsEveryDeadEntityAllTheSame) {
  ecs::World world;
  world.register_component<HealthComponent>();
  std::vector<ecs::Entity> entities;
  for (float value : {0.0f, 2.0f, -1.0f}) {
    entities.push_back(world.create_entity());
    world.write<HealthComponent>().insert(entities.back(), health_of(value));
  }
  world.maintain();
  NoHealthSet set;
  EXPECT_EQ(through_set(world, set.update(world)), walked(world));
  world.get_mut<HealthComponent>(entities[1])->health.value = 0.0f;
  EXPECT_EQ(through_set(world, set.update(world)), walked(world));
  EXPECT_EQ(walked(world).size(), 3u);
}

}  // namespace no_health_cases
}  // namespace velmoran
