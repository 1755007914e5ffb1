// A car as game clients see it: a bot gets into the driver's seat and
// drives; the other bot sees the steering and the gas and the car moving,
// is rammed at full speed and loses health; the car crashes hard into a
// slot machine and loses health itself, and when it is destroyed its driver
// lands on foot at half its maximum health.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "entities/kinds.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/main.msg.h"
#include "tools/bot/bot_end_to_end.h"

namespace velmoran::bot {
namespace {

using namespace e2e;

// World places (map pixels converted: x / 100, (12800 - y) / 100) on the
// grass west of the camp: the car faces north, the slot machine stands 16
// units ahead of it.
constexpr std::pair<float, float> kCarAt{84.0f, 25.6f};
constexpr std::pair<float, float> kWallAt{84.0f, 41.6f};
// In front of the car, nearest to its first seat (0.25, 0.3 from its centre).
constexpr std::pair<float, float> kDriverDoor{84.25f, 26.5f};
// In the car's way, a little off its middle, so that it is knocked aside.
constexpr std::pair<float, float> kVictimAt{83.3f, 32.0f};

// What one bot is told of the players and the car.
struct SeenRide {
  std::map<std::uint64_t, std::pair<float, float>> at;
  std::map<std::uint64_t, float> rotation;
  std::map<std::uint64_t, float> health;
  std::map<std::uint64_t, std::uint32_t> transport;
  std::optional<std::uint64_t> car;
  std::vector<std::pair<float, float>> car_path;
  std::vector<float> steering;
  std::vector<float> gas;
  std::vector<float> car_health;
  bool car_removed = false;

  void see(const AnyMessage& m, const protos::FrameCodec& codec) {
    auto components = [&](std::uint64_t id, const auto& elements) {
      for (const auto& element : elements) {
        const AnyMessage component = codec.decode_message(element.msg);
        if (const auto* t = component.as<protos::TransformComponentRepl>(); t && t->position.size() == 2) {
          at[id] = {t->position[0], t->position[1]};
          if (id == car) car_path.push_back(at[id]);
        }
        if (const auto* t = component.as<protos::TransformComponentRepl>(); t && t->rotation) {
          rotation[id] = t->rotation->value;
        }
        if (const auto* h = component.as<protos::HealthComponentRepl>(); h && h->health) {
          health[id] = h->health->value;
          if (id == car) car_health.push_back(h->health->value);
        }
        if (const auto* c = component.as<protos::CharacterComponentRepl>(); c && c->transport) {
          transport[id] = c->transport->value;
        }
        if (const auto* t = component.as<protos::TransportComponentRepl>(); t && id == car) {
          if (t->steering) steering.push_back(t->steering->value);
          if (t->gas) gas.push_back(t->gas->value);
        }
      }
    };
    if (const auto* add = m.as<protos::ReplicateAdd>()) {
      // The test's car, told apart from the camp's by where it first shows.
      if (add->type == entities::entity_type_code(entities::EntityType::Car) && !car) {
        components(add->id, add->messages);
        const auto [x, y] = at[add->id];
        if (std::hypot(x - kCarAt.first, y - kCarAt.second) < 0.5f) {
          car = add->id;
          car_path.push_back(at[add->id]);
          if (health.contains(add->id)) car_health.push_back(health[add->id]);
        }
      } else {
        components(add->id, add->messages);
      }
    }
    if (const auto* update = m.as<protos::ReplicateUpdate>()) components(update->id, update->messages);
    if (const auto* remove = m.as<protos::ReplicateRemove>(); remove && remove->id == car) car_removed = true;
  }
};

// One spawn point and, on the map, the test's car and a slot machine ahead
// of it. The car holds little health, so that two hard crashes destroy it.
class BotEndToEndCar : public BotEndToEndOneSpawnPoint {
 protected:
  std::string override_settings() const override {
    return R"({"spawning": {"search_free_position": false},
               "entities": {"car": {"health": {"start_health": 15.0}}}})";
  }
  void prepare_folder() override {
    BotEndToEndOneSpawnPoint::prepare_folder();
    std::string text = read_map();
    // The camp's marker stone stands just west of the lane, where the car,
    // knocked aside by the ram, could graze it and lose the speed of its crash.
    const std::string stone =
        R"(<object id="54" name="marker" class="stone" gid="8" x="8192" y="8832" width="128" height="128"/>)";
    const auto stone_at = text.find(stone);
    ASSERT_NE(stone_at, std::string::npos);
    text.erase(stone_at, stone.size());
    write_map(text);
    add_map_objects(R"(<object id="901" name="test car" class="car" x="8400" y="10240"><point/></object>)"
                    R"(<object id="902" name="test wall" class="slotmachine" x="8400" y="8640"><point/></object>)");
  }

  // Steers `bot` (its player `me`) to `to`; true once within 0.15 of it.
  static bool walk_to(BotFleet& bots, int bot, const SeenRide& seen, std::uint64_t me, std::pair<float, float> to) {
    return bots.run_until([&] {
      if (!seen.at.contains(me)) return false;
      const auto [x, y] = seen.at.at(me);
      const float gap = std::hypot(to.first - x, to.second - y);
      if (gap <= 0.15f) {
        bots.session(bot).steer(BotSteering{});
        return true;
      }
      bots.session(bot).steer(BotSteering{.move = {(to.first - x) / gap, (to.second - y) / gap}});
      return false;
    }, 20s);
  }
};

TEST_F(BotEndToEndCar, ABotDrivesACarRamsAnotherCrashesItAndLandsOnFootWhenItIsDestroyed) {
  BotFleet bots = fleet();
  const int driver = bots.add(identity(0), 81, "127.0.0.1");
  const int victim = bots.add(identity(1), 82, "127.0.0.2");
  const protos::FrameCodec codec(settings_.frame_mask);
  SeenRide by_driver;
  SeenRide by_victim;
  bots.session(driver).on_message = [&](const AnyMessage& m) { by_driver.see(m, codec); };
  bots.session(victim).on_message = [&](const AnyMessage& m) { by_victim.see(m, codec); };
  bots.session(driver).steer(BotSteering{});
  bots.session(victim).steer(BotSteering{});
  std::uint64_t me = 0;
  std::uint64_t other = 0;
  ASSERT_TRUE(bots.run_until([&] {
    if (!bots.session(driver).spawned() || !bots.session(victim).spawned()) return false;
    me = bots.session(driver).own_id().value_or(0);
    other = bots.session(victim).own_id().value_or(0);
    return by_driver.at.contains(me) && by_victim.at.contains(other) && by_driver.car && by_victim.car;
  }, 30s)) << log();
  // New players are spared all damage for their first five seconds.
  const auto protected_until = std::chrono::steady_clock::now() + 6s;
  const std::uint64_t car = *by_driver.car;
  ASSERT_EQ(by_victim.car, car);

  // Into the driver's seat: the seat's mode, locked (1), becomes the
  // driver's `transport`, and the driver sits where the seat is.
  ASSERT_TRUE(walk_to(bots, driver, by_driver, me, kDriverDoor)) << log();
  bots.send(driver, bots.session(driver).interact());
  ASSERT_TRUE(bots.run_until([&] { return by_victim.transport[me] == 1u; }, 5s)) << log();
  ASSERT_TRUE(bots.run_until([&] {
    const auto [x, y] = by_driver.at.at(me);
    return std::hypot(x - (kCarAt.first + 0.25f), y - (kCarAt.second + 0.3f)) < 0.1f;
  }, 5s)) << "the driver sits in the first seat";
  ASSERT_TRUE(walk_to(bots, victim, by_victim, other, kVictimAt)) << log();

  // Steering at a standstill is seen but turns nothing.
  const float facing = by_victim.rotation[car];
  bots.session(driver).steer(BotSteering{.move = {1.0f, 0.0f}});
  ASSERT_TRUE(bots.run_until([&] { return !by_victim.steering.empty() && by_victim.steering.back() == 1.0f; }, 5s));
  bots.run_until([] { return false; }, 500ms);
  bots.session(driver).steer(BotSteering{});
  ASSERT_TRUE(bots.run_until([&] { return by_victim.steering.back() == 0.0f; }, 5s));
  EXPECT_NEAR(by_victim.rotation[car], facing, 0.01f);
  const std::pair<float, float> start = by_victim.at.at(car);

  bots.run_until([] { return false; },
                 std::chrono::duration_cast<std::chrono::milliseconds>(protected_until - std::chrono::steady_clock::now()));

  // Full gas: the car sets off northwards and rams the victim at full speed.
  bots.session(driver).steer(BotSteering{.move = {0.0f, 1.0f}});
  // The victim starts at 102, its health once level 1 is applied.
  ASSERT_TRUE(bots.run_until([&] { return by_victim.health.contains(other) && by_victim.health.at(other) < 102.0f; },
                             15s))
      << "car at " << by_victim.at.at(car).second << ", victim at " << by_victim.at.at(other).second << "\n" << log();
  EXPECT_FALSE(by_victim.gas.empty());
  EXPECT_EQ(by_victim.gas.back(), 1.0f);
  EXPECT_GT(by_victim.at.at(car).second, start.second + 5.0f);
  EXPECT_NEAR(by_victim.at.at(car).first, start.first, 0.2f);
  bots.session(victim).steer(BotSteering{.move = {-1.0f, 0.0f}});  // out of the way

  // On into the slot machine: the car loses health.
  ASSERT_TRUE(bots.run_until([&] { return !by_driver.car_health.empty() && by_driver.car_health.back() < 15.0f; },
                             10s))
      << "car at " << by_driver.at.at(car).second << "\n" << log();
  const float after_crash = by_driver.car_health.back();
  EXPECT_GT(after_crash, 0.0f);
  EXPECT_GE(15.0f - after_crash, 8.0f);  // a hard crash: more than 0.8 of the collision damage
  EXPECT_GT(by_driver.at.at(car).second, kWallAt.second - 2.0f);
  EXPECT_EQ(by_driver.transport[me], 1u);

  // Back off and crash again until the car is destroyed: the driver lands
  // on foot at half its health (of 102, once level 1 is applied).
  for (int attempt = 0; attempt < 4 && by_driver.transport[me] != 0u; ++attempt) {
    bots.session(driver).steer(BotSteering{.move = {0.0f, -1.0f}});
    bots.run_until([&] { return by_driver.transport[me] == 0u; }, 2s);
    bots.session(driver).steer(BotSteering{.move = {0.0f, 1.0f}});
    bots.run_until([&] { return by_driver.transport[me] == 0u; }, 4s);
  }
  ASSERT_EQ(by_driver.transport[me], 0u) << "car health " << by_driver.car_health.back() << "\n" << log();
  ASSERT_TRUE(bots.run_until([&] { return by_driver.health.contains(me) && by_driver.health.at(me) < 102.0f; }, 5s));
  EXPECT_FLOAT_EQ(by_driver.health.at(me), 51.0f);
  EXPECT_TRUE(bots.run_until([&] { return by_driver.car_removed; }, 5s));
  for (int bot : {driver, victim}) EXPECT_FALSE(bots.result(bot).error.has_value()) << *bots.result(bot).error;
}

}  // namespace
}  // namespace velmoran::bot
