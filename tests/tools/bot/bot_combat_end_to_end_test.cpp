// Hits shaped on their way, as game clients see them: two bots start on one
// spawn point, one crafts its equipment from nothing (hats and shields go
// straight into their slots) and the other walks up and punches it. Spikes
// strike back, a hat makes every blow critical, a blow pierces a shield and
// breaks it at its last point of durability, a badly hurt wearer of the
// illusion hat fakes its death, a bot walking into a trap on the map is
// caught and held, and a blow on a spider shield can lay a web trap on the
// attacker.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "entities/kinds.h"
#include "modules/inventory/item_kinds.h"
#include "modules/network/protos/craft.msg.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "tools/bot/bot_end_to_end.h"

namespace velmoran::bot {
namespace {

using namespace e2e;

// The notices of shaped hits one bot is told of.
struct CombatNotices {
  std::vector<protos::RPCCriticalDamage> criticals;
  std::vector<protos::RPCDamageThroughShield> pierced;
  std::vector<protos::RPCItemBroken> broken;
  std::vector<protos::RPCObjectSimulateDeath> faked_deaths;

  void see(const AnyMessage& m) {
    if (const auto* c = m.as<protos::RPCCriticalDamage>()) criticals.push_back(*c);
    if (const auto* p = m.as<protos::RPCDamageThroughShield>()) pierced.push_back(*p);
    if (const auto* b = m.as<protos::RPCItemBroken>()) broken.push_back(*b);
    if (const auto* f = m.as<protos::RPCObjectSimulateDeath>()) faked_deaths.push_back(*f);
  }
};

// Equipment crafted from nothing (the items' records, then the rest), with
// every blow critical under the nightmare hat and a long illusion.
constexpr const char* kEquipmentItems = R"(
    "spikehat": {"item_type": "spikehat", "stack": 1, "weight": 1.0, "durability": -1, "item_action": {"type": "hat"}},
    "nightmarehat": {"item_type": "nightmarehat", "stack": 1, "weight": 1.0, "durability": -1,
                     "item_action": {"type": "hat"}},
    "illusionhat": {"item_type": "illusionhat", "stack": 1, "weight": 1.0, "durability": -1,
                    "item_action": {"type": "hat"}},
    "coppershield": {"item_type": "coppershield", "stack": 1, "weight": 1.0, "durability": 1,
                     "item_action": {"type": "shield", "hand_type": "onehanded",
                                     "armor": {"absorb": 0.0, "resist": 0.5, "custom_resist": {}},
                                     "push": 1.0}})";
constexpr const char* kEquipmentRest = R"(
  "craft": {"spikehat": {"items": [], "count": 1}, "nightmarehat": {"items": [], "count": 1},
            "illusionhat": {"items": [], "count": 1}, "coppershield": {"items": [], "count": 1}},
  "hats": {"nightmarehat": {"critical_chance": 1.0}, "spikehat": {"mirror_damage": 0.3},
           "illusionhat": {"invulnerability_timeout": 30.0, "invisibility_timeout": 30.0}})";

class BotEndToEndCombat : public BotEndToEndOneSpawnPoint {
 protected:
  std::string override_settings() const override {
    // A bare hand that pierces shields.
    return R"({"spawning": {"search_free_position": false}, "items": {"hand": {"item_action": {)"
           R"("ignore_shield_chance": 1.0, "damage": )" +
           std::to_string(hand_damage()) + "}}," + kEquipmentItems + "}," + kEquipmentRest + "}";
  }
  virtual float hand_damage() const { return 10.0f; }

  // Crafts one `kind` from nothing; true once the bot's inventory shows it in
  // the hat or shield slot.
  static bool craft_and_wear(BotFleet& bots, int bot, inventory::ItemType kind) {
    protos::InputCraftRequest craft;
    craft.id = kind;
    craft.item_type = kind;
    craft.count = 1;
    bots.send(bot, bots.session(bot).codec().encode_frame(craft));
    const InventoryView& held = bots.session(bot).inventory();
    return bots.run_until([&] { return held.hat == kind || held.shield == kind; }, 10s);
  }

  // Two bots on the spawn point, each seeing itself and the other.
  struct Duel {
    int puncher = 0;
    int target = 0;
    std::uint64_t puncher_id = 0;
    std::uint64_t target_id = 0;
    SeenWorld by_puncher;
    SeenWorld by_target;
    CombatNotices puncher_told;
    CombatNotices target_told;
  };
  void start_duel(BotFleet& bots, Duel& duel) {
    duel.puncher = bots.add(identity(0), 61, "127.0.0.1");
    duel.target = bots.add(identity(1), 62, "127.0.0.2");
    codec_ = std::make_unique<protos::FrameCodec>(settings_.frame_mask);
    bots.session(duel.puncher).on_message = [&](const AnyMessage& m) {
      duel.by_puncher.see(m, *codec_);
      duel.puncher_told.see(m);
    };
    bots.session(duel.target).on_message = [&](const AnyMessage& m) {
      duel.by_target.see(m, *codec_);
      duel.target_told.see(m);
    };
    bots.session(duel.puncher).steer(BotSteering{});
    bots.session(duel.target).steer(BotSteering{});
    ASSERT_TRUE(bots.run_until([&] {
      if (!bots.session(duel.puncher).spawned() || !bots.session(duel.target).spawned()) return false;
      duel.puncher_id = bots.session(duel.puncher).own_id().value_or(0);
      duel.target_id = bots.session(duel.target).own_id().value_or(0);
      return duel.by_puncher.at.contains(duel.puncher_id) && duel.by_puncher.at.contains(duel.target_id) &&
             duel.by_target.at.contains(duel.target_id);
    }, 30s)) << log();
  }
  bool punch_until(BotFleet& bots, Duel& duel, const std::function<bool()>& done) {
    return walk_up_and_punch(bots, duel.puncher, duel.by_puncher, duel.puncher_id, duel.target_id, done, 60s);
  }

  std::unique_ptr<protos::FrameCodec> codec_;
};

TEST_F(BotEndToEndCombat, ASpikeHatHurtsItsAttackerAndANightmareHatMakesEveryBlowCritical) {
  BotFleet bots = fleet();
  Duel duel;
  start_duel(bots, duel);
  ASSERT_TRUE(craft_and_wear(bots, duel.puncher, inventory::item::NightmareHat));
  ASSERT_TRUE(craft_and_wear(bots, duel.target, inventory::item::SpikeHat));

  // One blow: 10, 2 % harder at the puncher's level 1, doubled to 20.4 by the
  // critical hit, and 30 % of it comes back to the puncher from the spikes.
  // Both start at 102, their health once level 1 is applied.
  ASSERT_TRUE(punch_until(bots, duel, [&] {
    return !duel.target_told.criticals.empty() && duel.by_puncher.health.contains(duel.puncher_id) &&
           duel.by_puncher.health.at(duel.puncher_id) < 100.0f;
  })) << log();
  const protos::RPCCriticalDamage& critical = duel.target_told.criticals.front();
  EXPECT_EQ(critical.from, duel.puncher_id);
  EXPECT_EQ(critical.to, duel.target_id);
  // The target's own view of its health may trail the critical notice by a
  // replication tick: wait for the blow to show there.
  ASSERT_TRUE(bots.run_until([&] {
    return duel.by_target.health.contains(duel.target_id) && duel.by_target.health.at(duel.target_id) < 100.0f;
  }, 5s));
  EXPECT_LE(duel.by_target.health.at(duel.target_id), 102.0f - 20.4f + 1e-3f);
  EXPECT_LE(duel.by_puncher.health.at(duel.puncher_id), 102.0f - 6.12f + 1e-3f);
}

TEST_F(BotEndToEndCombat, APiercingBlowIsAnnouncedAndTheShieldBreaksAtItsLastPointOfDurability) {
  BotFleet bots = fleet();
  Duel duel;
  start_duel(bots, duel);
  ASSERT_TRUE(craft_and_wear(bots, duel.target, inventory::item::CopperShield));
  const InventoryView& target_inventory = bots.session(duel.target).inventory();
  EXPECT_EQ(target_inventory.shield_durability, 1);

  // The break reaches the owner at once, the piercing notice with the tick's
  // broadcasts: wait for all three.
  ASSERT_TRUE(punch_until(bots, duel, [&] {
    return !duel.target_told.broken.empty() && target_inventory.shield == -1 && !duel.target_told.pierced.empty();
  })) << log();
  EXPECT_EQ(duel.target_told.broken.front().item_type, static_cast<std::uint32_t>(inventory::item::CopperShield));
  EXPECT_EQ(duel.target_told.pierced.front().from, duel.puncher_id);
  EXPECT_EQ(duel.target_told.pierced.front().to, duel.target_id);
  EXPECT_TRUE(duel.puncher_told.broken.empty());  // the owner alone is told
}

// The bare hand takes 45 at a blow (45.9 at the puncher's level 1): the
// second leaves the target at 10 % of its 102.
class BotEndToEndIllusion : public BotEndToEndCombat {
 protected:
  float hand_damage() const override { return 45.0f; }
};

TEST_F(BotEndToEndIllusion, ABadlyHurtWearerOfTheIllusionHatFakesItsDeathAndTakesNoMoreBlows) {
  BotFleet bots = fleet();
  Duel duel;
  start_duel(bots, duel);
  ASSERT_TRUE(craft_and_wear(bots, duel.target, inventory::item::IllusionHat));

  ASSERT_TRUE(punch_until(bots, duel, [&] { return !duel.puncher_told.faked_deaths.empty(); }))
      << "target's health as the puncher saw it: "
      << (duel.by_puncher.health.contains(duel.target_id) ? duel.by_puncher.health.at(duel.target_id) : -1.0f) << "\n"
      << log();
  EXPECT_EQ(duel.puncher_told.faked_deaths.front().id, duel.target_id);
  // Blows keep coming while the wearer is invulnerable: it stays at 10.2.
  bots.run_until([] { return false; }, 2s);
  ASSERT_TRUE(duel.by_target.health.contains(duel.target_id));
  EXPECT_NEAR(duel.by_target.health.at(duel.target_id), 102.0f - 2 * 45.9f, 1e-3f);
}

// A web trap that catches characters stands on the map two tiles east of the
// one spawn point.
class BotEndToEndTrap : public BotEndToEndOneSpawnPoint {
 protected:
  std::string override_settings() const override {
    return R"({"spawning": {"search_free_position": false},
               "entities": {"webtrap": {"trap": {"tags": ["characters"], "auto_destroy": false}}}})";
  }
  void prepare_folder() override {
    BotEndToEndOneSpawnPoint::prepare_folder();
    add_map_objects(R"(<object id="900" name="test trap" class="webtrap" x="8960" y="9216"><point/></object>)");
  }
};

// The traps one bot sees: where each stands and whom it holds, now and in
// the message that brought it into view.
struct SeenTraps {
  std::map<std::uint64_t, std::pair<float, float>> at;
  std::map<std::uint64_t, std::optional<std::uint64_t>> holds;
  std::map<std::uint64_t, std::optional<std::uint64_t>> held_when_added;

  void see(const AnyMessage& m, const protos::FrameCodec& codec) {
    auto components = [&](std::uint64_t id, const auto& elements) {
      for (const auto& element : elements) {
        const AnyMessage component = codec.decode_message(element.msg);
        if (const auto* t = component.as<protos::TransformComponentRepl>(); t && t->position.size() == 2 && at.contains(id)) {
          at[id] = {t->position[0], t->position[1]};
        }
        if (const auto* trap = component.as<protos::TrapComponentRepl>(); trap && at.contains(id)) {
          holds[id] = trap->trapped_id ? std::optional(trap->trapped_id->value) : std::nullopt;
        }
      }
    };
    if (const auto* add = m.as<protos::ReplicateAdd>();
        add && add->type == entities::entity_type_code(entities::EntityType::WebTrap)) {
      at[add->id] = {0.0f, 0.0f};
      components(add->id, add->messages);
      held_when_added[add->id] = holds.contains(add->id) ? holds.at(add->id) : std::nullopt;
    }
    if (const auto* update = m.as<protos::ReplicateUpdate>()) components(update->id, update->messages);
  }
};

TEST_F(BotEndToEndTrap, ABotWalkingIntoATrapIsCaughtAndHeldWhereItStands) {
  BotFleet bots = fleet();
  const int walker = bots.add(identity(0), 61, "127.0.0.1");
  const protos::FrameCodec codec(settings_.frame_mask);
  SeenWorld seen;
  SeenTraps traps;
  bots.session(walker).on_message = [&](const AnyMessage& m) {
    seen.see(m, codec);
    traps.see(m, codec);
  };
  bots.session(walker).steer(BotSteering{});
  std::uint64_t me = 0;
  ASSERT_TRUE(bots.run_until([&] {
    me = bots.session(walker).own_id().value_or(0);
    return bots.session(walker).spawned() && seen.at.contains(me) && !traps.at.empty();
  }, 30s)) << log();
  const std::uint64_t trap = traps.at.begin()->first;
  ASSERT_TRUE(traps.holds.contains(trap));
  EXPECT_EQ(traps.holds.at(trap), std::nullopt);

  // Walk onto the trap until it reports holding the walker.
  ASSERT_TRUE(bots.run_until([&] {
    const auto [x, y] = seen.at.at(me);
    const auto [tx, ty] = traps.at.at(trap);
    const float gap = std::max(std::hypot(tx - x, ty - y), 0.01f);
    bots.session(walker).steer(BotSteering{.move = {(tx - x) / gap, (ty - y) / gap}, .look = {tx - x, ty - y}});
    return traps.holds.at(trap) == me;
  }, 30s)) << log();

  // Held: walking away leaves it where the trap is.
  bots.session(walker).steer(BotSteering{.move = {-1.0f, 0.0f}});
  bots.run_until([] { return false; }, 2s);
  const auto [x, y] = seen.at.at(me);
  const auto [tx, ty] = traps.at.at(trap);
  EXPECT_LT(std::hypot(tx - x, ty - y), 0.5f);
  EXPECT_EQ(traps.holds.at(trap), me);
}

// The target crafts a spider shield; the players carry the tag its web trap
// needs. Blows are light, so the target outlasts the draws.
class BotEndToEndSpiderShield : public BotEndToEndCombat {
 protected:
  std::string override_settings() const override {
    return R"({"spawning": {"search_free_position": false},
               "items": {"hand": {"item_action": {"ignore_shield_chance": 1.0, "damage": 1.0}},
                         "spidershield": {"item_type": "spidershield", "stack": 1, "weight": 1.0, "durability": -1,
                                          "item_action": {"type": "shield", "hand_type": "onehanded",
                                                          "armor": {"absorb": 0.0, "resist": 0.0,
                                                                    "custom_resist": {}},
                                                          "push": 0.0}}},
               "craft": {"spidershield": {"items": [], "count": 1}},
               "entities": {"player": {"tags": ["characters", "healable", "webtrappable"]}}})";
  }
};

TEST_F(BotEndToEndSpiderShield, ABlowOnASpiderShieldLaysAWebTrapHoldingTheAttacker) {
  BotFleet bots = fleet();
  Duel duel;
  start_duel(bots, duel);
  SeenTraps traps;
  bots.session(duel.puncher).on_message = [&](const AnyMessage& m) {
    duel.by_puncher.see(m, *codec_);
    duel.puncher_told.see(m);
    traps.see(m, *codec_);
  };
  ASSERT_TRUE(craft_and_wear(bots, duel.target, inventory::item::SpiderShield));

  // About one blow in seven lays the trap.
  ASSERT_TRUE(punch_until(bots, duel, [&] { return !traps.at.empty(); })) << log();
  const std::uint64_t trap = traps.at.begin()->first;
  // The trap's first message already names the puncher as its captive, and
  // it stands where the puncher stands.
  EXPECT_EQ(traps.held_when_added.at(trap), duel.puncher_id);
  ASSERT_TRUE(bots.run_until([&] { return duel.by_puncher.at.contains(duel.puncher_id); }, 5s));
  const auto [x, y] = duel.by_puncher.at.at(duel.puncher_id);
  const auto [tx, ty] = traps.at.at(trap);
  EXPECT_LT(std::hypot(tx - x, ty - y), 0.5f);
  EXPECT_EQ(traps.holds.at(trap), duel.puncher_id);
  EXPECT_EQ(traps.at.size(), 1u);  // one trap at a time holds the puncher
}

}  // namespace
}  // namespace velmoran::bot
