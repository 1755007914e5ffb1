// Critical hits: the club in need, the hat bonuses, the roll and its notice.
#include "modules/hats/systems/critical.h"

#include <gtest/gtest.h>

#include "core/argconfig/config.h"
#include "modules/hats/settings.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/hats/hat_world.h"

namespace velmoran::modules::hats {
namespace {

using damage::testing::HatWorld;
namespace item = inventory::item;

Config critical_config() {
  return *Config::from_json_text(
      R"({"hats": {"nightmarehat": {"critical_chance": 0.25}, "jasonhat": {"critical_chance": 0.5}}})");
}

struct CriticalWorld : HatWorld {
  DamageCriticalFilterSystem system{critical_config()};
  ecs::Entity attacker_entity, target;
  CriticalWorld() {
    prepare<DamageCriticalFilterSystem>();
    attacker_entity = receiver();
    target = receiver();
    random::seed_thread_generator(7);
  }
  // (from id, to id) of every critical notice queued, in order.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> notices() {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (auto& entry : world.fetch_mut<network::NetworkBroadcastQueue>().items) {
      auto* message = std::get_if<protos::AnyMessage>(&entry.payload);
      if (message == nullptr) continue;
      if (const auto* notice = message->as<protos::RPCCriticalDamage>()) out.emplace_back(notice->from, notice->to);
    }
    return out;
  }
};

TEST(CriticalHit, ChanceOneDoublesDamageOnlyAndNoticesWhenBothSidesHaveIds) {
  struct Case {
    const char* name;
    bool attacker_id, target_id, target_gone, self_hit;
    bool notice;
  };
  const Case cases[] = {
      {"both ids", true, true, false, false, true},
      {"attacker without id", false, true, false, false, false},
      {"target without id", true, false, false, false, false},
      {"target already gone", true, true, true, false, false},
      {"self-inflicted hits are rolled too", true, true, false, true, true},
  };
  for (const Case& c : cases) {
    CriticalWorld w;
    if (!c.attacker_id) w.world.remove<id::IdComponent>(w.attacker_entity);
    if (!c.target_id) w.world.remove<id::IdComponent>(w.target);
    const ecs::Entity to = c.self_hit ? w.attacker_entity : w.target;
    damage::DamageEvent& hit = w.hit(w.attacker_entity, to, 10.0f);
    hit.power = 3.0f;
    hit.push = 4.0f;
    hit.critical_chance = 1.0f;
    if (c.target_gone) {
      w.world.delete_entity(w.target);
      w.world.maintain();
    }
    w.system.run(w.world);
    const damage::DamageEvent& after = w.events().front();
    EXPECT_FLOAT_EQ(after.damage, 20.0f) << c.name;
    EXPECT_FLOAT_EQ(after.power, 3.0f) << c.name;
    EXPECT_FLOAT_EQ(after.push, 4.0f) << c.name;
    const auto notices = w.notices();
    if (c.notice) {
      ASSERT_EQ(notices.size(), 1u) << c.name;
      EXPECT_EQ(notices[0], std::make_pair(w.id(w.attacker_entity), w.id(to))) << c.name;
    } else {
      EXPECT_TRUE(notices.empty()) << c.name;
    }
  }
}

TEST(CriticalHit, HappyClubInNeedAndHatsRaiseTheChanceBeforeTheRoll) {
  struct Case {
    const char* name;
    float health, max_health;
    bool with_health = true;
    inventory::ItemType held = item::HappyClub;
    std::optional<inventory::ItemType> hat;
    float chance_rolled;
  };
  const Case cases[] = {
      {"club at 19 %", 19.0f, 100.0f, true, item::HappyClub, {}, 0.5f},
      {"club at exactly 20 %", 20.0f, 100.0f, true, item::HappyClub, {}, 0.1f},
      {"club at 0 of a maximum of 0: no share, no factor", 0.0f, 0.0f, true, item::HappyClub, {}, 0.1f},
      {"club at 5 of a negative maximum", 5.0f, -10.0f, true, item::HappyClub, {}, 0.1f},
      {"sword at 19 %", 19.0f, 100.0f, true, item::Sword, {}, 0.1f},
      {"club in need, then the jason bonus", 10.0f, 100.0f, true, item::HappyClub, item::JasonHat, 1.0f},
      {"nightmare hat at full health", 100.0f, 100.0f, true, item::Sword, item::NightmareHat, 0.35f},
      {"another hat adds nothing", 100.0f, 100.0f, true, item::Sword, item::BoneHat, 0.1f},
      {"no health: neither club nor hat", 10.0f, 100.0f, false, item::HappyClub, item::JasonHat, 0.1f},
  };
  for (const Case& c : cases) {
    CriticalWorld w;
    if (c.with_health) {
      w.world.get_mut<health::HealthComponent>(w.attacker_entity)->health.value = c.health;
      w.world.get_mut<health::HealthComponent>(w.attacker_entity)->max_health.value = c.max_health;
    } else {
      w.world.remove<health::HealthComponent>(w.attacker_entity);
    }
    w.hold(w.attacker_entity, c.held);
    if (c.hat) w.wear(w.attacker_entity, *c.hat);
    w.hit(w.attacker_entity, w.target).critical_chance = 0.1f;
    w.system.run(w.world);
    EXPECT_FLOAT_EQ(w.events().front().critical_chance, c.chance_rolled) << c.name;
    EXPECT_FALSE(std::isnan(w.events().front().damage)) << c.name;
  }
}

TEST(CriticalHit, NoChanceTakesNoDraw) {
  struct Case {
    const char* name;
    std::optional<inventory::ItemType> attacker_hat;
    bool draws;
  };
  const Case cases[] = {
      {"attacker without inventory, the target's hat does not count", {}, false},
      {"attacker wearing a hat without bonus", item::BoneHat, false},
      {"attacker wearing a hat with a bonus", item::NightmareHat, true},
  };
  for (const Case& c : cases) {
    CriticalWorld w;
    w.wear(w.target, item::NightmareHat);
    if (c.attacker_hat) w.wear(w.attacker_entity, *c.attacker_hat);
    w.hit(w.attacker_entity, w.target);
    random::Generator expected = random::thread_generator();
    if (c.draws) expected();
    w.system.run(w.world);
    EXPECT_TRUE(random::thread_generator() == expected) << c.name;
  }
}

TEST(CriticalHit, HalfChanceDoublesAboutHalfTheHits) {
  CriticalWorld w;
  for (int i = 0; i < 1000; ++i) w.hit(w.attacker_entity, w.target).critical_chance = 0.5f;
  w.system.run(w.world);
  int doubled = 0;
  for (const auto& hit : w.events()) doubled += hit.damage == 20.0f ? 1 : 0;
  EXPECT_GT(doubled, 400);
  EXPECT_LT(doubled, 600);
  EXPECT_EQ(w.notices().size(), static_cast<std::size_t>(doubled));
}

}  // namespace
}  // namespace velmoran::modules::hats
