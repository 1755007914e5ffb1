// What the end of each request pipeline counts in the player's statistics: a
// craft its items made, a purchase one of its kind, a building one when it
// stands (at once, or when its scaffold becomes it); nothing for a player
// without an id or one that is gone.
#include <gtest/gtest.h>

#include "entities/bundle.h"
#include "entities/walls.h"
#include "modules/building/systems/build_system.h"
#include "modules/building/systems/scaffold_system.h"
#include "modules/crafting/pipeline_world.h"
#include "modules/crafting/systems/craft.h"
#include "modules/crafting/systems/shop.h"
#include "modules/crafting/transaction_records.h"
#include "modules/stats/components.h"

namespace velmoran::modules::crafting {
namespace statistics_hooks_cases {

using entities::EntityType;
using inventory::item::Log;
using inventory::item::Sword;

// The statistics live in a resource of the world, not in the systems, so they outlast the systems
// that the tests build anew for each run.
struct HookWorld : testing::PipelineWorld {
  HookWorld() {
    world.insert_resource(stats::StatisticsData{});
    items.records[Sword] = testing::item_record(Sword, 1);
    items.records[Log] = testing::item_record(Log, 100);
    Recipe logs;  // one craft gives 5 logs out of nothing
    logs.count = 5;
    world.fetch_mut<Recipes>().recipes[Log] = logs;
    // Both bundles are needed: a building with a build time exists as a scaffold before it becomes
    // a wall.
    entities::register_bundle_components<entities::WallBundle>(world);
    entities::register_bundle_components<entities::ScaffoldBundle>(world);
    // The default record has no build time, so a wall stands at once unless a test sets one.
    world.fetch_mut<building::BuildingsConfiguration>().buildings[EntityType::WoodWall] = building::BuildingRecord{};
  }
  // Statistics are kept by this id, not by the entity. A player made by player() alone has none,
  // which the last test relies on.
  ecs::Entity player_with_id(std::uint64_t id) {
    const ecs::Entity p = player();
    world.insert(p, id::IdComponent{id});
    return p;
  }
  // The tests that expect nothing to be counted look at the resource's records themselves instead
  // of asking for one player's entry.
  stats::UserStatisticsData& record(std::uint64_t id) {
    return stats::find_statistics(world.fetch_mut<stats::StatisticsData>(), id);
  }
  // Queues the request on the player and handles it in the same call. It does not call maintain(),
  // so a caller that goes on to run the scaffold system does that first.
  void build(ecs::Entity p, EntityType kind) {
    world.write<building::BuilderComponent>().get_mut(p)->requests.push_back(
        building::BuildRequest{1, entities::entity_type_code(kind), 1.0f, 1.0f, 0.0f, false});
    building::BuildSystem(0).run(world);
  }
};

// The count is of items, not of crafts: 3 crafts of 5 logs give 15, and one more gives 5, so 20 in
// a single entry. The second run has to add to the entry, not replace it.
TEST(StatisticsHooks, ACraftCountsTheItemsItMade) {
  HookWorld w;
  const ecs::Entity p = w.player_with_id(40);
  w.world.write<CraftComponent>().get_mut(p)->requests.push_back(CraftRequest{1, Log, 3});
  CraftSystem(0, w.items).run(w.world);
  w.world.write<CraftComponent>().get_mut(p)->requests.push_back(CraftRequest{2, Log, 1});
  CraftSystem(0, w.items).run(w.world);
  EXPECT_EQ(w.record(40).craft, (stats::StatisticCounts{{static_cast<std::uint32_t>(Log), 20}}));
}

TEST(StatisticsHooks, APurchaseHandedOverCountsOnceAndARefusedOneNot) {
  HookWorld w;
  const ecs::Entity p = w.player_with_id(41);
  // The name and the entity are the ones the queued answers carry.
  w.sign_in(p, "u");
  w.world.insert_resource(authentication::ResponseQueue{});
  const auto purchase = encode_purchase(PurchaseRecord{5, Log, 4, 12});
  auto& answers = w.world.fetch_mut<authentication::ResponseQueue>().answers;
  // The answers are put in the queue by hand, so no purchase has to be requested first. Both carry
  // the same purchase and are handled in one run; only their outcomes differ.
  answers.push_back(authentication::response::ShopTransactionDone{
      "u", purchase, p, authentication::Outcome<authentication::CoinsValue>::done({88, 1})});
  answers.push_back(authentication::response::ShopTransactionDone{
      "u", purchase, p, authentication::Outcome<authentication::CoinsValue>::failed()});
  ShopSystem(w.items).run(w.world);
  // A purchase adds 1 whatever the numbers in its record are, and the failed answer adds nothing.
  EXPECT_EQ(w.record(41).shop, (stats::StatisticCounts{{static_cast<std::uint32_t>(Log), 1}}));
}

TEST(StatisticsHooks, ABuildingCountsOnceWhenItStands) {
  HookWorld w;
  const ecs::Entity p = w.player_with_id(42);
  const auto wall = static_cast<std::uint32_t>(entities::entity_type_code(EntityType::WoodWall));
  w.build(p, EntityType::WoodWall);
  EXPECT_EQ(w.record(42).build, (stats::StatisticCounts{{wall, 1}})) << "made at once";

  // With a build time it stands as a scaffold first: counted when that becomes the wall.
  w.world.fetch_mut<building::BuildingsConfiguration>().buildings[EntityType::WoodWall].build_time = 0.5;
  // The build time set above applies from this request on; the wall that already stands is not
  // affected.
  w.build(p, EntityType::WoodWall);
  w.world.maintain();
  // Still the 1 from the first wall: putting up a scaffold is not counted.
  EXPECT_EQ(w.record(42).build.at(wall), 1u);
  building::ScaffoldSystem scaffolds(1.0f);
  // One tick of 1.0 s is longer than the build time of 0.5 s, so a single run finishes the
  // scaffold.
  w.world.fetch_mut<core::gameworld::Time>().delta = 1.0;
  scaffolds.run(w.world);
  w.world.maintain();
  EXPECT_EQ(w.record(42).build.at(wall), 2u);
}

// Both halves end with a look at the whole table, so an entry under any id would fail the test,
// not just one under the id in use.
TEST(StatisticsHooks, NothingIsCountedForAPlayerWithoutAnIdOrOneThatIsGone) {
  HookWorld w;
  const ecs::Entity without_id = w.player();
  w.build(without_id, EntityType::WoodWall);
  w.world.write<CraftComponent>().get_mut(without_id)->requests.push_back(CraftRequest{1, Log, 1});
  CraftSystem(0, w.items).run(w.world);
  // The wall and the logs are both made by a player without an id, so this covers the building and
  // the crafting hook together.
  EXPECT_TRUE(w.world.fetch<stats::StatisticsData>().records.empty());

  // A scaffold whose owner left before it finished.
  const ecs::Entity owner = w.player_with_id(43);
  w.world.fetch_mut<building::BuildingsConfiguration>().buildings[EntityType::WoodWall].build_time = 0.5;
  w.build(owner, EntityType::WoodWall);
  w.world.maintain();
  // The order matters: the scaffold is put up while its owner is still there, and the owner is
  // gone before the scaffold finishes. The owner had an id, so an entry for 43 would appear here
  // if the count were taken when building began.
  w.world.delete_entity(owner);
  w.world.maintain();
  building::ScaffoldSystem scaffolds(1.0f);
  w.world.fetch_mut<core::gameworld::Time>().delta = 1.0;
  scaffolds.run(w.world);
  EXPECT_TRUE(w.world.fetch<stats::StatisticsData>().records.empty());
}

}  // namespace statistics_hooks_cases
}  // namespace velmoran::modules::crafting
