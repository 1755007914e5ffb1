// Mirrored damage of spiked entities and the fire requests of flammable ones.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "modules/damage/damage_world.h"
#include "modules/mirrordamage/systems/flammable.h"
#include "modules/mirrordamage/systems/mirror_damage_filter.h"

namespace velmoran::modules::mirrordamage {
namespace {

using damage::DamageEvent;

struct MirrorWorld : damage::testing::DamageWorld {
  MirrorDamageFilterSystem mirror;
  FlammableSystem flammable;
  ecs::ReaderId fire_reader;

  MirrorWorld() {
    prepare<MirrorDamageFilterSystem, FlammableSystem>();
    fire_reader = world.fetch_mut<ecs::EventChannel<fire::RequestFireEvent>>().register_reader();
  }
  ecs::Entity spike(float share) {
    const ecs::Entity e = receiver();
    world.insert(e, damage::MirrorDamageComponent{share});
    return e;
  }
  std::vector<ecs::Entity> fire_requests() {
    std::vector<ecs::Entity> out;
    for (const auto& r : world.fetch_mut<ecs::EventChannel<fire::RequestFireEvent>>().read(fire_reader)) {
      out.push_back(r.entity);
    }
    return out;
  }
};

TEST(MirrorDamage, SpikeSendsItsShareBackWithoutPush) {
  MirrorWorld w;
  const ecs::Entity spike = w.spike(0.5f);
  const ecs::Entity player = w.attacker();
  DamageEvent& hit = w.hit(player, spike, 20);
  hit.power = 8;
  hit.push = 5;
  hit.tag = damage::DamageKind::range;
  hit.item = inventory::item::SpikeShield;
  hit.critical_chance = 0.3f;
  w.mirror.run(w.world);
  ASSERT_EQ(w.events().size(), 2u);
  EXPECT_EQ(w.events()[0].damage, 20.0f);  // the hit itself is left alone
  const DamageEvent& answer = w.events()[1];
  EXPECT_EQ(answer.from, spike);
  EXPECT_EQ(answer.to, player);
  EXPECT_EQ(answer.damage, 10.0f);
  EXPECT_EQ(answer.push, 0.0f);
  EXPECT_EQ(answer.power, 8.0f);  // in full
  EXPECT_EQ(answer.tag, damage::DamageKind::range);
  EXPECT_EQ(answer.item, inventory::item::SpikeShield);
  EXPECT_EQ(answer.critical_chance, 0.3f);

  // The answer is not mirrored again, even by a spiked attacker, in a later run.
  w.world.insert(player, damage::MirrorDamageComponent{1.0f});
  w.events().erase(w.events().begin());
  w.mirror.run(w.world);
  EXPECT_EQ(w.events().size(), 2u);
}

TEST(MirrorDamage, WhenNothingComesBack) {
  struct Case {
    std::string name;
    std::function<void(MirrorWorld&, ecs::Entity spike, ecs::Entity attacker, DamageEvent&)> setup;
    bool mirrored;
  };
  const auto electrical = [](bool enabled, bool energized, bool overload) {
    return [=](MirrorWorld& w, ecs::Entity spike, ecs::Entity, DamageEvent&) {
      environment::ElectricalComponent c;
      c.enabled.value = enabled;
      c.energized.value = energized;
      c.overload.value = overload;
      w.world.insert(spike, c);
    };
  };
  const std::vector<Case> cases = {
      {"plain hit", [](MirrorWorld&, ecs::Entity, ecs::Entity, DamageEvent&) {}, true},
      {"hit marked never to be mirrored",
       [](MirrorWorld&, ecs::Entity, ecs::Entity, DamageEvent& hit) { hit.no_mirror = true; }, false},
      {"the spike's owner",
       [](MirrorWorld& w, ecs::Entity spike, ecs::Entity attacker, DamageEvent&) {
         w.world.register_component<hierarchy::ChildComponent>();
         w.world.insert(spike, hierarchy::ChildComponent{attacker, {}});
       },
       false},
      {"a team mate",
       [](MirrorWorld& w, ecs::Entity spike, ecs::Entity attacker, DamageEvent&) { w.same_team({spike, attacker}); },
       false},
      {"self-inflicted",
       [](MirrorWorld&, ecs::Entity spike, ecs::Entity, DamageEvent& hit) { hit.from = spike; }, false},
      {"electric wall powered", electrical(true, true, false), true},
      {"electric wall switched off", electrical(false, true, false), false},
      {"electric wall without energy", electrical(true, false, false), false},
      {"electric wall overloaded", electrical(true, true, true), false},
      {"dead spike",
       [](MirrorWorld& w, ecs::Entity spike, ecs::Entity, DamageEvent&) {
         w.world.delete_entity(spike);
         w.world.maintain();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MirrorWorld w;
    const ecs::Entity spike = w.spike(0.5f);
    const ecs::Entity attacker = w.attacker();
    c.setup(w, spike, attacker, w.hit(attacker, spike, 20));
    w.mirror.run(w.world);
    EXPECT_EQ(w.events().size(), c.mirrored ? 2u : 1u);
  }
}

TEST(Flammable, EveryHitOnAFlammableEntityAsksForFire) {
  MirrorWorld w;
  const ecs::Entity barrel = w.receiver();
  w.world.insert(barrel, FlammableComponent{});
  const ecs::Entity rock = w.receiver();
  const ecs::Entity player = w.attacker();
  w.hit(player, barrel, 10);
  w.hit(player, rock, 10);
  w.hit(player, barrel, 0);       // a zero-damage answer sets it on fire too
  w.hit(barrel, barrel, 0);       // self-inflicted
  w.flammable.run(w.world);
  EXPECT_EQ(w.fire_requests(), (std::vector<ecs::Entity>{barrel, barrel, barrel}));
  EXPECT_EQ(w.events().size(), 4u);
}

}  // namespace
}  // namespace velmoran::modules::mirrordamage
