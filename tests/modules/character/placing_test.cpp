// Placing on foot: the three phases, the spot test (contact depth, groups,
// ignored kinds and tags, relations), the count of same-kind entities at the
// point, the deferred placement that makes the entity and takes the unit
// together, and the kinds whose shape or place cannot be had.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "character_fixtures.h"
#include "support/memory_log_capture.h"
#include "entities/components.h"
#include "modules/character/placement.h"
#include "modules/character/systems/character_normal_spawning.h"
#include "modules/drop/components.h"
#include "modules/physics/shape_queries.h"
#include "server/world_modules.h"

namespace velmoran::modules::character {
namespace placing_cases {

using namespace testing;
using entities::EntityType;
using inventory::InventoryComponent;
using inventory::ItemActionKind;
using physics::CollisionGroupKind;
using physics::CollisionShape;

constexpr inventory::ItemType kBoostPad = 31;
constexpr inventory::ItemType kSword = 1;
constexpr std::uint64_t kPlacerId = 501;
// The character stands at the origin facing +x; the spot is 2 units ahead.
constexpr Vec2 kSpot{2.0f, 0.0f};

constexpr const char* kSettings = R"({"entities": {
  "item": {"physics": {"shape": {"shape": "cuboid", "width": 1.0, "height": 1.0}}},
  "bag": {"physics": {"shape": {"shape": "circle", "radius": 0.5}}},
  "boostpad": {"physics": {"shape": {"shape": "triangle"}}}
}})";

inventory::ItemInfo placer_item(EntityType kind, std::vector<EntityType> ignore_types = {},
                                std::vector<tags::Tag> ignore_tags = {},
                                std::vector<tags::Tag> friend_ignore_tags = {}) {
  inventory::SpawnAction action;
  action.entity_type = kind;
  action.offset = 2.0f;
  action.ignore_types = std::move(ignore_types);
  action.ignore_tags = std::move(ignore_tags);
  action.friend_ignore_tags = std::move(friend_ignore_tags);
  return record(kBoostPad, ItemActionKind::spawn, action);
}

struct PlaceWorld {
  ecs::World world;
  inventory::ItemsDatabase database;
  CharacterNormalSpawningSystem system{database};
  std::uint64_t next_id = 900;

  PlaceWorld() {
    database.records[kHandItem] = melee(kHandItem, 0.2, 0.3);
    for (const auto& module : server::world_modules()) {
      for (const auto& kind : module.component_kinds) kind.register_kind(world);
    }
    world.insert_resource(*Config::from_json_text(kSettings));
    world.insert_resource(physics::PhysicsWorld{});
    world.insert_resource(physics::BodyOwnerMap{});
    world.insert_resource(tags::Tags{});
    world.insert_resource(id::EntityTable{});
    world.insert_resource(core::gameworld::PerfStatistics{});
  }

  physics::PhysicsWorld& bodies() { return world.fetch_mut<physics::PhysicsWorld>(); }

  ecs::Entity placer(InventoryComponent inventory, Vec2 at = {0.0f, 0.0f}, std::uint64_t id = kPlacerId) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, 0.0f));
    world.insert(e, CharacterComponent{.state = NormalState{.action = NormalAction::Spawning, .phase = phase::kFire}});
    world.insert(e, std::move(inventory));
    world.insert(e, id::IdComponent{id});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
    world.maintain();
    return e;
  }

  // A fixture entity with a static body of `shape` at `at`.
  ecs::Entity obstacle(Vec2 at, CollisionShape shape, EntityType kind = EntityType::Place,
                       physics::CollisionGroups groups = physics::collision_groups_for(CollisionGroupKind::DefaultGroup),
                       std::vector<tags::Tag> tags = {}, std::optional<ecs::Entity> owner = std::nullopt) {
    const ecs::Entity e = world.create_entity();
    physics::BodyDesc desc;
    desc.position = at;
    desc.status = physics::BodyStatus::Static;
    const physics::BodyHandle body = bodies().insert_body(desc);
    bodies().attach_collider(body, {.shape = shape, .groups = groups});
    world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, e};
    physics::PhysicsComponent physics = physics::new_physics_component();
    physics.body = body;
    physics.shape = shape;
    world.insert(e, physics);
    world.insert(e, entities::EntityTypeComponent{kind});
    world.insert(e, TransformComponent(at, 0.0f));
    world.insert(e, id::IdComponent{next_id});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), next_id++, e);
    world.fetch_mut<tags::Tags>().set_entity_tags(e.index, tags);
    if (owner) {
      hierarchy::ChildComponent child;
      child.parent = *owner;
      world.insert(e, child);
    }
    world.maintain();
    return e;
  }

  void tick() {
    system.run(world);
    world.maintain();
  }
  const NormalState& state(ecs::Entity e) const { return std::get<NormalState>(world.get<CharacterComponent>(e)->state); }
  InventoryComponent& inventory(ecs::Entity e) { return *world.get_mut<InventoryComponent>(e); }
  // Entities of the kind made by a placement (the fixtures carry a body handle).
  std::size_t placed_count(EntityType kind) const {
    std::size_t n = 0;
    for (auto [e, type, physics] :
         ecs::join(world.entities(), world.read<entities::EntityTypeComponent>(), world.read<physics::PhysicsComponent>())) {
      if (type.kind == kind && !physics.body) ++n;
    }
    return n;
  }
};

InventoryComponent holding(const inventory::ItemInfo& item, std::uint64_t count = 1, std::size_t slot = 0) {
  InventoryComponent inventory;
  put(inventory, slot, item, count);
  inventory.active_index.value = slot;
  return inventory;
}

std::uint64_t count_in(const InventoryComponent& inventory, std::size_t slot) {
  const auto& stack = inventory.grid.slots[slot].stack;
  return stack ? stack->count : 0;
}

std::size_t occurrences(const std::string& text, std::string_view line) {
  std::size_t n = 0;
  for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

TEST(Placing, WalksThreeTicksFromTheStartBackToStay) {
  PlaceWorld w;
  const ecs::Entity p = w.placer(holding(placer_item(EntityType::Item), 3));
  w.world.get_mut<CharacterComponent>(p)->state = NormalState{.action = NormalAction::Spawning, .phase = phase::kPre};

  w.tick();
  EXPECT_EQ(w.state(p).action, NormalAction::Spawning);
  EXPECT_EQ(w.state(p).phase, phase::kFire);
  EXPECT_EQ(w.placed_count(EntityType::Item), 0u);

  w.tick();  // the try; the entity is made at this tick's maintenance
  EXPECT_EQ(w.state(p).phase, phase::kPost);
  EXPECT_EQ(w.placed_count(EntityType::Item), 1u);
  EXPECT_EQ(count_in(w.inventory(p), 0), 2u);

  w.tick();
  EXPECT_EQ(w.state(p).action, NormalAction::Stay);
  EXPECT_EQ(w.placed_count(EntityType::Item), 1u);
}

TEST(Placing, TheEntityStandsAtTheSpotOwnedByThePlacerWithTheStacksIdentity) {
  PlaceWorld w;
  const ecs::Entity p = w.placer(holding(placer_item(EntityType::Item), 5), {10.0f, 20.0f});
  w.world.get_mut<TransformComponent>(p)->rotation.value = 1.5707964f;
  const std::string uuid = w.inventory(p).grid.slots[0].stack->uuid;
  w.tick();

  ASSERT_EQ(w.placed_count(EntityType::Item), 1u);
  ecs::Entity made;
  for (auto [e, type, physics] : ecs::join(w.world.entities(), w.world.read<entities::EntityTypeComponent>(),
                                           w.world.read<physics::PhysicsComponent>())) {
    if (type.kind == EntityType::Item) made = e;
  }
  const TransformComponent& at = *w.world.get<TransformComponent>(made);
  EXPECT_NEAR(at.position.value.x, 10.0f, 1e-5f);
  EXPECT_NEAR(at.position.value.y, 22.0f, 1e-5f);
  EXPECT_FLOAT_EQ(at.rotation.value, 1.5707964f);
  EXPECT_TRUE(at.position.is_setted && at.position.dirty && at.rotation.is_setted && at.rotation.dirty);
  const auto* child = w.world.get<hierarchy::ChildComponent>(made);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->parent, p);
  EXPECT_EQ(child->parent_id.value, kPlacerId);
  EXPECT_TRUE(child->parent_id.is_setted);
  EXPECT_FALSE(child->parent_id.dirty);
  EXPECT_EQ(w.world.get<drop::DropComponent>(made)->uuid, uuid);
  EXPECT_EQ(count_in(w.inventory(p), 0), 4u);
}

struct SpotCase {
  const char* name;
  float obstacle_x;  // centre of a 1 x 1 box on the line of the spot
  CollisionGroupKind groups;
  EntityType kind;
  std::vector<tags::Tag> tags;
  bool owned_by_placer;
  bool placed;
};

TEST(Placing, TheSpotIsBlockedOnlyByWhatReachesDeeperThanATenthIntoIt) {
  // The placed shape is a 1 x 1 box at the spot; a box centred 0.9 away
  // reaches 0.1 into it, one centred 0.875 away 0.125.
  const std::vector<SpotCase> cases = {
      {"touching at depth 0.1", kSpot.x + 0.9f, CollisionGroupKind::DefaultGroup, EntityType::Place, {}, false, true},
      {"just apart", kSpot.x + 1.5f, CollisionGroupKind::DefaultGroup, EntityType::Place, {}, false, true},
      {"depth 0.125", kSpot.x + 0.875f, CollisionGroupKind::DefaultGroup, EntityType::Place, {}, false, false},
      {"full overlap", kSpot.x, CollisionGroupKind::GroundGroup, EntityType::Place, {}, false, false},
      {"groups that never meet staticgroup", kSpot.x, CollisionGroupKind::ZeroGroup, EntityType::Place, {}, false,
       true},
      {"an ignored kind", kSpot.x, CollisionGroupKind::DefaultGroup, EntityType::Monument, {}, false, true},
      {"an ignored tag", kSpot.x, CollisionGroupKind::DefaultGroup, EntityType::Place, {tags::Tag::Floor}, false,
       true},
      {"an unrelated structure with a friend-ignored tag", kSpot.x, CollisionGroupKind::DefaultGroup,
       EntityType::Place, {tags::Tag::Buildings}, false, true},
      {"the placer's own structure with a friend-ignored tag", kSpot.x, CollisionGroupKind::DefaultGroup,
       EntityType::Place, {tags::Tag::Buildings}, true, false},
  };
  for (const SpotCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceWorld w;
    const ecs::Entity p = w.placer(
        holding(placer_item(EntityType::Item, {EntityType::Monument}, {tags::Tag::Floor}, {tags::Tag::Buildings}), 2));
    w.obstacle({c.obstacle_x, 0.0f}, CollisionShape::rectangle(0.5f, 0.5f), c.kind,
               physics::collision_groups_for(c.groups), c.tags, c.owned_by_placer ? std::optional(p) : std::nullopt);
    if (std::string(c.name) == "touching at depth 0.1") {
      const auto depth = physics::contact_depth(CollisionShape::rectangle(0.5f, 0.5f), {kSpot, 0.0f},
                                                CollisionShape::rectangle(0.5f, 0.5f), {{c.obstacle_x, 0.0f}, 0.0f}, 1.0f);
      ASSERT_TRUE(depth);
      ASSERT_LE(*depth, kPlacementBlockDepth);
      ASSERT_GT(*depth, 0.0999f);
    }
    w.tick();
    EXPECT_EQ(w.placed_count(EntityType::Item), c.placed ? 1u : 0u);
    EXPECT_EQ(count_in(w.inventory(p), 0), c.placed ? 1u : 2u);
    EXPECT_EQ(w.state(p).phase, phase::kPost);
  }
}

TEST(Placing, AMapWallWithoutOwnerAndThePlacerItselfNeverBlock) {
  PlaceWorld w;
  const ecs::Entity p = w.placer(holding(placer_item(EntityType::Item)));
  // The placer's own body reaches over the spot.
  physics::BodyDesc desc;
  const physics::BodyHandle own = w.bodies().insert_body(desc);
  w.bodies().attach_collider(own, {.shape = CollisionShape::circle(3.0f)});
  w.world.fetch_mut<physics::BodyOwnerMap>().owners[own] = {physics::BodyMode::Physics, p};
  physics::PhysicsComponent physics = physics::new_physics_component();
  physics.body = own;
  physics.shape = CollisionShape::circle(3.0f);
  w.world.insert(p, physics);
  // A wall of the map: a body nobody owns.
  desc.position = kSpot;
  desc.status = physics::BodyStatus::Static;
  const physics::BodyHandle wall = w.bodies().insert_body(desc);
  w.bodies().attach_collider(wall, {.shape = CollisionShape::rectangle(2.0f, 2.0f)});

  w.tick();
  EXPECT_EQ(w.placed_count(EntityType::Item), 1u);
}

TEST(Placing, FourEntitiesOfTheKindAtThePointAllowIt_AFifthPreventsIt) {
  for (const std::size_t crowd : {4u, 5u}) {
    SCOPED_TRACE(crowd);
    PlaceWorld w;
    // The crowd is of an ignored kind, so none of it blocks by overlap.
    w.placer(holding(placer_item(EntityType::Item, {EntityType::Item}), 2));
    for (std::size_t i = 0; i < crowd; ++i) {
      w.obstacle({kSpot.x + 0.1f * static_cast<float>(i), 0.0f}, CollisionShape::circle(0.5f), EntityType::Item);
    }
    // Entities of other kinds at the point do not count.
    w.obstacle(kSpot, CollisionShape::circle(0.5f), EntityType::Monument,
               physics::collision_groups_for(CollisionGroupKind::ZeroGroup));
    w.tick();
    EXPECT_EQ(w.placed_count(EntityType::Item), crowd < kMaxSameKindAtPoint ? 1u : 0u);
  }
}

TEST(Placing, TheUnitComesFromTheFirstStackOfTheKindAndTheLastUnitEmptiesItsSlot) {
  PlaceWorld w;
  InventoryComponent two_stacks = holding(placer_item(EntityType::Item), 3, 2);
  put(two_stacks, 0, placer_item(EntityType::Item), 1);
  const ecs::Entity p = w.placer(std::move(two_stacks));
  w.tick();
  EXPECT_FALSE(w.inventory(p).grid.slots[0].stack.has_value());
  EXPECT_EQ(count_in(w.inventory(p), 2), 3u);
  EXPECT_TRUE(w.inventory(p).grid.is_dirty);
  EXPECT_TRUE(w.inventory(p).grid.slots[0].is_dirty);
}

TEST(Placing, TwoPlacersInOneTickAtTheSamePointDoNotBlockEachOther) {
  PlaceWorld w;
  w.placer(holding(placer_item(EntityType::Item)), {0.0f, 0.0f}, 601);
  w.placer(holding(placer_item(EntityType::Item)), {0.0f, 0.0f}, 602);
  w.tick();
  EXPECT_EQ(w.placed_count(EntityType::Item), 2u);
}

TEST(Placing, AnItemThatPlacesNothingOnlyEndsTheAction) {
  PlaceWorld w;
  const ecs::Entity p = w.placer(holding(melee(kSword, 0.2, 0.3)));
  w.tick();
  EXPECT_EQ(w.state(p).phase, phase::kPost);
  EXPECT_EQ(w.world.lazy().size(), 0u);
  EXPECT_EQ(count_in(w.inventory(p), 0), 1u);
}

TEST(Placing, ASpotThatIsNoNumberPlacesNothing) {
  PlaceWorld w;
  inventory::ItemInfo item = placer_item(EntityType::Item);
  std::get<inventory::SpawnAction>(item.item_action.settings).offset = std::numeric_limits<float>::quiet_NaN();
  const ecs::Entity p = w.placer(holding(item));
  w.tick();
  EXPECT_EQ(w.state(p).phase, phase::kPost);
  EXPECT_EQ(w.placed_count(EntityType::Item), 0u);
  EXPECT_EQ(count_in(w.inventory(p), 0), 1u);
}

// The placement and its unit go together.
TEST(DeferredPlacement, APlacerGoneBeforeTheMaintenanceKeepsItsUnitAndNothingIsMade) {
  PlaceWorld w;
  const ecs::Entity p = w.placer(holding(placer_item(EntityType::Item), 2));
  w.system.run(w.world);
  EXPECT_EQ(count_in(w.inventory(p), 0), 2u) << "nothing is taken before the entity exists";
  w.world.delete_entity(p);
  w.world.maintain();
  EXPECT_EQ(w.placed_count(EntityType::Item), 0u);
}

TEST(DeferredPlacement, AUnitNoLongerHeldAtTheMaintenanceMakesNothing) {
  PlaceWorld w;
  const ecs::Entity p = w.placer(holding(placer_item(EntityType::Item), 1));
  w.system.run(w.world);
  w.inventory(p).grid.slots[0].stack.reset();  // used up by a later step of the tick
  w.world.maintain();
  EXPECT_EQ(w.placed_count(EntityType::Item), 0u);
}

TEST(DeferredPlacement, ReportsWhatBecameOfEachRequest) {
  PlaceWorld w;
  const ecs::Entity p = w.placer(holding(placer_item(EntityType::Item), 1));
  PlacementRequest request{.uuid = "u", .placer = p, .point = kSpot, .placer_id = kPlacerId, .kind = EntityType::Item,
                           .unit = kBoostPad};
  EXPECT_EQ(run_placement(w.world, request), PlacementOutcome::Placed);
  EXPECT_EQ(run_placement(w.world, request), PlacementOutcome::NoUnit);
  request.unit.reset();  // the bare hand pays nothing
  EXPECT_EQ(run_placement(w.world, request), PlacementOutcome::Placed);
  request.placer = ecs::Entity{};
  EXPECT_EQ(run_placement(w.world, request), PlacementOutcome::PlacerGone);
}

TEST(DeferredPlacement, AKindWithoutAPlaceInTheWorldIsDeletedLoggedOnceAndTakesNothing) {
  velmoran::testing::MemoryLogCapture log;
  PlaceWorld w;
  const ecs::Entity p = w.placer(holding(placer_item(EntityType::Bag), 3));
  const std::size_t before = w.world.entities().alive_count();
  for (int i = 0; i < 2; ++i) {
    w.world.get_mut<CharacterComponent>(p)->state =
        NormalState{.action = NormalAction::Spawning, .phase = phase::kFire};
    w.tick();
  }
  EXPECT_EQ(count_in(w.inventory(p), 0), 3u);
  EXPECT_EQ(w.world.entities().alive_count(), before);
  const std::string text = log.text();
  EXPECT_EQ(occurrences(text, "A placed Bag has no position"), 1u) << text;
}

TEST(Placing, AKindWhoseShapeDoesNotReadRefusesThePlacementLoggedOnceAndTakesNothing) {
  velmoran::testing::MemoryLogCapture log;
  PlaceWorld w;
  const ecs::Entity p = w.placer(holding(placer_item(EntityType::BoostPad), 3));
  for (int i = 0; i < 2; ++i) {
    w.world.get_mut<CharacterComponent>(p)->state =
        NormalState{.action = NormalAction::Spawning, .phase = phase::kFire};
    w.system.run(w.world);
    EXPECT_EQ(w.world.lazy().size(), 0u);
    EXPECT_EQ(w.state(p).phase, phase::kPost);
    w.world.maintain();
  }
  EXPECT_EQ(count_in(w.inventory(p), 0), 3u);
  const std::string text = log.text();
  EXPECT_EQ(occurrences(text, "Placing BoostPad"), 1u) << text;
}

}  // namespace placing_cases
}  // namespace velmoran::modules::character
