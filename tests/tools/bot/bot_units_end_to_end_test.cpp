// AI units as a player meets them: a guard archer stands on the map at its
// post; a bot walks up to it, is aimed at, and the guard's arrows fly and
// hurt it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "modules/inventory/item_kinds.h"
#include "tools/bot/bot_end_to_end.h"

namespace velmoran::bot::units_cases {
namespace {

using namespace e2e;
using entities::EntityType;

// The spawn point stands at (87.04, 35.84) (tile (68, 72)); the guard archer
// at tile (68, 86), 17.92 units south of it, beyond its sight, with nothing
// standing between the two.
constexpr std::pair<float, float> kGuardPost{87.04f, 17.92f};

class BotEndToEndUnits : public BotEndToEndOneSpawnPoint {
 protected:
  void prepare_folder() override {
    BotEndToEndOneSpawnPoint::prepare_folder();
    add_map_objects(R"(<object id="931" name="test guard archer" class="guardarcher" x="8704" y="11008"><point/></object>)");
  }
};

// The guard archers and arrows a bot was told of.
struct SeenUnits {
  std::set<std::uint64_t> guards;
  std::set<std::uint64_t> arrows;

  void see(const AnyMessage& m) {
    if (const auto* add = m.as<protos::ReplicateAdd>()) {
      if (add->type == entities::entity_type_code(EntityType::GuardArcher)) guards.insert(add->id);
      if (add->type == entities::entity_type_code(EntityType::Arrow)) arrows.insert(add->id);
    }
  }
};

TEST_F(BotEndToEndUnits, AGuardArchersArrowsHitABotThatComesNear) {
  BotFleet bots = fleet();
  const int walker = bots.add(identity(0), 62, "127.0.0.1");
  const protos::FrameCodec codec(settings_.frame_mask);
  SeenWorld seen;
  SeenUnits units;
  bots.session(walker).on_message = [&](const AnyMessage& m) {
    seen.see(m, codec);
    units.see(m);
  };
  bots.session(walker).steer(BotSteering{});
  std::uint64_t me = 0;
  ASSERT_TRUE(bots.run_until([&] {
    me = bots.session(walker).own_id().value_or(0);
    return bots.session(walker).spawned() && seen.at.contains(me);
  }, 30s)) << log();

  // Walk towards the post until 6 units from it, then stand and be shot at
  // (the first five seconds after the spawn no hit hurts).
  const auto shot_by_guard = [&] {
    for (const auto& attack : seen.attacks) {
      if (units.guards.contains(attack.id)) return true;
    }
    return false;
  };
  ASSERT_TRUE(bots.run_until([&] {
    const std::pair<float, float> self = seen.at.at(me);
    const float dx = kGuardPost.first - self.first;
    const float dy = kGuardPost.second - self.second;
    const float d = std::max(std::hypot(dx, dy), 0.01f);
    BotSteering steering{.look = {dx, dy}};
    if (d > 6.0f) steering.move = {dx / d, dy / d};
    bots.session(walker).steer(steering);
    return shot_by_guard() && !units.arrows.empty() && seen.health.contains(me) && seen.health.at(me) < 100.0f;
  }, 90s)) << "guards seen " << units.guards.size() << ", arrows seen " << units.arrows.size() << ", attacks "
           << seen.attacks.size() << ", at " << seen.at.at(me).first << "," << seen.at.at(me).second << ", health "
           << (seen.health.contains(me) ? seen.health.at(me) : -1.0f) << "\n"
           << log();
  EXPECT_EQ(units.guards.size(), 1u);
  for (const auto& attack : seen.attacks) {
    if (!units.guards.contains(attack.id)) continue;
    EXPECT_EQ(attack.item_type, static_cast<std::uint32_t>(inventory::item::GuardArcherWeapon));
    EXPECT_EQ(attack.attack_type, 0u);
  }
}

}  // namespace
}  // namespace velmoran::bot::units_cases
