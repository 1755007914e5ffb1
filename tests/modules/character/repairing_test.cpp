// Repairing on foot: the health a repair gives, who is told, the one
// experience event, what wears, the phases around the repair, and walking.
#include "modules/character/systems/character_normal_repairing.h"

#include <gtest/gtest.h>

#include <vector>

#include "action_fixtures.h"

namespace velmoran::modules::character {
namespace repairing_cases {

using namespace testing;
using inventory::ItemActionKind;
using inventory::ItemInfo;

// Walls gain health from this item's repair action. The kind number comes back in the notice and
// the event when the tool breaks.
constexpr inventory::ItemType kHammer = 11;
// Factors on the stamina cost of a repair. The cases below expect the undiscounted price of 5,
// from 100 down to 95, so a factor applied without its hat, buff or skill would show up there.
constexpr StaminaCostMultipliers kRepairDiscounts{.skill = 0.5f, .buff = 0.5f, .magic_hat = 0.5f, .eagle_hat = 0.2f};

// The 10 is the health one repair gives, as in 50 to 60 below. A durability of -1 means the tool
// does not wear, so cases that are not about wear can leave the argument out.
ItemInfo hammer(std::int32_t durability = -1) { return tool(kHammer, ItemActionKind::repair, 10.0f, durability); }

// Each case builds a new world, because notices, events or wear left over from an earlier repair
// would upset its counts. One run() is one step of the system, which is why the timing cases count
// calls.
struct RepairWorld : ActionWorld {
  CharacterNormalRepairingSystem system{kRepairDiscounts, database};
  void run() { system.run(world); }

  // IgnoreExp does not block the repair: such a wall still gains health, but it does not earn the
  // repairer experience.
  ecs::Entity wall(Vec2 at, float health, float max_health, bool ignore_exp = false) {
    const ecs::Entity e = ignore_exp ? thing(at, 0.3f, {tags::Tag::Repairable, tags::Tag::IgnoreExp})
                                     : thing(at, 0.3f, {tags::Tag::Repairable});
    set_health(e, health, max_health);
    return e;
  }
};

// The gain is 10 x (1 + damage_bonus), cut off at the maximum: with a bonus of 0.5 it is 15, so 50
// becomes 65. A gap of less than 0.1, such as 99.95 of 100, is closed without a notice.
TEST(Repairing, HealthRestoredByLevelBonusUpToTheMaximum) {
  struct Case {
    const char* name;
    float health, damage_bonus;
    float after;
    bool notice;
  };
  const Case cases[] = {
      {"50 + 10", 50.0f, 0.0f, 60.0f, true},
      {"95 + 10 stops at 100", 95.0f, 0.0f, 100.0f, true},
      {"level bonus 0.5", 50.0f, 0.5f, 65.0f, true},
      {"full health is left alone", 100.0f, 0.0f, 100.0f, false},
      {"within 0.1 counts as full", 99.95f, 0.0f, 100.0f, false},
  };
  for (const Case& c : cases) {
    RepairWorld w;
    // The state starts in the phase that does the repair, so a single run() shows the whole
    // result. Starting at durability 5 makes one point of wear visible as 4.
    const ecs::Entity e = w.character(holding(hammer(5)), firing(NormalAction::Repairing));
    w.world.get_mut<experience::ExperienceComponent>(e)->damage_bonus = c.damage_bonus;
    const ecs::Entity target = w.wall({52.0f, 50.0f}, c.health, 100.0f);
    w.run();
    EXPECT_FLOAT_EQ(w.health(target), c.after) << c.name;
    const auto notices = w.repair_notices();
    // This has to be an ASSERT: notices[0] is read next, and a wrong count must end the test
    // before that.
    ASSERT_EQ(notices.size(), c.notice ? 1u : 0u) << c.name;
    if (c.notice) {
      EXPECT_EQ(notices[0].from, w.id(e));
      EXPECT_EQ(notices[0].to, w.id(target));
      // The two sides are named by id, while the audience is given as the entity handle of the
      // target, not of the repairer.
      EXPECT_EQ(notices[0].viewers_of, target);
    }
    // A full target counts as repaired too: experience and wear.
    const auto experience = w.experience();
    ASSERT_EQ(experience.size(), 1u) << c.name;
    EXPECT_EQ(experience[0].kind, experience::ExperienceKind::Repair);
    EXPECT_EQ(experience[0].entity, e);
    EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, 4) << c.name;
    EXPECT_FLOAT_EQ(w.stamina(e).stamina.value, 95.0f) << c.name;
  }
}

// Experience is decided once for the whole swing: one target that does not ignore it is enough for
// the single event, and a second such target adds nothing.
TEST(Repairing, OneExperienceEventPerRepairAndNoneForIgnoredTargets) {
  struct Case {
    const char* name;
    bool first_ignores, second_ignores;
    std::size_t events;
  };
  const Case cases[] = {
      {"two targets", false, false, 1},
      {"one ignores experience", true, false, 1},
      {"both ignore experience", true, true, 0},
  };
  for (const Case& c : cases) {
    RepairWorld w;
    const ecs::Entity e = w.character(holding(hammer()), firing(NormalAction::Repairing));
    const ecs::Entity a = w.wall({52.0f, 50.0f}, 50.0f, 100.0f, c.first_ignores);
    // Both walls are within reach of the same swing, so each gains 10 health and sends its own
    // notice, even where the experience is withheld.
    const ecs::Entity b = w.wall({51.7f, 50.9f}, 50.0f, 100.0f, c.second_ignores);
    w.run();
    EXPECT_FLOAT_EQ(w.health(a), 60.0f) << c.name;
    EXPECT_FLOAT_EQ(w.health(b), 60.0f) << c.name;
    EXPECT_EQ(w.experience().size(), c.events) << c.name;
    EXPECT_EQ(w.repair_notices().size(), 2u) << c.name;
    (void)e;
  }
}

// Three things must stay untouched: the repairer, a damaged thing without the tag, and a tagged
// thing without health.
TEST(Repairing, OnlyLiveRepairableTargetsWithHealthAndNeverTheRepairer) {
  RepairWorld w;
  const ecs::Entity e = w.character(holding(hammer(5)), firing(NormalAction::Repairing));
  // The repairer gets the tag and missing health as well, so it is left out for being the repairer
  // and not for lacking something. Tags are stored by entity index, not by the full handle.
  w.world.fetch_mut<tags::Tags>().set_entity_tags(e.index, std::vector{tags::Tag::Repairable});
  w.set_health(e, 50.0f, 100.0f);
  const ecs::Entity untagged = w.thing({52.0f, 50.0f});
  w.set_health(untagged, 50.0f, 100.0f);
  w.thing({51.7f, 50.9f}, 0.3f, {tags::Tag::Repairable});  // no health
  w.run();
  EXPECT_FLOAT_EQ(w.health(e), 50.0f);
  EXPECT_FLOAT_EQ(w.health(untagged), 50.0f);
  EXPECT_TRUE(w.repair_notices().empty());
  EXPECT_TRUE(w.experience().empty());
  // Nothing repaired: no wear, but the stamina is spent and the recovery runs.
  EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, 5);
  EXPECT_FLOAT_EQ(w.stamina(e).stamina.value, 95.0f);
  // The phase moves on whether or not something was hit, so a swing at nothing still costs the 0.4
  // of recovery.
  EXPECT_EQ(w.state(e).phase, phase::kPost);
  EXPECT_DOUBLE_EQ(w.state(e).timer, 0.4);
}

// The repair is applied in full before the tool's last point goes. The break then shows in three
// places: the emptied slot, the notice to the owner and the event for other systems.
TEST(Repairing, AToolOfDurabilityOneBreaksAfterItsFirstRepair) {
  RepairWorld w;
  const ecs::Entity e = w.character(holding(hammer(1)), firing(NormalAction::Repairing));
  w.wall({52.0f, 50.0f}, 50.0f, 100.0f);
  w.run();
  EXPECT_FALSE(w.inventory(e).grid.slots[0].stack.has_value());
  EXPECT_EQ(w.broken_notices(e), std::vector<inventory::ItemType>{kHammer});
  const auto broken = w.broken();
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0].item_type, kHammer);
  EXPECT_EQ(broken[0].broken_slot.grid_index, 0u);
}

// The item is looked up again when the repair is due, so a switch during the wind-up cancels it
// without cost. The recovery timer is set to 0, and the timer is tested before it is lowered: the
// second run still finds 0, the third finds it negative and returns to Stay.
TEST(Repairing, SwitchingAwayBeforeTheRepairSkipsItAndRecoversAtOnce) {
  RepairWorld w;
  inventory::InventoryComponent inventory = holding(hammer(5));
  inventory.active_index.value = 3;  // an empty slot: the bare hand
  const ecs::Entity e = w.character(std::move(inventory), firing(NormalAction::Repairing));
  const ecs::Entity target = w.wall({52.0f, 50.0f}, 50.0f, 100.0f);
  w.run();
  EXPECT_FLOAT_EQ(w.health(target), 50.0f);
  EXPECT_FLOAT_EQ(w.stamina(e).stamina.value, 100.0f);
  EXPECT_EQ(w.state(e).phase, phase::kPost);
  EXPECT_DOUBLE_EQ(w.state(e).timer, 0.0);
  w.run();
  EXPECT_EQ(w.state(e).phase, phase::kPost);  // 0 is not below 0 yet
  w.run();
  EXPECT_EQ(w.state(e).action, NormalAction::Stay);
}

// The first run finds 0, which is not below 0, and lowers it; the second finds it negative and
// enters the fire phase; the third repairs. Testing after the subtraction would make all of this
// one tick shorter.
TEST(Repairing, AZeroWindUpRepairsOnTheThirdTick) {
  RepairWorld w;
  const ecs::Entity e = w.character(holding(hammer()), timed_state(NormalAction::Repairing, 0.0));
  const ecs::Entity target = w.wall({52.0f, 50.0f}, 50.0f, 100.0f);
  w.run();
  w.run();
  EXPECT_FLOAT_EQ(w.health(target), 50.0f);
  w.run();
  EXPECT_FLOAT_EQ(w.health(target), 60.0f);
  EXPECT_EQ(w.state(e).phase, phase::kPost);
}

// Walking depends on the item in hand at the moment, not on the action: a sword switched to during
// a repair lets the character move.
TEST(Repairing, OnlyAOneHandedMeleeWeaponInHandWalks) {
  struct Case {
    const char* name;
    ItemInfo held;
    float x;
  };
  const Case cases[] = {
      {"the repair tool stands", hammer(), 0.0f},
      {"a one-handed sword walks", melee(1, 0.1, 0.1), 10.0f},
      {"a two-handed sword stands", melee(1, 0.1, 0.1, -1, inventory::HandType::twohanded), 0.0f},
  };
  for (const Case& c : cases) {
    RepairWorld w;
    // A timer of 5 keeps the state in its wind-up, so the velocity seen comes from the walking
    // rule alone.
    const ecs::Entity e = w.character(holding(c.held), timed_state(NormalAction::Repairing, 5.0));
    w.world.get_mut<InputComponent>(e)->move = {1.0f, 0.0f};
    w.run();
    EXPECT_FLOAT_EQ(w.velocity(e).x, c.x) << c.name;
  }
}

// Without one of its components the character drops out of the system's selection altogether: the
// phase stays at kFire and no part of the repair happens.
TEST(Repairing, ACharacterMissingAJoinedRecordIsNotAdvanced) {
  RepairWorld w;
  const ecs::Entity e = w.character(holding(hammer()), firing(NormalAction::Repairing));
  w.world.remove<network::NetworkComponent>(e);
  const ecs::Entity target = w.wall({52.0f, 50.0f}, 50.0f, 100.0f);
  w.run();
  EXPECT_FLOAT_EQ(w.health(target), 50.0f);
  EXPECT_EQ(w.state(e).phase, phase::kFire);
}

}  // namespace repairing_cases
}  // namespace velmoran::modules::character
