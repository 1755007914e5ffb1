// Fire in a small world with real physics contacts: whom it burns (moving
// bodies through the step's contacts, static ones through the fire's own
// overlap query), the cap of periodic passes per tick, spreading into free
// cells, burning out, fire requests, and the settings reader.
#include "modules/fire/systems/fire.h"

#include <gtest/gtest.h>

#include "modules/collisiondamage/contact_world.h"
#include "core/ecs/join.h"
#include "entities/bundle.h"
#include "entities/fire.h"
#include "modules/fire/settings.h"
#include "modules/network/protos/rpc.msg.h"
#include "support/entity_settings.h"

namespace velmoran::modules::fire {
namespace fire_cases {

using testing::hits_on;

class Fires : public testing::ContactWorld {
 public:
  std::vector<Vec2> started;
  // The hook only notes where the system starts fires, so that a test can
  // count them before any of them burns.
  FireSystem system{[this](ecs::World&, Vec2 at) { started.push_back(at); }};

  Fires() {
    world.register_component<FireComponent>();
    world.register_component<buff::BuffComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<id::IdComponent>();
    world.insert_resource(ecs::EventChannel<RequestFireEvent>{});
    world.insert_resource(network::NetworkBroadcastQueue{});
    world.insert_resource(gamemode::GameModeResource{});
  }

  // A fire as the prefab makes it: a static sensor whose body its
  // PhysicsComponent names.
  ecs::Entity fire(Vec2 at, double timer = 1.0, double timeout = 1.0, double death_timeout = 100.0) {
    const ecs::Entity e = pad(at);
    physics::PhysicsComponent record = physics::new_physics_component();
    record.body = body_of(e);
    record.is_static = true;
    record.is_sensor = true;
    world.insert(e, record);
    world.insert(e, entities::EntityTypeComponent{entities::EntityType::Fire});
    world.insert(e, id::IdComponent{1000 + e.index});
    FireComponent f;
    f.timer = timer;
    f.timeout = timeout;
    f.death_timeout = death_timeout;
    f.damage = 4.0f;
    world.insert(e, f);
    return e;
  }

  FireComponent& state(ecs::Entity e) { return *world.get_mut<FireComponent>(e); }

  // A solid static ball of radius 0.5, as barrels and powder stand.
  ecs::Entity barrel(Vec2 at) {
    const ecs::Entity e = entity(at);
    const auto body = bodies().insert_body({.position = at, .status = physics::BodyStatus::Static});
    bodies().attach_collider(body, {physics::CollisionShape::circle(0.5f), {}, testing::kGroups, false});
    world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, e};
    return e;
  }

  std::vector<damage::DamageEvent> tick() {
    started.clear();
    physics();
    system.run(world);
    world.maintain();  // the deferred starts run
    return take_hits();
  }
};

TEST(Fire, BurnsOnlyFireableThingsWithoutTheFireBuff) {
  Fires w;
  const ecs::Entity fire = w.fire({0, 0});
  const ecs::Entity wood = w.walker({0, 0});
  w.tag(wood, {tags::Tag::Buildings, tags::Tag::Fireable});
  w.health(wood, 100.0f, 100.0f);
  const ecs::Entity stone = w.walker({0.2f, 0});
  const ecs::Entity burning = w.walker({-0.2f, 0});
  w.tag(burning, {tags::Tag::Fireable});
  buff::BuffComponent buffs;
  buffs.buffs.put(buff::BuffKind::Fire, {5.0, 5.0});
  w.world.insert(burning, buffs);
  w.state(fire).percent_damage = 0.5f;

  auto hits = w.tick();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].to, wood);
  EXPECT_EQ(hits[0].from, fire);
  EXPECT_FLOAT_EQ(hits[0].damage, 4.0f + 50.0f);
  EXPECT_EQ(hits[0].tag, damage::DamageKind::fire);
  EXPECT_TRUE(hits[0].ignore_relation);
  EXPECT_TRUE(hits[0].no_credit);
  EXPECT_EQ(hits[0].fire_chance, 0.0f);

  // Periodic: 0.5, 0.25 and 0.0 pass, then -0.25 hits again.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(w.tick().empty());
  hits = w.tick();
  EXPECT_EQ(hits_on(hits, wood).size(), 1u);
  EXPECT_TRUE(hits_on(hits, stone).empty());
  EXPECT_TRUE(hits_on(hits, burning).empty());

  // 3 units or more away: no longer touching, even without a stop event.
  w.world.get_mut<TransformComponent>(wood)->position.set({3, 0});
  w.tick();
  EXPECT_EQ(w.state(fire).touching, std::vector<ecs::Entity>{burning}) << "the buffed one still touches";
}

// The step never pairs two static bodies: a static fire finds the static
// fireable things it overlaps itself, hits each at once and then once per
// period, and lets go of one that is gone or was moved off it.
TEST(Fire, BurnsTheStaticFireableThingsItOverlaps) {
  Fires w;
  const ecs::Entity fire = w.fire({0, 0}, 1.0, 1.0);
  const ecs::Entity keg = w.barrel({0.8f, 0});  // overlaps the fire's square by 0.2
  w.tag(keg, {tags::Tag::Fireable});
  w.health(keg, 50.0f, 50.0f);
  const ecs::Entity crate = w.barrel({-0.8f, 0});
  w.tag(crate, {tags::Tag::Fireable});
  const ecs::Entity rock = w.barrel({0, 0.8f});  // not fireable
  const ecs::Entity near = w.barrel({0, -1.2f});  // fireable, within 3 units, but apart
  w.tag(near, {tags::Tag::Fireable});
  w.state(fire).percent_damage = 0.1f;

  auto hits = w.tick();
  ASSERT_EQ(hits_on(hits, keg).size(), 1u) << "hit at once";
  EXPECT_FLOAT_EQ(hits_on(hits, keg)[0]->damage, 4.0f + 5.0f);
  EXPECT_EQ(hits_on(hits, crate).size(), 1u);
  EXPECT_TRUE(hits_on(hits, rock).empty());
  EXPECT_TRUE(hits_on(hits, near).empty());
  EXPECT_EQ(w.state(fire).touching, (std::vector<ecs::Entity>{keg, crate})) << "each once";

  for (int i = 0; i < 3; ++i) EXPECT_TRUE(w.tick().empty()) << "still overlapping: no second first-contact hit";
  hits = w.tick();
  EXPECT_EQ(hits_on(hits, keg).size(), 1u) << "the periodic pass";
  EXPECT_EQ(hits_on(hits, crate).size(), 1u);

  // One goes, the other is moved off the fire: both leave the lists, and a
  // fire with nothing left to burn loses time again.
  w.world.delete_entity(keg);
  w.bodies().remove_body(w.body_of(keg));
  w.move(crate, {-1.2f, 0});
  w.tick();
  EXPECT_TRUE(w.state(fire).touching.empty());
  EXPECT_TRUE(w.state(fire).overlapping.empty());
  EXPECT_LT(w.state(fire).death_timeout, 100.0);
}

TEST(Fire, AtMostFifteenPeriodicPassesPerTick) {
  Fires w;
  std::vector<ecs::Entity> fires;
  for (int i = 0; i < 20; ++i) fires.push_back(w.fire({i * 10.0f, 0}, 0.1, 1.0));
  w.tick();
  int passed = 0;
  for (const ecs::Entity f : fires) passed += w.state(f).timer == 1.0;
  EXPECT_EQ(passed, 15);
  EXPECT_EQ(w.started.size(), 15u * 8) << "each pass spread into its eight free cells";
  w.tick();
  passed = 0;
  for (const ecs::Entity f : fires) passed += w.state(f).timer == 1.0;
  EXPECT_EQ(passed, 5) << "the five that waited pass next tick";
}

TEST(Fire, SpreadsOnlyIntoCellsWithoutFireAndNeverTwiceIntoOneCell) {
  Fires w;
  // Two fires 2.56 apart: (1.28, 0) lies next to both.
  const ecs::Entity left = w.fire({0, 0}, 0.1);
  w.fire({2.56f, 0}, 0.1);
  // A fire already burns in one of the left fire's cells.
  w.fire({-1.28f, 0}, 50.0);
  w.tick();
  int shared = 0;
  for (const Vec2 at : w.started) {
    shared += std::abs(at.x - 1.28f) < 1e-4f && std::abs(at.y) < 1e-4f;
    EXPECT_FALSE(std::abs(at.x + 1.28f) < 1e-4f && std::abs(at.y) < 1e-4f) << "a cell with a fire got another";
  }
  EXPECT_EQ(shared, 1);
  for (std::size_t i = 0; i < w.started.size(); ++i) {
    for (std::size_t j = i + 1; j < w.started.size(); ++j) {
      EXPECT_GT(distance(w.started[i], w.started[j]), 1.1f);
    }
  }
  (void)left;
}

TEST(Fire, BurnsOutAfterItsTimeWithoutFuel) {
  Fires w;
  const ecs::Entity fire = w.fire({0, 0}, 100.0, 100.0, 0.6);
  const ecs::Entity wood = w.walker({0, 0});
  w.tag(wood, {tags::Tag::Fireable});
  w.tick();  // wood touches: no time is lost
  w.tick();
  EXPECT_EQ(w.state(fire).death_timeout, 0.6);
  w.world.delete_entity(wood);
  w.tick();  // 0.35
  w.tick();  // 0.1
  EXPECT_TRUE(w.world.is_alive(fire));
  w.tick();  // -0.15: gone
  EXPECT_FALSE(w.world.is_alive(fire));
  const auto& broadcasts = w.world.fetch<network::NetworkBroadcastQueue>().items;
  ASSERT_EQ(broadcasts.size(), 1u);
  const auto* message = std::get_if<protos::AnyMessage>(&broadcasts[0].payload);
  ASSERT_NE(message, nullptr);
  ASSERT_NE(message->as<protos::RPCObjectDeath>(), nullptr);
  EXPECT_EQ(message->as<protos::RPCObjectDeath>()->id, 1000u + fire.index);
}

TEST(Fire, RequestsStartFiresExceptInTradeOrWhereOneBurns) {
  Fires w;
  const ecs::Entity burning_tree = w.walker({20, 0});
  const ecs::Entity beside = w.walker({20.5f, 0});
  const ecs::Entity in_a_fire = w.walker({40, 0});
  w.fire({40, 0}, 50.0);
  w.tick();  // the system starts reading requests
  auto& requests = w.world.fetch_mut<ecs::EventChannel<RequestFireEvent>>();
  for (const ecs::Entity e : {burning_tree, burning_tree, beside, in_a_fire}) requests.write({e});
  w.tick();
  ASSERT_EQ(w.started.size(), 1u) << "one fire at the tree; its twin and its neighbour are too close, "
                                     "and a fire already burns at the third";
  EXPECT_EQ(w.started[0], (Vec2{20, 0}));

  w.world.fetch_mut<gamemode::GameModeResource>().mode = gamemode::GameMode::Trade;
  w.world.fetch_mut<ecs::EventChannel<RequestFireEvent>>().write({burning_tree});
  w.tick();
  EXPECT_TRUE(w.started.empty());
  w.world.fetch_mut<gamemode::GameModeResource>().mode = gamemode::GameMode::Standard;
  w.tick();
  EXPECT_TRUE(w.started.empty()) << "requests in trade mode were dropped, not kept";
}

// Without a hook the system makes real fires: the fire prefab's bundle from
// "entities.fire", at the request's place, spawned deferred.
TEST(Fire, ARequestedFireIsAFirePrefabThatArrivesAtTheMaintenance) {
  Fires w;
  entities::register_bundle_components<entities::FireBundle>(w.world);
  w.world.insert_resource(
      Config::from_json_text(R"({"entities": {"fire": {"collision_damage": {"timeout": 2}, "fire_death_timeout": 5}}})")
          .value());
  FireSystem real{w.world.fetch<Config>()};
  const ecs::Entity barrel = w.walker({7, 3});
  w.physics();
  real.run(w.world);  // the system starts reading requests
  w.world.fetch_mut<ecs::EventChannel<RequestFireEvent>>().write({barrel});
  const auto fires = [&] {
    std::vector<ecs::Entity> found;
    ecs::join(w.world.entities(), w.world.read<FireComponent>()).each([&](ecs::Entity e, const FireComponent&) {
      found.push_back(e);
    });
    return found;
  };
  w.physics();
  real.run(w.world);
  EXPECT_TRUE(fires().empty()) << "no fire components before the maintenance";

  w.world.maintain();
  ASSERT_EQ(fires().size(), 1u);
  const std::optional<ecs::Entity> made = fires().front();
  EXPECT_EQ(w.world.get<entities::EntityTypeComponent>(*made)->kind, entities::EntityType::Fire);
  EXPECT_EQ(w.world.get<TransformComponent>(*made)->position.value, (Vec2{7, 3}));
  EXPECT_TRUE(w.world.has<environment::HeatComponent>(*made));
  EXPECT_TRUE(w.world.has<physics::PhysicsComponent>(*made));
  EXPECT_NE(w.world.get<id::IdComponent>(*made)->id, 0u);
  const FireComponent* fire = w.world.get<FireComponent>(*made);
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->timer, 2.0);
  EXPECT_EQ(fire->timeout, 2.0);
  EXPECT_EQ(fire->death_timeout, 5.0);
}

TEST(FireSettings, FiveValuesFromTheSection) {
  const auto read = [](const std::string& section) {
    return testing::read_section<FireComponent>(
        [](FireComponent& f, std::string_view prefix, const Config& config) {
          read_collision_damage_timeouts(f, config, prefix);
        },
        "fire", section);
  };
  const auto none = read("{}");
  EXPECT_EQ(none.timer, 0.0);
  EXPECT_EQ(none.timeout, 0.0);
  EXPECT_EQ(none.death_timeout, 0.0);
  const auto set = read(R"({"collision_damage": {"timeout": 0.5, "damage": 3, "percent_damage": 0.05},
                            "fire_death_timeout": 4})");
  EXPECT_EQ(set.timer, 0.5);
  EXPECT_EQ(set.timeout, 0.5);
  EXPECT_EQ(set.damage, 3.0f);
  EXPECT_FLOAT_EQ(set.percent_damage, 0.05f);
  EXPECT_EQ(set.death_timeout, 4.0);
}

}  // namespace fire_cases
}  // namespace velmoran::modules::fire
