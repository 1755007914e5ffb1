// The ice and web shields: who gets trapped, the draws they take, and the
// traps they make (fixture bundles stand in for the trap prefabs).
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <type_traits>
#include <string>
#include <vector>

#include "entities/components.h"
#include "entities/traps.h"
#include "modules/shield/systems/trapping_shields.h"
#include "modules/shield/trap_prefabs.h"
#include "modules/traps/trap_world.h"
#include "utils/random.h"

namespace velmoran::modules::shield {
namespace {

using traps::testing::FixtureTrapSource;
using traps::testing::TrapWorld;
namespace item = inventory::item;

inventory::ItemInfo plain_item(inventory::ItemType kind) {
  inventory::ItemInfo info;
  info.item_type = kind;
  return info;
}

struct ShieldTrapWorld : TrapWorld {
  FixtureTrapSource traps_made;
  ecs::Entity carrier, foe;

  explicit ShieldTrapWorld(inventory::ItemType shield) {
    prepare<IceShieldSystem, SpiderShieldSystem>();
    carrier = shield_carrier(plain_item(shield));
    foe = walker({5, 6});
  }
  int made() const { return *traps_made.made; }
  // The entities holding `e` once the world's maintenance has run.
  std::vector<ecs::Entity> traps_holding(ecs::Entity e) {
    world.maintain();
    std::vector<ecs::Entity> out;
    ecs::join(world.entities(), world.read<traps::TrapComponent>())
        .each([&](ecs::Entity t, const traps::TrapComponent& trap) {
          if (trap.held && trap.held->entity == e) out.push_back(t);
        });
    return out;
  }
};

// How often a draw is won: first draws of generators seeded 0, 1, 2, ...
// that fall below `chance` (or not).
std::uint32_t seed_with_draw(bool below, double chance) {
  for (std::uint32_t seed = 0;; ++seed) {
    random::seed_thread_generator(seed);
    if ((random::uniform_draw() < chance) == below) {
      random::seed_thread_generator(seed);
      return seed;
    }
  }
}

struct Case {
  std::string name;
  std::function<void(ShieldTrapWorld&)> setup;
  bool trapped;
  bool draws;
};

void set_in_vehicle(ShieldTrapWorld& w) {
  character::CharacterComponent c;
  c.state = character::TransportState{};
  w.world.insert(w.foe, c);
}
void set_on_foot(ShieldTrapWorld& w) { w.world.insert(w.foe, character::CharacterComponent{}); }
void set_no_traps(ShieldTrapWorld& w) {
  buff::BuffComponent buffs;
  buff::add_buff(buffs, buff::BuffKind::NoTraps, 10.0);
  w.world.insert(w.foe, buffs);
}

template <class System>
void run_cases(inventory::ItemType shield, double chance, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShieldTrapWorld w(shield);
    c.setup(w);
    System system(w.traps_made.source());
    w.hit(w.foe, w.carrier, 10);
    const std::uint32_t seed = seed_with_draw(true, chance);
    random::seed_thread_generator(seed);
    random::Generator untouched = random::thread_generator();
    system.run(w.world);
    EXPECT_EQ(w.made(), c.trapped ? 1 : 0);
    EXPECT_EQ(random::thread_generator() == untouched, !c.draws);
    EXPECT_EQ(w.events().size(), 1u);  // the list is only read
    if (!c.trapped) continue;
    const auto holding = w.traps_holding(w.foe);
    ASSERT_EQ(holding.size(), 1u);
    const auto& trap = *w.world.get<traps::TrapComponent>(holding[0]);
    EXPECT_EQ(trap.trapped_id.value, *w.world.fetch<id::EntityTable>().id_of(w.foe));
    EXPECT_EQ(w.world.get<TransformComponent>(holding[0])->position.value, (Vec2{5, 6}));
    EXPECT_EQ(w.trapped().trap_of.at(w.foe), holding[0]);
    EXPECT_TRUE(w.held(w.foe));
  }
}

TEST(IceShield, WhoIsTrapped) {
  run_cases<IceShieldSystem>(
      item::IceShield, kIceShieldChance,
      {
          {"unrelated attacker on foot", set_on_foot, true, true},
          {"attacker with only the webtrappable tag",
           [](ShieldTrapWorld& w) { w.tag(w.foe, {tags::Tag::WebTrappable}); }, true, true},
          {"attacker riding a vehicle", set_in_vehicle, false, true},
          {"attacker with the notraps buff", set_no_traps, false, true},
          {"attacker without trappable tags", [](ShieldTrapWorld& w) { w.tag(w.foe, {tags::Tag::IceTrappable}); },
           false, true},
          {"team mate: drawn, not trapped", [](ShieldTrapWorld& w) { w.same_team({w.foe, w.carrier}); }, false,
           true},
          {"attacker without an id",
           [](ShieldTrapWorld& w) { w.world.remove<id::IdComponent>(w.foe); }, false, true},
          {"attacker without a transform",
           [](ShieldTrapWorld& w) { w.world.remove<TransformComponent>(w.foe); }, false, true},
          {"attacker a trap already holds",
           [](ShieldTrapWorld& w) { w.trapped().trap_of[w.foe] = w.world.create_entity(); }, false, true},
          {"carrier with another shield",
           [](ShieldTrapWorld& w) {
             w.world.get_mut<inventory::InventoryComponent>(w.carrier)->shield_slot.value.stack->item.item_type =
                 item::SpiderShield;
           },
           false, false},
      });
}

TEST(SpiderShield, WhoIsTrapped) {
  run_cases<SpiderShieldSystem>(
      item::SpiderShield, kSpiderShieldChance,
      {
          {"unrelated attacker on foot", set_on_foot, true, true},
          {"attacker riding a vehicle", set_in_vehicle, false, true},
          {"attacker with the notraps buff", set_no_traps, false, true},
          {"attacker without trappable tags", [](ShieldTrapWorld& w) { w.tag(w.foe, {}); }, false, true},
          {"team mate: no draw", [](ShieldTrapWorld& w) { w.same_team({w.foe, w.carrier}); }, false, false},
          {"attacker a trap already holds: no draw",
           [](ShieldTrapWorld& w) { w.trapped().trap_of[w.foe] = w.world.create_entity(); }, false, false},
          {"attacker without an id",
           [](ShieldTrapWorld& w) {
             w.world.fetch_mut<id::EntityTable>().entity_to_id.erase(w.foe);
           },
           false, true},
          {"carrier with another shield",
           [](ShieldTrapWorld& w) {
             w.world.get_mut<inventory::InventoryComponent>(w.carrier)->shield_slot.value.stack->item.item_type =
                 item::IceShield;
           },
           false, false},
      });
}

TEST(TrappingShields, LostDrawMakesNoTrapAndSelfHitsAreSkipped) {
  for (const bool ice : {true, false}) {
    SCOPED_TRACE(ice ? "ice" : "spider");
    ShieldTrapWorld w(ice ? item::IceShield : item::SpiderShield);
    w.hit(w.foe, w.carrier, 10);
    w.hit(w.carrier, w.carrier, 10);
    random::seed_thread_generator(seed_with_draw(false, ice ? kIceShieldChance : kSpiderShieldChance));
    if (ice) {
      IceShieldSystem(w.traps_made.source()).run(w.world);
    } else {
      SpiderShieldSystem(w.traps_made.source()).run(w.world);
    }
    EXPECT_EQ(w.made(), 0);
  }
}

// Ten unrelated hits in one tick: about one ice trap per ten hits over many
// ticks; one trap at most per attacker.
TEST(IceShield, AboutOneHitInTenMakesATrap) {
  random::seed_thread_generator(77);
  int ticks_with_a_trap = 0;
  constexpr int kTicks = 400;
  for (int tick = 0; tick < kTicks; ++tick) {
    ShieldTrapWorld w(item::IceShield);
    IceShieldSystem system(w.traps_made.source());
    w.hit(w.foe, w.carrier, 10);
    system.run(w.world);
    ticks_with_a_trap += w.made();
  }
  EXPECT_GT(ticks_with_a_trap, kTicks * 0.06);
  EXPECT_LT(ticks_with_a_trap, kTicks * 0.14);
}

TEST(TrappingShields, SeveralWonDrawsInOneTickMakeOneTrapPerAttacker) {
  for (const bool ice : {true, false}) {
    SCOPED_TRACE(ice ? "ice" : "spider");
    ShieldTrapWorld w(ice ? item::IceShield : item::SpiderShield);
    for (int i = 0; i < 60; ++i) w.hit(w.foe, w.carrier, 10);
    random::seed_thread_generator(5);
    if (ice) {
      IceShieldSystem(w.traps_made.source()).run(w.world);
    } else {
      SpiderShieldSystem(w.traps_made.source()).run(w.world);
    }
    EXPECT_EQ(w.made(), 1);
    EXPECT_EQ(w.traps_holding(w.foe).size(), 1u);
  }
}

TEST(TrappingShields, NoBundleNoTrap) {
  ShieldTrapWorld w(item::SpiderShield);
  SpiderShieldSystem system([](const ecs::World&) { return std::unique_ptr<traps::TrapBundle>{}; });
  w.hit(w.foe, w.carrier, 10);
  random::seed_thread_generator(seed_with_draw(true, kSpiderShieldChance));
  system.run(w.world);
  EXPECT_FALSE(w.held(w.foe));
  EXPECT_TRUE(w.trapped().trap_of.empty());
}

// The registered shields lay the prefabs' traps: the kind, the section's
// trap record and the victim held from the start.
TEST(TrappingShields, PrefabSourcesLayIceAndWebTrapsOfTheirKinds) {
  struct Row {
    const char* name;
    inventory::ItemType shield;
    double chance;
    entities::EntityType kind;
    bool spider;
  };
  const Row rows[] = {
      {"ice", item::IceShield, 0.1, entities::EntityType::IceTrap, false},
      {"web", item::SpiderShield, 0.15, entities::EntityType::WebTrap, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShieldTrapWorld w(row.shield);
    entities::LaidTrapBundle kinds;  // every component kind of a laid trap
    std::apply([&](auto&... c) { (w.world.register_component<std::remove_cvref_t<decltype(c)>>(), ...); },
               kinds.components());
    w.world.insert_resource(Config::from_json_text(R"({"entities": {"icetrap": {"trap": {"damage": 3.0}},
                                                                  "webtrap": {"trap": {"damage": 4.0}}}})")
                                .value());
    w.hit(w.foe, w.carrier, 10);
    random::seed_thread_generator(seed_with_draw(true, row.chance));
    if (row.spider) {
      SpiderShieldSystem(web_trap_prefabs()).run(w.world);
    } else {
      IceShieldSystem(ice_trap_prefabs()).run(w.world);
    }
    const auto holding = w.traps_holding(w.foe);
    ASSERT_EQ(holding.size(), 1u);
    EXPECT_EQ(w.world.get<entities::EntityTypeComponent>(holding[0])->kind, row.kind);
    EXPECT_EQ(w.world.get<traps::TrapComponent>(holding[0])->damage, row.spider ? 4.0f : 3.0f);
    EXPECT_EQ(w.world.get<TransformComponent>(holding[0])->position.value, (Vec2{5, 6}));
  }
}

}  // namespace
}  // namespace velmoran::modules::shield
