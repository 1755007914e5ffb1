// The bundled world end to end, in the steps players meet in it: a start pack
// for a player of the pvp mode who asks for it, the diamond on the minimap at
// night only (and strangers off it then), an arrow parried by a katana in the
// middle of a blow, and a boomerang that comes back at once when its thrower
// steps through one of the two portals it built. Players of the server's own
// world (bundled settings and map) connect over loopback WebSocket and are
// stepped through the real game loop; each check reads what the clients are
// really sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "entities/factory.h"
#include "modules/bullet/components.h"
#include "modules/health/components.h"
#include "modules/inventory/components.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/portal/components.h"
#include "modules/score/components.h"
#include "play_flow.h"
#include "support/test_ticket.h"

namespace velmoran::server::bundled_world_flow_test_cases {
namespace {

namespace inv = modules::inventory;
using play_flow::PlayFlow;

// The grid as the replicated inventory last told it: slot -> (kind, count).
std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> told_grid(const std::vector<AnyMessage>& heard) {
  std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> slots;
  for (const AnyMessage& m : heard) {
    const auto* update = m.as<protos::ReplicateInventory>();
    if (update == nullptr) continue;
    for (std::size_t i = 0; i < update->index.size(); ++i) {
      if (update->count[i] == 0) {
        slots.erase(update->index[i]);
      } else {
        slots[update->index[i]] = {update->type[i], update->count[i]};
      }
    }
  }
  return slots;
}

// The durabilities the client was told, in turn, for the slot while it held `kind`.
std::vector<std::int32_t> told_durabilities(const std::vector<AnyMessage>& heard, std::int32_t slot,
                                            inv::ItemType kind) {
  std::vector<std::int32_t> told;
  for (const AnyMessage& m : heard) {
    const auto* update = m.as<protos::ReplicateInventory>();
    if (update == nullptr) continue;
    for (std::size_t i = 0; i < update->index.size(); ++i) {
      if (update->index[i] != slot || update->type[i] != static_cast<std::int32_t>(kind)) continue;
      if (told.empty() || told.back() != update->durability[i]) {
        told.push_back(update->durability[i]);
      }
    }
  }
  return told;
}

class StartPackFlow : public PlayFlow {
 protected:
  // As enter(), with the spawn request's start resources as given.
  std::unique_ptr<Player> enter_asking(const std::string& user, bool start_resources) {
    auto player = std::make_unique<Player>();
    player->client = connect();
    const auto [spectator, challenge] = join(*player->client);
    sign_in(spectator, user);
    std::uint64_t id = 0;
    {
      std::lock_guard lock(game_->world->lock);
      id = game_->world->world.get<modules::id::IdComponent>(spectator)->id;
    }
    protos::Spawn request;
    request.nickname = "Alice";
    request.start_resources = start_resources;
    request.spawn_code = velmoran::testing::test_spawn_code(secret_, challenge);
    send(*player, request);
    EXPECT_TRUE(tick_until([&](ecs::World& w) {
      for (ecs::Entity e : connected(w)) {
        const auto* type = w.get<entities::EntityTypeComponent>(e);
        const auto* eid = w.get<modules::id::IdComponent>(e);
        if (type && type->kind == EntityType::Player && eid && eid->id == id && w.get<inv::InventoryComponent>(e)) {
          player->entity = e;
          player->id = id;
          return true;
        }
      }
      return false;
    }));
    return player;
  }
};

class PvpStartPackFlow : public StartPackFlow {
 protected:
  PvpStartPackFlow() { game_mode_ = "pvp"; }
};

// In the pvp mode a player who asks for the start pack is told a grid that
// holds the bundled one: the bow and the bandages in the first slots, the
// arrows and logs (items without an action) from slot 10 on. One who does
// not ask gets an empty grid.
TEST_F(PvpStartPackFlow, APlayerWhoAsksForItStartsWithTheBundledPack) {
  auto asking = enter_asking("pack-asker", true);
  auto plain = enter_asking("pack-plain", false);
  ASSERT_TRUE(asking->id && plain->id);
  const std::vector<Player*> both{asking.get(), plain.get()};
  const auto bundled = std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>>{
      {0, {inv::item::Bow, 1}}, {1, {inv::item::Bandage, 2}}, {10, {inv::item::Arrow, 20}}, {11, {inv::item::Log, 20}}};
  const auto shown = [](const auto& grid) {
    std::string text;
    for (const auto& [slot, held] : grid) {
      text += std::to_string(slot) + ":" + std::to_string(held.first) + "x" + std::to_string(held.second) + " ";
    }
    return text;
  };
  ASSERT_TRUE(run_until(both, [&] { return told_grid(asking->heard) == bundled; }))
      << "the client is told the start pack, not " << shown(told_grid(asking->heard));
  run(both, 5);
  EXPECT_EQ(told_grid(asking->heard), bundled);
  EXPECT_TRUE(told_grid(plain->heard).empty()) << "nothing for a player that did not ask";
  std::lock_guard lock(game_->world->lock);
  const auto& slots = game_->world->world.get<inv::InventoryComponent>(asking->entity)->grid.slots;
  ASSERT_TRUE(slots[0].stack);
  EXPECT_EQ(slots[0].stack->source, std::optional<std::string>("pack-asker")) << "it came in through its user";
}

// In the standard mode the pack is for newcomers without an account record,
// which this server does not let spawn: a signed-in player asking gets none.
TEST_F(StartPackFlow, ASignedInPlayerOfTheStandardModeGetsNoPack) {
  auto asking = enter_asking("standard-asker", true);
  ASSERT_TRUE(asking->id);
  run({asking.get()}, 20);
  EXPECT_TRUE(told_grid(asking->heard).empty());
}

// A diamond (a global point shown at night only) and a stranger stand on
// the map. By day the player's minimap lists the stranger and no diamond;
// once the day clock says night it lists the diamond (the zone spawner may
// have added more at the hour's change) and leaves the stranger out; by day
// again it is as it was. The viewer leads the scores, so that the stranger
// is not the leader, whom everybody sees.
TEST_F(PlayFlow, TheMinimapShowsTheDiamondAtNightAndHidesStrangersThen) {
  auto viewer = enter("minimap-viewer");
  auto stranger = enter("minimap-stranger");
  ASSERT_TRUE(viewer->id && stranger->id);
  const Vec2 at = position_of(viewer->entity);
  place(*stranger, {at.x + 6.0f, at.y});
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    w.get_mut<modules::score::ScoreComponent>(viewer->entity)->score.set(10);
    const ecs::Entity gem =
        entities::create_entity_of_type(EntityType::Diamond, w, entities::entity_config_prefix(EntityType::Diamond));
    w.get_mut<TransformComponent>(gem)->position.set({at.x + 40.0f, at.y});
  }
  const std::vector<Player*> both{viewer.get(), stranger.get()};
  const std::uint16_t diamond = entities::entity_type_code(EntityType::Diamond);
  const std::uint16_t player = entities::entity_type_code(EntityType::Player);
  const auto listed = [&](std::uint16_t kind) {
    const auto kinds = last_minimap_kinds(viewer->heard);
    return std::count(kinds.begin(), kinds.end(), kind);
  };
  // Two minimap intervals, so that the last message comes from a rebuild
  // that saw the hour set.
  const auto settle = [&](float hour) {
    set_hour(hour);
    viewer->heard.clear();
    run(both, 50);
  };

  settle(12.0f);
  EXPECT_EQ(listed(diamond), 0) << "no diamond by day";
  EXPECT_EQ(listed(player), 2) << "the viewer and the stranger by day";

  settle(0.0f);
  EXPECT_GE(listed(diamond), 1) << "the diamond at night";
  EXPECT_EQ(listed(player), 1) << "only the viewer itself at night";

  settle(12.0f);
  EXPECT_EQ(listed(diamond), 0);
  EXPECT_EQ(listed(player), 2);
}

// A player swinging a katana (a weapon that deflects) at an archer five units
// away, the archer shooting back: the arrows that meet the katana in the
// middle of a blow are parried. Each parry wears the katana by 2 (its client
// is told each step; a blow that strikes an arrow in flight wears it by 1),
// and the parried arrow becomes the swordsman's, sent the way it faces,
// towards the archer.
TEST_F(PlayFlow, AnArrowThatMeetsAKatanaInTheMiddleOfABlowIsParried) {
  auto sword = enter("parry-sword");
  auto archer = enter("parry-archer");
  ASSERT_TRUE(sword->id && archer->id);
  const std::vector<Player*> both{sword.get(), archer.get()};
  const Vec2 at = position_of(sword->entity);
  place(*archer, {at.x + 5.0f, at.y});
  unprotect(*sword);
  unprotect(*archer);
  for (const Player* p : both) {
    // Both stand what hits them: the arrows that come between two blows, and
    // the parried ones.
    std::lock_guard lock(game_->world->lock);
    auto* health = game_->world->world.get_mut<modules::health::HealthComponent>(p->entity);
    health->max_health.set(100000.0f);
    health->health.set(100000.0f);
  }
  const std::optional<std::int32_t> katana = give(*sword, inv::item::Katana, 1);
  const std::optional<std::int32_t> bow = give(*archer, inv::item::Bow, 1);
  ASSERT_TRUE(katana && bow);
  ASSERT_TRUE(give(*archer, inv::item::Arrow, 40));
  select(*sword, *katana);
  select(*archer, *bow);
  run(both, 2);
  hold_primary(*sword, true, {1, 0});
  hold_primary(*archer, true, {-1, 0});

  // Arrows the swordsman owns: parried ones.
  std::set<std::uint32_t> parried;
  const auto watch = [&] {
    std::lock_guard lock(game_->world->lock);
    const ecs::World& w = game_->world->world;
    ecs::join(w.entities(), w.read<modules::bullet::BulletComponent>(), w.read<modules::hierarchy::ChildComponent>())
        .each([&](ecs::Entity e, const modules::bullet::BulletComponent&, const modules::hierarchy::ChildComponent& c) {
          if (c.parent == sword->entity) parried.insert(e.index);
        });
  };
  const auto worn = [&] { return told_durabilities(sword->heard, *katana, inv::item::Katana); };
  // A parry takes 2; a blow that strikes an arrow in flight (and turns it) 1.
  const auto parries = [&] {
    const auto told = worn();
    std::size_t twos = 0;
    for (std::size_t i = 1; i < told.size(); ++i) twos += told[i - 1] - told[i] == 2 ? 1 : 0;
    return twos;
  };
  ASSERT_TRUE(run_until(both, [&] {
    watch();
    return parries() >= 2;
  }, 600)) << "no two parries in 30 seconds";
  hold_primary(*sword, false, {1, 0});
  hold_primary(*archer, false, {-1, 0});
  run(both, 5);

  const auto told = worn();
  ASSERT_GE(told.size(), 3u);
  EXPECT_EQ(told.front(), 150) << "a new katana";
  for (std::size_t i = 1; i < told.size(); ++i) {
    const std::int32_t wear = told[i - 1] - told[i];
    EXPECT_TRUE(wear == 1 || wear == 2) << "worn by " << wear;
  }
  EXPECT_FALSE(parried.empty()) << "a parried arrow flies for the swordsman";
}

// A player builds two portals (they link, as children of one owner), throws
// its boomerang away from them and steps onto one while the boomerang is far
// out: the boomerang is back in its slot in the tick that reads the trip,
// although it never came near, and the client is told so.
TEST_F(PlayFlow, ABoomerangComesBackAtOnceWhenItsThrowerStepsThroughAPortal) {
  auto thrower = enter("portal-thrower");
  ASSERT_TRUE(thrower->id);
  const std::vector<Player*> only{thrower.get()};
  ASSERT_TRUE(give(*thrower, inv::item::Rock, 30));
  ASSERT_TRUE(give(*thrower, inv::item::Diamond, 2));
  const auto first = build_beside(*thrower, EntityType::Portal, 3.0f);
  ASSERT_TRUE(first) << "a first portal";
  const auto second = build_beside(*thrower, EntityType::Portal, 3.0f, {first->side});
  ASSERT_TRUE(second) << "a second portal";
  ASSERT_TRUE(run_until(only, [&] {
    std::lock_guard lock(game_->world->lock);
    const auto* portal = game_->world->world.get<modules::portal::PortalComponent>(first->entity);
    return portal != nullptr && portal->link == second->entity;
  })) << "the two portals link";

  // Thrown along a side without a portal.
  Vec2 away{0, 0};
  for (const Vec2 side : kSides) {
    if (!(side == first->side) && !(side == second->side)) away = side;
  }
  const std::optional<std::int32_t> slot = give(*thrower, inv::item::Boomerang, 1);
  ASSERT_TRUE(slot);
  hold_primary(*thrower, false, away);
  run(only, 2);
  use_slot(*thrower, *slot);
  std::optional<ecs::Entity> boomerang;
  const auto boomerang_out = [&] {
    std::lock_guard lock(game_->world->lock);
    const ecs::World& w = game_->world->world;
    ecs::join(w.entities(), w.read<modules::bullet::BulletComponent>())
        .each([&](ecs::Entity e, const modules::bullet::BulletComponent& b) {
          if (b.movement_mode == modules::bullet::MovementMode::Boomerang) boomerang = e;
        });
    return boomerang.has_value();
  };
  ASSERT_TRUE(run_until(only, boomerang_out)) << "the boomerang is thrown";
  ASSERT_TRUE(run_until(only, [&] {
    return distance(position_of(*boomerang), position_of(thrower->entity)) > 5.0f;
  })) << "the boomerang flies out";
  EXPECT_EQ(told_count(thrower->heard, inv::item::Boomerang), 0) << "out of the inventory while it flies";

  place(*thrower, position_of(first->entity));
  const Vec2 far_at = position_of(*boomerang);
  int ticks = 0;
  ASSERT_TRUE(run_until(only, [&] {
    ++ticks;
    return told_count(thrower->heard, inv::item::Boomerang) == 1;
  }, 20)) << "the boomerang comes back";
  EXPECT_LE(ticks, 4) << "at once, not by flying back";
  std::lock_guard lock(game_->world->lock);
  const ecs::World& w = game_->world->world;
  EXPECT_FALSE(w.is_alive(*boomerang));
  const Vec2 landed = w.get<TransformComponent>(thrower->entity)->position.value;
  EXPECT_LT(distance(landed, w.get<TransformComponent>(second->entity)->position.value), 1.5f)
      << "the thrower went through to the other portal";
  EXPECT_GT(distance(far_at, landed), 3.0f) << "caught far from its thrower";
  const auto& grid = w.get<inv::InventoryComponent>(thrower->entity)->grid.slots;
  ASSERT_TRUE(grid[*slot].stack);
  EXPECT_EQ(grid[*slot].stack->kind(), inv::item::Boomerang) << "back in the slot it was thrown from";
}

}  // namespace
}  // namespace velmoran::server::bundled_world_flow_test_cases
