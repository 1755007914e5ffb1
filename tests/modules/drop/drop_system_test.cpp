// The drop system: stacks dropped in one tick become items, grouped by spot,
// normalised together, owners kept apart and huge stacks cut.
#include "modules/drop/systems/drop_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/ecs/join.h"
#include "drop_world.h"
#include "modules/drop/drop_rules.h"

namespace velmoran::modules::drop {
namespace drop_system_cases {

using inventory::item::Log;
using inventory::item::Rock;
using inventory::item::Sword;
using testing::stack_of;

struct DropWorld {
  ecs::World world;
  DropSystem system;

  explicit DropWorld(const char* settings = R"({"entities": {"item": {"lifetime": 60}}})") {
    testing::set_up_item_world(world, 0.05, 100.0);
    world.insert_resource(Config::from_json_text(settings).value());
    world.insert_resource(ecs::EventChannel<DropEvent>{});
    world.insert_resource(ecs::EventChannel<DropFromEntityEvent>{});
    world.insert_resource(DropRateManager{});
    tick();  // the readers start here
  }

  void drop(inventory::ItemStack stack, Vec2f at, Vec2f direction = {}) {
    world.fetch_mut<ecs::EventChannel<DropEvent>>().write(DropEvent{std::move(stack), {}, at, direction});
  }
  void drop_from(ecs::Entity entity, inventory::ItemStack stack, Vec2f fallback) {
    world.fetch_mut<ecs::EventChannel<DropFromEntityEvent>>().write(
        DropFromEntityEvent{std::move(stack), entity, fallback, {}});
  }
  void tick() {
    system.run(world);
    world.maintain();
  }

  struct Lying {
    ecs::Entity entity;
    DropComponent drop;
    Vec2 position;
    Vec2 velocity;
    double lifetime;
  };
  std::vector<Lying> items() const {
    std::vector<Lying> out;
    ecs::join(world.entities(), world.read<DropComponent>(), world.read<TransformComponent>(),
              world.read<physics::PhysicsComponent>(), world.read<environment::LifetimeComponent>())
        .each([&](ecs::Entity e, const DropComponent& d, const TransformComponent& t, const physics::PhysicsComponent& p,
                  const environment::LifetimeComponent& l) {
          out.push_back({e, d, t.position.value, p.initial_velocity, l.lifetime});
        });
    return out;
  }
};

TEST(DropSystem, StacksOnOneSpotAreNormalisedTogetherAtTheFirstDropsPlace) {
  DropWorld w;
  w.drop(stack_of(Log, 5), {10.4f, 3.6f}, {1.0f, 0.0f});
  w.drop(stack_of(Log, 7), {9.6f, 4.4f}, {0.0f, 1.0f});   // spot (10, 4) as well
  w.drop(stack_of(Sword, 2), {10.0f, 4.0f}, {0.0f, 0.0f});  // single items are split
  w.drop(stack_of(Log, 3), {-10.4f, 3.6f}, {0.0f, -1.0f});  // another spot
  w.tick();

  const auto items = w.items();
  ASSERT_EQ(items.size(), 4u);
  std::uint64_t logs_here = 0, swords = 0, logs_there = 0;
  for (const auto& item : items) {
    if (item.position.x > 0.0f) {
      EXPECT_EQ(item.position.x, 10.4f);
      EXPECT_EQ(item.position.y, 3.6f);
      EXPECT_EQ(item.velocity.x, 1.0f) << "every item of a spot moves along its first drop's direction";
      EXPECT_EQ(item.velocity.y, 0.0f);
      (item.drop.item_type.value == Log ? logs_here : swords) += item.drop.item_count.value;
      if (item.drop.item_type.value == Sword) { EXPECT_EQ(item.drop.item_count.value, 1u); }
    } else {
      EXPECT_EQ(item.velocity.y, -1.0f);
      logs_there += item.drop.item_count.value;
    }
    EXPECT_EQ(item.drop.drop_time, 100.0);
    EXPECT_EQ(item.lifetime, 60.0) << "the lifetime comes from the item settings";
  }
  EXPECT_EQ(logs_here, 12u);
  EXPECT_EQ(swords, 2u);
  EXPECT_EQ(logs_there, 3u);

  w.tick();
  EXPECT_EQ(w.items().size(), 4u) << "each event is taken once";
}

TEST(DropSystem, ADropFromAnEntityFallsAtItWhileItStandsElseAtTheEventsPlace) {
  DropWorld w;
  const ecs::Entity standing = w.world.create_entity();
  w.world.insert(standing, TransformComponent({50.0f, 60.0f}, 0.0f));
  const ecs::Entity placeless = w.world.create_entity();
  const ecs::Entity gone = w.world.create_entity();
  w.world.insert(gone, TransformComponent({70.0f, 80.0f}, 0.0f));
  w.world.delete_entity(gone);
  w.world.maintain();

  struct Case {
    ecs::Entity from;
    inventory::ItemType kind;
    Vec2 expected;
  } cases[] = {
      {standing, Log, {50.0f, 60.0f}},
      {placeless, Rock, {1.0f, 2.0f}},
      {gone, Sword, {1.0f, 2.0f}},
  };
  for (const Case& c : cases) w.drop_from(c.from, stack_of(c.kind, 1), {1.0f, 2.0f});
  w.tick();

  const auto items = w.items();
  ASSERT_EQ(items.size(), 3u);
  for (const Case& c : cases) {
    const auto it = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.drop.item_type.value == c.kind; });
    ASSERT_NE(it, items.end());
    EXPECT_EQ(it->position.x, c.expected.x);
    EXPECT_EQ(it->position.y, c.expected.y);
  }
}

TEST(DropSystem, BoundStacksOfDifferentOwnersStayApart) {
  DropWorld w;
  for (const char* owner : {"aaaa1111", "bbbb2222", "aaaa1111"}) {
    inventory::ItemStack stack = stack_of(Log, 4);
    stack.lock_hash = owner;
    w.drop(std::move(stack), {0.0f, 0.0f});
  }
  w.drop(stack_of(Log, 1), {0.0f, 0.0f});
  w.tick();

  std::map<std::string, std::uint32_t> by_owner;
  for (const auto& item : w.items()) by_owner[item.drop.lock_hash.value.value_or("anyone")] += item.drop.item_count.value;
  EXPECT_EQ(by_owner, (std::map<std::string, std::uint32_t>{{"aaaa1111", 8}, {"bbbb2222", 4}, {"anyone", 1}}));
  EXPECT_EQ(w.items().size(), 3u);
}

TEST(DropSystem, AStackAboveTheItemCountDropsAsSeveralItemsWithTheirOwnIdentities) {
  DropWorld w;
  const std::uint64_t huge = 2 * kMaxItemCount + 10;
  w.drop(stack_of(Rock, huge), {5.0f, 5.0f});
  w.tick();

  const auto items = w.items();
  ASSERT_EQ(items.size(), 3u);
  std::uint64_t total = 0;
  std::set<std::string> identities;
  for (const auto& item : items) {
    total += item.drop.item_count.value;
    identities.insert(item.drop.uuid);
  }
  EXPECT_EQ(total, huge) << "the whole count lies on the ground";
  EXPECT_EQ(identities.size(), 3u);
}

TEST(DropSystem, RateLimitedKindsRememberTheirLastDrop) {
  DropWorld w;
  w.world.fetch_mut<DropRateManager>().interval[Log] = 30.0;
  w.drop(stack_of(Log, 1), {0.0f, 0.0f});
  w.drop(stack_of(Rock, 1), {0.0f, 0.0f});
  w.tick();
  const auto& rates = w.world.fetch<DropRateManager>();
  EXPECT_EQ(rates.last_drop_time.at(Log), 100.0);
  EXPECT_FALSE(rates.last_drop_time.contains(Rock));
}

}  // namespace drop_system_cases
}  // namespace velmoran::modules::drop
