// The ice and web shields: who gets trapped, the draws they take, and the
// IceTrap and WebTrap prefabs they lay.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "entities/bundle.h"
#include "entities/components.h"
#include "entities/traps.h"
#include "modules/shield/systems/trapping_shields.h"
#include "modules/traps/trap_world.h"
#include "utils/random.h"

namespace velmoran::modules::shield {
namespace {

using traps::testing::TrapWorld;
namespace item = inventory::item;

// The item has a kind but neither action nor durability, as the trapping shields go by the kind in
// the slot alone.
inventory::ItemInfo plain_item(inventory::ItemType kind) {
  inventory::ItemInfo info;
  info.item_type = kind;
  return info;
}

// One carrier with the given shield and one foe that may be trapped. Both systems are prepared, so
// a test can run either of them, or swap the shield in the slot, without further set-up.
struct ShieldTrapWorld : TrapWorld {
  ecs::Entity carrier, foe;

  explicit ShieldTrapWorld(inventory::ItemType shield) {
    prepare<IceShieldSystem, SpiderShieldSystem>();
    entities::register_bundle_components<entities::LaidTrapBundle>(world);  // what a laid trap is made of
    carrier = shield_carrier(plain_item(shield));
    // The checks on a laid trap compare its position with this one, so the two must be changed
    // together.
    foe = walker({5, 6});
  }
  // The traps in the world once its maintenance has run.
  int made() {
    world.maintain();
    int n = 0;
    ecs::join(world.entities(), world.read<traps::TrapComponent>())
        .each([&](ecs::Entity, const traps::TrapComponent&) { ++n; });
    return n;
  }
  // The entities holding `e` once the world's maintenance has run.
  std::vector<ecs::Entity> traps_holding(ecs::Entity e) {
    world.maintain();
    std::vector<ecs::Entity> out;
    ecs::join(world.entities(), world.read<traps::TrapComponent>())
        .each([&](ecs::Entity t, const traps::TrapComponent& trap) {
          // A trap may hold nobody, so held is tested before its entity is read.
          if (trap.held && trap.held->entity == e) out.push_back(t);
        });
    return out;
  }
};

// How often a draw is won: first draws of generators seeded 0, 1, 2, ...
// that fall below `chance` (or not).
std::uint32_t seed_with_draw(bool below, double chance) {
  // Searches without an upper limit, so the chance must be one that a draw can really fall below,
  // or not fall below, as asked.
  for (std::uint32_t seed = 0;; ++seed) {
    random::seed_thread_generator(seed);
    if ((random::uniform_draw() < chance) == below) {
      // The trial draw has moved the generator on. Seeding again puts it back, so that the next
      // draw, the one the system takes, is the very draw that was tested.
      random::seed_thread_generator(seed);
      return seed;
    }
  }
}

// Outcome and draw are kept apart because an attacker can be turned down before the draw or after
// it. Moving such a check across the draw leaves the traps the same but shifts the random numbers
// of everything that follows.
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

// Runs one hit per case with a seed whose first draw wins. A case without a trap therefore fails
// on its own condition and not by bad luck.
template <class System>
void run_cases(inventory::ItemType shield, double chance, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShieldTrapWorld w(shield);
    // The set-up comes before the hit and the seeding, so whatever it does to the world cannot use
    // up the winning draw.
    c.setup(w);
    System system;
    w.hit(w.foe, w.carrier, 10);
    const std::uint32_t seed = seed_with_draw(true, chance);
    random::seed_thread_generator(seed);
    // State just before the run; any draw the system takes makes the live generator differ from
    // it.
    random::Generator untouched = random::thread_generator();
    system.run(w.world);
    EXPECT_EQ(w.made(), c.trapped ? 1 : 0);
    EXPECT_EQ(random::thread_generator() == untouched, !c.draws);
    EXPECT_EQ(w.events().size(), 1u);  // the list is only read
    if (!c.trapped) continue;
    const auto holding = w.traps_holding(w.foe);
    ASSERT_EQ(holding.size(), 1u);
    const auto& trap = *w.world.get<traps::TrapComponent>(holding[0]);
    // The victim is recorded three ways, and all must agree: its id in the trap, the trap's held
    // entity, and the map from victim to trap.
    EXPECT_EQ(trap.trapped_id.value, *w.world.fetch<id::EntityTable>().id_of(w.foe));
    EXPECT_EQ(w.world.get<TransformComponent>(holding[0])->position.value, (Vec2{5, 6}));
    EXPECT_EQ(w.trapped().trap_of.at(w.foe), holding[0]);
    EXPECT_TRUE(w.held(w.foe));
  }
}

// The ice shield draws first and looks at the attacker afterwards, so even a team mate or an
// attacker already held uses up a draw. Only a carrier with another shield takes none. The
// WebTrappable tag is what counts here; IceTrappable alone is not enough.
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

// Unlike the ice shield, this one turns down team mates and attackers already held before it
// draws. Vehicle, buff, tags and a missing id are still looked at after the draw.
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
             // Only the table entry goes and the IdComponent stays, so it is the lookup in the
             // table that stops the trap. The ice case removes the component instead.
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
    // The seed settles the first draw, for the foe's hit, as a loss. The carrier's hit on itself
    // comes second and must not reach a draw.
    random::seed_thread_generator(seed_with_draw(false, ice ? kIceShieldChance : kSpiderShieldChance));
    if (ice) {
      IceShieldSystem().run(w.world);
    } else {
      SpiderShieldSystem().run(w.world);
    }
    EXPECT_EQ(w.made(), 0);
  }
}

// Ten unrelated hits in one tick: about one ice trap per ten hits over many
// ticks; one trap at most per attacker.
TEST(IceShield, AboutOneHitInTenMakesATrap) {
  // Seeded once, outside the loop: seeding on each tick would repeat the same draw 400 times.
  random::seed_thread_generator(77);
  int ticks_with_a_trap = 0;
  constexpr int kTicks = 400;
  for (int tick = 0; tick < kTicks; ++tick) {
    // A fresh world for each tick, because a foe caught once is held and could not be trapped
    // again. Each world sees one hit, so made() adds 0 or 1.
    ShieldTrapWorld w(item::IceShield);
    IceShieldSystem system;
    w.hit(w.foe, w.carrier, 10);
    system.run(w.world);
    ticks_with_a_trap += w.made();
  }
  // At a chance of 0.1 about 40 of the 400 ticks should lay a trap; the limits allow 25 to 55.
  EXPECT_GT(ticks_with_a_trap, kTicks * 0.06);
  EXPECT_LT(ticks_with_a_trap, kTicks * 0.14);
}

TEST(TrappingShields, SeveralWonDrawsInOneTickMakeOneTrapPerAttacker) {
  for (const bool ice : {true, false}) {
    SCOPED_TRACE(ice ? "ice" : "spider");
    ShieldTrapWorld w(ice ? item::IceShield : item::SpiderShield);
    // Sixty hits give about 6 won draws for ice at 0.1 and about 9 for the spider at 0.15. All
    // fall in one run, so the system has to notice within that run that it has already caught this
    // attacker.
    for (int i = 0; i < 60; ++i) w.hit(w.foe, w.carrier, 10);
    random::seed_thread_generator(5);
    if (ice) {
      IceShieldSystem().run(w.world);
    } else {
      SpiderShieldSystem().run(w.world);
    }
    EXPECT_EQ(w.made(), 1);
    EXPECT_EQ(w.traps_holding(w.foe).size(), 1u);
  }
}

// The shields lay the prefabs' traps: the kind, the section's trap record,
// the attacker's position field as it was and the attacker held from the start.
TEST(TrappingShields, TheyLayIceAndWebTrapsFromTheirSections) {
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
    // The two sections carry different damage, 3 and 4, so a shield that read the other one's
    // section would be noticed.
    w.world.insert_resource(Config::from_json_text(R"({"entities": {"icetrap": {"trap": {"damage": 3.0}},
                                                                  "webtrap": {"trap": {"damage": 4.0}}}})")
                                .value());
    w.hit(w.foe, w.carrier, 10);
    // The chance of the row only picks the seed. It has to match the system's own chance, or the
    // chosen draw may no longer win there.
    random::seed_thread_generator(seed_with_draw(true, row.chance));
    auto& foe_position = w.world.get_mut<TransformComponent>(w.foe)->position;
    // Puts the flags into a known state. The trap is expected to show the same pair, so the whole
    // position field must be carried over and not only its coordinates.
    foe_position.dirty = false;
    foe_position.is_setted = true;
    if (row.spider) {
      SpiderShieldSystem().run(w.world);
    } else {
      IceShieldSystem().run(w.world);
    }
    const auto holding = w.traps_holding(w.foe);
    ASSERT_EQ(holding.size(), 1u);
    EXPECT_EQ(w.world.get<entities::EntityTypeComponent>(holding[0])->kind, row.kind);
    EXPECT_EQ(w.world.get<traps::TrapComponent>(holding[0])->damage, row.spider ? 4.0f : 3.0f);
    const auto& position = w.world.get<TransformComponent>(holding[0])->position;
    EXPECT_EQ(position.value, (Vec2{5, 6}));
    EXPECT_FALSE(position.dirty);
    EXPECT_TRUE(position.is_setted);
    EXPECT_EQ(w.world.get<traps::TrapComponent>(holding[0])->trapped_id.value,
              w.world.get<id::IdComponent>(w.foe)->id);
    EXPECT_EQ(w.trapped().trap_of.at(w.foe), holding[0]);
  }
}

}  // namespace
}  // namespace velmoran::modules::shield
