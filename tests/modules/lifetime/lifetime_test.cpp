// Entity lifetimes: the countdown, the one death notice and the deletion.
#include <gtest/gtest.h>

#include <vector>

#include "core/ecs/world.h"
#include "modules/environment/settings.h"
#include "modules/lifetime/systems/lifetime.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::lifetime {
namespace {

struct LifetimeWorld {
  ecs::World world;
  LifetimeSystem system;
  std::uint64_t next_id = 1;

  LifetimeWorld() {
    ecs::ensure_access<LifetimeSystem>(world);
    world.insert_resource(core::gameworld::Time{0.05, 0.0});
  }
  ecs::Entity item(double lifetime, bool with_id = true) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, environment::LifetimeComponent{lifetime});
    if (with_id) id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), next_id++, e);
    return e;
  }
  // One run and the maintenance after it; the ids announced in the run.
  std::vector<std::uint64_t> tick() {
    auto& queue = world.fetch_mut<network::NetworkBroadcastQueue>().items;
    queue.clear();
    world.maintain();
    system.run(world);
    std::vector<std::uint64_t> ids;
    for (const auto& item : queue) {
      const auto* message = std::get_if<protos::AnyMessage>(&item.payload);
      const auto* death = message == nullptr ? nullptr : message->as<protos::RPCObjectDeath>();
      if (death == nullptr) continue;
      const auto* to = std::get_if<network::BroadcastToViewers>(&item.recipients);
      EXPECT_TRUE(to != nullptr && world.fetch<id::EntityTable>().id_of(to->entity) == death->id);
      ids.push_back(death->id);
    }
    world.maintain();
    return ids;
  }
};

// Fixed fault: the run that deleted an expired item used to announce its
// death a second time.
TEST(Lifetime, AnItemIsAnnouncedOnceWhenItsTimeRunsOutAndDeletedInTheNextRun) {
  LifetimeWorld w;
  const ecs::Entity item = w.item(1.0);
  int announced_in = 0;
  for (int run = 1; run <= 30 && announced_in == 0; ++run) {
    if (!w.tick().empty()) announced_in = run;
  }
  EXPECT_TRUE(announced_in == 20 || announced_in == 21) << announced_in;
  EXPECT_TRUE(w.world.is_alive(item));
  EXPECT_TRUE(w.tick().empty());  // the deleting run stays quiet
  EXPECT_FALSE(w.world.is_alive(item));
  EXPECT_TRUE(w.tick().empty());
}

TEST(Lifetime, NoTimeLeftAtTheStartOrCutByAnotherSystemIsDeletedAndAnnouncedInOneRun) {
  LifetimeWorld w;
  const ecs::Entity at_zero = w.item(0.0);
  const ecs::Entity negative = w.item(-3.0);
  const ecs::Entity cut = w.item(10.0);
  const ecs::Entity anonymous = w.item(0.0, false);
  EXPECT_EQ(w.tick(), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_FALSE(w.world.is_alive(at_zero));
  EXPECT_FALSE(w.world.is_alive(negative));
  EXPECT_FALSE(w.world.is_alive(anonymous));  // deleted without a notice
  EXPECT_TRUE(w.world.is_alive(cut));

  w.world.write<environment::LifetimeComponent>().get_mut(cut)->lifetime = -1.0;  // a drop limit's cut
  EXPECT_EQ(w.tick(), std::vector<std::uint64_t>{3});
  EXPECT_FALSE(w.world.is_alive(cut));
}

TEST(Lifetime, TheSettingTakesOnlyFiniteNumbers) {
  struct Case {
    const char* json;
    double lifetime;
  } cases[] = {{R"({"item": {"lifetime": 300}})", 300.0},
               {R"({"item": {"lifetime": "2.5"}})", 2.5},
               {R"({"item": {"lifetime": "nan"}})", 7.0},
               {R"({"item": {"lifetime": "inf"}})", 7.0},
               {R"({"item": {"lifetime": "soon"}})", 7.0},
               {R"({"item": {}})", 7.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto config = Config::from_json_text(c.json);
    ASSERT_TRUE(config);
    environment::LifetimeComponent lifetime{7.0};
    environment::read_lifetime_component(lifetime, "item", *config);
    EXPECT_EQ(lifetime.lifetime, c.lifetime);
  }
}

}  // namespace
}  // namespace velmoran::modules::lifetime
