// The player's structures: walls, doors and defence towers. Their component
// sets, what each kind is from an empty section, what the kinds of one
// family share, the structure settings and the bundled sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "core/gameworld/log_capture.h"
#include "entities/doors.h"
#include "entities/factory.h"
#include "entities/settings_check.h"
#include "entities/towers.h"
#include "entities/walls.h"
#include "modules/inventory/items_database.h"
#include "prefab_world.h"

namespace velmoran::entities::structures_cases {
namespace {

using modules::ai::TargetSearchComponent;
using modules::autodoors::AutomaticDoorComponent;
using modules::bullet::ReflectBulletComponent;
using modules::collisiondamage::CollisionDamageComponent;
using modules::damage::DamageReceiverComponent;
using modules::damage::MirrorDamageComponent;
using modules::dropset::DropSetComponent;
using modules::environment::FireTowerComponent;
using modules::health::HealthComponent;
using modules::id::IdComponent;
using modules::interaction::DoorComponent;
using modules::interaction::InteractComponent;
using modules::minimap::MinimapComponent;
using modules::physics::PhysicsComponent;
using modules::physics::SensorComponent;
using modules::regeneration::RegenerationComponent;
using modules::tags::TagsComponent;
using modules::tower::TowerComponent;
using testing::PrefabWorld;
namespace physics = modules::physics;
namespace item = modules::inventory::item;

using Names = std::vector<std::string_view>;

// Component order of a plain wall, written with the names that bundle_component_names returns. The
// other wall lists and both tower lists below are made by inserting into copies of it, some at
// fixed offsets from the start, so moving an entry here also moves where those extras are
// expected.
const Names kPlainWall{"EntityTypeComponent",     "TransformComponent", "IdComponent",       "HealthComponent",
                       "RegenerationComponent",   "PhysicsComponent",   "DamageReceiverComponent",
                       "MinimapComponent",        "DropSetComponent",   "TagsComponent"};

// The lists are compared as vectors, so a component in the wrong place fails just as a missing one
// does. No world or settings are needed, because the names come from the bundle type alone.
TEST(StructurePrefabs, BundlesInsertTheirComponentsInOrder) {
  EXPECT_EQ(testing::bundle_component_names<WallBundle>(), kPlainWall);
  Names ice = kPlainWall;
  ice.insert(ice.end() - 1, "IceObjectComponent");  // between the drop sets and the tags
  EXPECT_EQ(testing::bundle_component_names<IceWallBundle>(), ice);
  Names reflect = kPlainWall;
  reflect.insert(reflect.begin() + 5, "ReflectBulletComponent");  // between regeneration and body
  EXPECT_EQ(testing::bundle_component_names<ReflectWallBundle>(), reflect);
  Names cactus = kPlainWall;
  // Offset 7 is the slot of MinimapComponent, so the two extras land right after
  // DamageReceiverComponent and keep the order given here, which makes twelve names in all.
  cactus.insert(cactus.begin() + 7, {"CollisionDamageComponent", "MirrorDamageComponent"});
  EXPECT_EQ(testing::bundle_component_names<CactusWallBundle>(), cactus);

  // The door lists are written out in full because insertion into the wall list cannot produce
  // them: a door has its body before its regeneration, a wall the other way round. The two door
  // families share their first seven names and their last four and differ only in between,
  // InteractComponent against AutomaticDoorComponent and SensorComponent.
  EXPECT_EQ(testing::bundle_component_names<HandDoorBundle>(),
            (Names{"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent", "PhysicsComponent",
                   "RegenerationComponent", "DoorComponent", "InteractComponent", "DamageReceiverComponent",
                   "MinimapComponent", "DropSetComponent", "TagsComponent"}));
  EXPECT_EQ(testing::bundle_component_names<AutomaticDoorBundle>(),
            (Names{"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent", "PhysicsComponent",
                   "RegenerationComponent", "DoorComponent", "AutomaticDoorComponent", "SensorComponent",
                   "DamageReceiverComponent", "MinimapComponent", "DropSetComponent", "TagsComponent"}));

  Names shooting = kPlainWall;
  // Tower components follow the tags, at the very end, unlike the wall extras, which go in before
  // the tags.
  shooting.insert(shooting.end(), {"TowerComponent", "TargetSearchComponent"});
  EXPECT_EQ(testing::bundle_component_names<ShootingTowerBundle>(), shooting);
  Names fire = kPlainWall;
  fire.push_back("FireTowerComponent");
  EXPECT_EQ(testing::bundle_component_names<FireTowerBundle>(), fire);
}

// Decides which optional components a kind must have and which it must lack. The test over empty
// sections compares each has<> result with it, so a kind filed under the wrong family fails.
enum class Family { wall, ice_wall, reflect_wall, cactus_wall, hand_door, automatic_door, shooting_tower, fire_tower };

// One row of expectations for a structure kind. The component count has to agree with the length
// of its family's bundle list above, for example 10 for a plain wall, 11 for an ice wall and 13
// for an automatic door.
struct KindCase {
  EntityType kind;
  Family family;
  std::size_t components;
  std::uint16_t minimap_icon;
  bool minimap_global;
};

// Drives both the test over empty sections and the one over the bundled settings, so a kind left
// out of this table is covered by neither. Within the plain wall family only PremiumWall (icon
// 242) and GiftBox (icon 113, global) leave the usual minimap entry of icon 16, not global.
constexpr KindCase kKinds[] = {
    {EntityType::WoodWall, Family::wall, 10, 16, false},
    {EntityType::RockWall, Family::wall, 10, 16, false},
    {EntityType::GoldWall, Family::wall, 10, 16, false},
    {EntityType::DiamondWall, Family::wall, 10, 16, false},
    {EntityType::DeadWall, Family::wall, 10, 16, false},
    {EntityType::TimeriteWall, Family::wall, 10, 16, false},
    {EntityType::HolidayTreeBuilding, Family::wall, 10, 16, false},
    {EntityType::PremiumWall, Family::wall, 10, 242, false},
    {EntityType::GiftBox, Family::wall, 10, 113, true},
    {EntityType::IceWall, Family::ice_wall, 11, 16, false},
    {EntityType::ReflectWall, Family::reflect_wall, 11, 16, false},
    {EntityType::CactusWall, Family::cactus_wall, 12, 16, false},
    {EntityType::WoodDoor, Family::hand_door, 12, 16, false},
    {EntityType::DeadDoor, Family::hand_door, 12, 16, false},
    {EntityType::GoldenDoor, Family::hand_door, 12, 16, false},
    {EntityType::TimeriteDoor, Family::hand_door, 12, 16, false},
    {EntityType::DiamondDoor, Family::automatic_door, 13, 16, false},
    {EntityType::ArcherTower, Family::shooting_tower, 12, 16, false},
    {EntityType::StoneArcherTower, Family::shooting_tower, 12, 16, false},
    {EntityType::SpiderTower, Family::shooting_tower, 12, 16, false},
    {EntityType::SnowballTower, Family::shooting_tower, 12, 16, false},
    {EntityType::FireballTower, Family::shooting_tower, 12, 16, false},
    {EntityType::PhantomTower, Family::shooting_tower, 12, 16, false},
    {EntityType::FireWatcherTower, Family::fire_tower, 11, 16, false},
};

// Every structure kind from an empty section: the shared defaults, the fixed
// minimap entry and what each family adds.
TEST(StructurePrefabs, EveryKindFromAnEmptySectionHoldsTheBuildersDefaults) {
  // One world without settings serves all the kinds, so the entities pile up in it. The checks
  // therefore go through the entity just created and not through totals over the world.
  PrefabWorld w;
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(entity_type_display_name(c.kind));
    // Made anew for each kind and before the entity is created, so that the spawn line is caught
    // and the count at the end of the loop body covers this kind alone.
    velmoran::testing::LogCapture log;
    const ecs::Entity e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    // The count completes the has<> checks further down: those look for particular components,
    // while the total also catches one that no check names. On a mismatch the message prints the
    // names the entity really has.
    EXPECT_EQ(w.component_count(e), c.components) << ::testing::PrintToString(w.component_names(e));
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    EXPECT_NE(w.world.get<IdComponent>(e)->id, 0u);

    const auto* transform = w.world.get<TransformComponent>(e);
    EXPECT_EQ(transform->position.value.x, 0.0f);
    EXPECT_EQ(transform->position.value.y, 0.0f);
    EXPECT_EQ(transform->rotation.value, 0.0f);

    const auto* health = w.world.get<HealthComponent>(e);
    EXPECT_EQ(health->health.value, 0.0f);
    EXPECT_EQ(health->max_health.value, 0.0f);
    // A fresh value is flagged dirty while is_setted stays false. The same pair is expected of a
    // door's is_opened below, and of health read from a section in a later test.
    EXPECT_TRUE(health->health.dirty);
    EXPECT_FALSE(health->health.is_setted);
    const auto* regeneration = w.world.get<RegenerationComponent>(e);
    EXPECT_EQ(regeneration->timeout, 0.0);
    EXPECT_EQ(regeneration->speed, 0.0f);

    const auto* body = w.world.get<PhysicsComponent>(e);
    EXPECT_EQ(body->shape.kind(), physics::ShapeKind::Rectangle);
    // Half extents of 1 by 1 describe a rectangle 2 wide and 2 high. The automatic door's sensor
    // starts from the same shape.
    EXPECT_EQ(body->shape.half_extents().x, 1.0f);
    EXPECT_EQ(body->shape.half_extents().y, 1.0f);
    EXPECT_EQ(body->collision_groups, physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup));
    EXPECT_EQ(body->angular_friction, 1000.0f);
    // Without a setting the body is not static, so a structure that must stand still needs
    // is_static in its section. The test of the bundled sections checks that each kind has it.
    EXPECT_FALSE(body->is_static);

    const auto* receiver = w.world.get<DamageReceiverComponent>(e);
    EXPECT_TRUE(receiver->takes_damage);
    EXPECT_FALSE(receiver->takes_power);
    EXPECT_EQ(receiver->last_item, modules::inventory::kNoItem);
    const auto* drops = w.world.get<DropSetComponent>(e);
    EXPECT_TRUE(drops->sets.empty());
    EXPECT_EQ(drops->experience, 0);
    EXPECT_TRUE(w.world.get<TagsComponent>(e)->tags.empty());

    const auto* minimap = w.world.get<MinimapComponent>(e);
    EXPECT_EQ(minimap->icon, c.minimap_icon);
    EXPECT_EQ(minimap->global, c.minimap_global);
    EXPECT_FALSE(minimap->night_only || minimap->hidden_from_strangers || minimap->owner_only ||
                 minimap->always_listed);

    // Both door families carry DoorComponent; InteractComponent belongs to the hand doors only,
    // AutomaticDoorComponent and SensorComponent to the automatic door only. Each line compares
    // has<> with a condition on the family, so it proves absence for the other kinds as well as
    // presence for the right ones.
    const bool door = c.family == Family::hand_door || c.family == Family::automatic_door;
    EXPECT_EQ(w.world.has<modules::environment::IceObjectComponent>(e), c.family == Family::ice_wall);
    EXPECT_EQ(w.world.has<ReflectBulletComponent>(e), c.family == Family::reflect_wall);
    EXPECT_EQ(w.world.has<MirrorDamageComponent>(e), c.family == Family::cactus_wall);
    EXPECT_EQ(w.world.has<CollisionDamageComponent>(e), c.family == Family::cactus_wall);
    EXPECT_EQ(w.world.has<DoorComponent>(e), door);
    EXPECT_EQ(w.world.has<InteractComponent>(e), c.family == Family::hand_door);
    EXPECT_EQ(w.world.has<AutomaticDoorComponent>(e), c.family == Family::automatic_door);
    EXPECT_EQ(w.world.has<SensorComponent>(e), c.family == Family::automatic_door);
    EXPECT_EQ(w.world.has<TowerComponent>(e), c.family == Family::shooting_tower);
    EXPECT_EQ(w.world.has<TargetSearchComponent>(e), c.family == Family::shooting_tower);
    EXPECT_EQ(w.world.has<FireTowerComponent>(e), c.family == Family::fire_tower);

    // From here on, get<> yields null for a component the entity lacks and the block is skipped. A
    // component that is missing by mistake does not slip through that way, because the has<>
    // comparisons above have already failed for it.
    if (const auto* reflect = w.world.get<ReflectBulletComponent>(e)) {
      EXPECT_FALSE(reflect->toward_parent) << "back the way the bullet came";
    }
    if (const auto* mirror = w.world.get<MirrorDamageComponent>(e)) {
      EXPECT_EQ(mirror->value, 0.0f);
    }
    if (const auto* contact = w.world.get<CollisionDamageComponent>(e)) {
      EXPECT_TRUE(contact->tag_mul.empty());
    }
    if (const auto* state = w.world.get<DoorComponent>(e)) {
      EXPECT_FALSE(state->is_opened.value) << "closed";
      // A new door counts as changed even though it is closed, in the same way as the fresh health
      // value above.
      EXPECT_TRUE(state->is_opened.dirty);
      EXPECT_FALSE(state->is_opened.is_setted);
    }
    if (const auto* interact = w.world.get<InteractComponent>(e)) {
      EXPECT_EQ(interact->enabled, 1);
      EXPECT_EQ(interact->access, modules::interaction::InteractAccess::Related);
      EXPECT_EQ(interact->kind, modules::interaction::InteractKind::Door);
      EXPECT_EQ(interact->extra, 0);
    }
    if (const auto* automatic = w.world.get<AutomaticDoorComponent>(e)) {
      EXPECT_TRUE(automatic->visitors.empty());
      EXPECT_EQ(automatic->hold_time, 0.0);
    }
    if (const auto* sensor = w.world.get<SensorComponent>(e)) {
      EXPECT_EQ(sensor->shape.kind(), physics::ShapeKind::Rectangle);
      EXPECT_EQ(sensor->shape.half_extents().x, 1.0f);
      EXPECT_EQ(sensor->shape.half_extents().y, 1.0f);
      EXPECT_EQ(sensor->collision_groups, physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup));
    }
    if (const auto* tower = w.world.get<TowerComponent>(e)) {
      EXPECT_EQ(tower->timer, 0.0);
      EXPECT_EQ(tower->timeout, 0.0);
      // Sword is what a tower holds when no weapon is set. The later tower test expects the same
      // item when the configured name matches no item.
      EXPECT_EQ(tower->weapon, item::Sword);
    }
    if (const auto* search = w.world.get<TargetSearchComponent>(e)) {
      // All eight lists start empty and both radii are zero, so whatever a tower looks for and how
      // far it sees must come from its section.
      EXPECT_TRUE(search->priorities.empty() && search->agressive.empty() && search->scary.empty() &&
                  search->agressive_tags.empty() && search->scary_tags.empty() && search->ignore_tags.empty() &&
                  search->ignore.empty() && search->hostiles.empty());
      EXPECT_EQ(search->vision_radius_low, 0.0f);
      EXPECT_EQ(search->vision_radius_high, 0.0f);
      EXPECT_FALSE(search->target.has_value());
    }
    if (const auto* nozzle = w.world.get<FireTowerComponent>(e)) {
      EXPECT_TRUE(nozzle->targets.empty());
      EXPECT_EQ(nozzle->current_angle.value, 0.0f);
      EXPECT_TRUE(nozzle->current_angle.dirty);
      EXPECT_EQ(nozzle->timer, 0.0);
      EXPECT_EQ(nozzle->timeout, 0.0);
      EXPECT_EQ(nozzle->rotation_speed, 0.0f);
      EXPECT_EQ(nozzle->distance, 0.0f);
      EXPECT_FALSE(nozzle->has_sprayed);
    }
    // The needle ends with the line break, so the display name must fill the rest of the line; a
    // longer name that merely begins with it is not counted. Exactly one such line is expected for
    // each entity created.
    EXPECT_EQ(testing::count_of(log.text(), std::string("trace|velmoran::entities|Entity spawned: ") +
                                                std::string(entity_type_display_name(c.kind)) + "\n"),
              1u);
  }
}

// One section, each key away from its default, that every structure kind
// reads; the families' own keys ride along.
constexpr std::string_view kFullSection = R"({
  "health": {"start_health": 250},
  "regeneration": {"timeout": 5, "speed": 0.1},
  "physics": {"shape": {"shape": "cuboid", "width": 4, "height": 2}, "collision_group": "STATICGROUP",
              "is_static": true},
  "damage_receiver": {"types": ["power"]},
  "dropset": {"experience": 12, "prevent_bonus_allowance": true},
  "tags": ["buildings", "Repairable"],
  "sensor": {"collision_group": "groundgroup"},
  "tower": {"timeout": 2},
  "behavior": {"weapon": "ArcherTowerWeapon", "priorities": ["monster:10"], "agressive": ["Spider"],
               "agressive_tags": ["enemies"], "vision_radius_low": 8, "vision_radius_high": 12}})";

// Builds a settings document in which each given kind has the same full section under its own
// name, as in {"entities": {"woodwall": {...}, "icewall": {...}}}. An empty list gives
// {"entities": {}}, which is still valid JSON.
std::string full_settings_for(std::initializer_list<EntityType> kinds) {
  std::string json = R"({"entities": {)";
  bool first = true;
  for (const EntityType kind : kinds) {
    // The comma goes in front of each entry except the first, since JSON allows no trailing one.
    if (!first) json += ",";
    first = false;
    json += "\"" + std::string(entity_type_name(kind)) + "\": " + std::string(kFullSection);
  }
  // The two braces close the entities object and the document; each section has already closed its
  // own.
  return json + "}}";
}

// Everything of an entity's common structure components that a setting or
// the row could change, as text, to compare kinds by.
std::string common_state(const PrefabWorld& w, ecs::Entity e) {
  std::string s;
  // The component names come first, each ended by a comma, so two entities with different
  // components never give the same text. The test of the special walls relies on this form when it
  // cuts "IceObjectComponent," back out.
  for (const std::string_view name : w.component_names(e)) s += std::string(name) + ",";
  const auto* health = w.world.get<HealthComponent>(e);
  const auto* regeneration = w.world.get<RegenerationComponent>(e);
  const auto* body = w.world.get<PhysicsComponent>(e);
  const auto* receiver = w.world.get<DamageReceiverComponent>(e);
  const auto* drops = w.world.get<DropSetComponent>(e);
  const auto* minimap = w.world.get<MinimapComponent>(e);
  // std::to_string prints floating-point values with six decimals, so a start health of 250
  // appears as "250.000000/250.000000;". Differences below about a millionth do not show in the
  // text.
  s += std::to_string(health->health.value) + "/" + std::to_string(health->max_health.value) + ";";
  s += std::to_string(regeneration->timeout) + "/" + std::to_string(regeneration->speed) + ";";
  // Of the collision groups only the membership goes in, and angular friction is left out. Kinds
  // that differed only in those would compare as equal here.
  s += std::to_string(static_cast<int>(body->shape.kind())) + ":" + std::to_string(body->shape.half_extents().x) +
       "x" + std::to_string(body->shape.half_extents().y) + ":" + std::to_string(body->collision_groups.membership) +
       ":" + std::to_string(body->is_static) + ";";
  // Two flags side by side: a section that lists only "power" gives "01;", no plain damage but
  // power accepted.
  s += std::to_string(receiver->takes_damage) + std::to_string(receiver->takes_power) + ";";
  // The experience and the flag stand together without a separator, so 12 with the bonus prevented
  // reads "121;".
  s += std::to_string(drops->experience) + std::to_string(drops->prevent_bonus_allowance) + ";";
  for (const auto tag : w.world.get<TagsComponent>(e)->tags) s += std::to_string(static_cast<int>(tag)) + ",";
  // Icon and global flag are joined between two semicolons: icon 16, not global, gives ";160;".
  // The special wall test searches for exactly this text and replaces it, so a change of format
  // here must be repeated there.
  s += ";" + std::to_string(minimap->icon) + std::to_string(minimap->global) + ";";
  // The parts from here on are added only when the component is there, which lets the same
  // function describe walls, doors and towers.
  if (const auto* door = w.world.get<DoorComponent>(e)) s += "door" + std::to_string(door->is_opened.value) + ";";
  if (const auto* interact = w.world.get<InteractComponent>(e)) {
    s += "interact" + std::to_string(interact->enabled) + std::to_string(static_cast<int>(interact->access)) +
         std::to_string(static_cast<int>(interact->kind)) + ";";
  }
  if (const auto* tower = w.world.get<TowerComponent>(e)) {
    s += "tower" + std::to_string(tower->timer) + "/" + std::to_string(tower->timeout) + "/" +
         std::to_string(tower->weapon) + ";";
  }
  if (const auto* search = w.world.get<TargetSearchComponent>(e)) {
    // Only the lengths of three lists are written, not their contents. With the full section, one
    // priority, one aggressive kind and one aggressive tag give "search111/8.000000/12.000000;". A
    // kind that read a different single entry would not be noticed here.
    s += "search" + std::to_string(search->priorities.size()) + std::to_string(search->agressive.size()) +
         std::to_string(search->agressive_tags.size()) + "/" + std::to_string(search->vision_radius_low) + "/" +
         std::to_string(search->vision_radius_high) + ";";
  }
  return s;
}

// The kinds of one family, built from the same section under their own
// names, differ only in their code and id.
TEST(StructurePrefabs, TheKindsOfAFamilyDifferOnlyInCodeAndId) {
  // Kinds expected to be equal in all that common_state records. The entity type and the id are
  // not part of that text and are checked on their own.
  struct Group {
    const char* what;
    std::vector<EntityType> kinds;  // the first is the one compared with
  };
  // PremiumWall and GiftBox are plain walls by family but have their own minimap entries, which
  // common_state records, so they would fail in the first group. The next test compares them with
  // a wood wall instead.
  const Group groups[] = {
      {"plain walls",
       {EntityType::WoodWall, EntityType::RockWall, EntityType::GoldWall, EntityType::DiamondWall, EntityType::DeadWall,
        EntityType::HolidayTreeBuilding, EntityType::TimeriteWall}},
      {"hand doors", {EntityType::WoodDoor, EntityType::DeadDoor, EntityType::GoldenDoor, EntityType::TimeriteDoor}},
      {"shooting towers",
       {EntityType::ArcherTower, EntityType::StoneArcherTower, EntityType::SpiderTower, EntityType::SnowballTower,
        EntityType::FireballTower, EntityType::PhantomTower}},
  };
  for (const Group& g : groups) {
    SCOPED_TRACE(g.what);
    std::string json = R"({"entities": {)";
    // Writes the same document as full_settings_for, which takes an initializer_list and so cannot
    // be handed this vector.
    for (std::size_t i = 0; i < g.kinds.size(); ++i) {
      json += (i == 0 ? "\"" : ",\"") + std::string(entity_type_name(g.kinds[i])) + "\": " + std::string(kFullSection);
    }
    PrefabWorld w(json + "}}");
    // The reference is an additional entity: the loop below builds the first kind again. That
    // first round shows that two entities of one kind agree in state and still get different ids.
    const ecs::Entity reference = create_entity_of_type(g.kinds[0], w.world, entity_config_prefix(g.kinds[0]));
    const std::string expected = common_state(w, reference);
    for (const EntityType kind : g.kinds) {
      SCOPED_TRACE(entity_type_display_name(kind));
      const ecs::Entity e = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
      EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, kind);
      EXPECT_NE(w.world.get<IdComponent>(e)->id, w.world.get<IdComponent>(reference)->id);
      EXPECT_EQ(common_state(w, e), expected);
    }
  }
}

// The walls with one extra behaviour, the premium wall and the gift box
// against a wood wall built from the same section.
TEST(StructurePrefabs, SpecialWallsDifferFromAWoodWallOnlyInTheirExtra) {
  // All six kinds read the same section, so a difference in state comes from the kind itself and
  // not from its settings.
  PrefabWorld w(full_settings_for({EntityType::WoodWall, EntityType::IceWall, EntityType::ReflectWall,
                                   EntityType::CactusWall, EntityType::PremiumWall, EntityType::GiftBox}));
  const ecs::Entity wood = create_entity_of_type(EntityType::WoodWall, w.world, "entities.woodwall");
  std::string expected = common_state(w, wood);
  // Gives the wood wall's state with only the minimap part exchanged. If the searched text is not
  // there, find returns npos and replace throws std::out_of_range, so a changed wood wall icon
  // stops the test here instead of passing unnoticed.
  const auto with_minimap = [&](std::string_view from, std::string_view to) {
    std::string s = expected;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // An empty state means that the text must equal the wood wall's once the extra components are
  // cut out. The two kinds with their own minimap entry give the full text instead: icon 242, not
  // global, becomes ";2420;", and icon 113, global, becomes ";1131;".
  struct Case {
    EntityType kind;
    std::vector<std::string_view> extra;  // components beyond the wood wall's
    std::string state;
  };
  const Case cases[] = {
      {EntityType::IceWall, {"IceObjectComponent"}, ""},
      {EntityType::ReflectWall, {"ReflectBulletComponent"}, ""},
      {EntityType::CactusWall, {"CollisionDamageComponent", "MirrorDamageComponent"}, ""},
      {EntityType::PremiumWall, {}, with_minimap(";160;", ";2420;")},
      {EntityType::GiftBox, {}, with_minimap(";160;", ";1131;")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(entity_type_display_name(c.kind));
    const ecs::Entity e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    Names names = w.component_names(e);
    for (const std::string_view extra : c.extra) {
      const auto found = std::find(names.begin(), names.end(), extra);
      // Has to stop the test, because erasing the end iterator in the next step would be undefined
      // behaviour.
      ASSERT_NE(found, names.end()) << extra;
      names.erase(found);
    }
    // With the extras removed, the remaining names must match in order too, so an extra may sit
    // anywhere but may not reorder the shared components.
    EXPECT_EQ(names, w.component_names(wood));
    std::string state = common_state(w, e);
    for (const std::string_view extra : c.extra) {
      // Cuts the name together with the comma after it, hence the one added to the length: 18
      // characters of "IceObjectComponent" plus 1. The search finds it, since the same name was
      // found in the component list above.
      state.erase(state.find(std::string(extra) + ","), extra.size() + 1);
    }
    EXPECT_EQ(state, c.state.empty() ? expected : c.state);
  }
}

TEST(StructurePrefabs, TheSharedReadersFillTheCommonComponents) {
  PrefabWorld w(full_settings_for({EntityType::GoldWall}));
  const ecs::Entity wall = create_entity_of_type(EntityType::GoldWall, w.world, "entities.goldwall");
  const auto* health = w.world.get<HealthComponent>(wall);
  // The single key start_health fills both the current and the maximum health, so a new structure
  // begins at full health.
  EXPECT_EQ(health->health.value, 250.0f);
  EXPECT_EQ(health->max_health.value, 250.0f);
  EXPECT_TRUE(health->health.dirty && health->max_health.dirty);
  EXPECT_FALSE(health->health.is_setted || health->max_health.is_setted);
  EXPECT_EQ(w.world.get<RegenerationComponent>(wall)->timeout, 5.0);
  // 0.1 has no exact binary form, so this one is compared with a tolerance. The other numbers
  // checked here can be represented exactly and are compared directly.
  EXPECT_FLOAT_EQ(w.world.get<RegenerationComponent>(wall)->speed, 0.1f);
  const auto* body = w.world.get<PhysicsComponent>(wall);
  EXPECT_EQ(body->shape.half_extents().x, 2.0f);  // cuboid 4 x 2
  EXPECT_EQ(body->shape.half_extents().y, 1.0f);
  EXPECT_EQ(body->collision_groups, physics::collision_groups_for(physics::CollisionGroupKind::StaticGroup))
      << "the group's name in capitals";
  EXPECT_TRUE(body->is_static);
  // The list of types replaces the default instead of adding to it: naming only "power" turns
  // plain damage off, although it is on for an empty section.
  EXPECT_FALSE(w.world.get<DamageReceiverComponent>(wall)->takes_damage);
  EXPECT_TRUE(w.world.get<DamageReceiverComponent>(wall)->takes_power);
  EXPECT_EQ(w.world.get<DropSetComponent>(wall)->experience, 12);
  // The section writes "buildings" in small letters and "Repairable" with a capital; both are
  // recognised, and the tags keep the order of the list.
  EXPECT_EQ(w.world.get<TagsComponent>(wall)->tags,
            (std::vector<modules::tags::Tag>{modules::tags::Tag::Buildings, modules::tags::Tag::Repairable}));
}

TEST(StructurePrefabs, CactusWallReadsItsContactAndMirrorDamage) {
  PrefabWorld w(R"({"entities": {"cactuswall": {
    "collision_damage": {"damage": 6, "timeout": 0.5, "push": 2, "tag_mul": {"Units": 2}},
    "mirror_damage": {"value": 0.25}}}})");
  const ecs::Entity wall = create_entity_of_type(EntityType::CactusWall, w.world, "entities.cactuswall");
  // The same twelve components as from an empty section: the settings fill values in and do not
  // add components.
  EXPECT_EQ(w.component_count(wall), 12u);
  const auto* contact = w.world.get<CollisionDamageComponent>(wall);
  EXPECT_EQ(contact->damage, 6.0f);
  // The section gives only the timeout. The timer starts at that full value, as it does for the
  // towers below.
  EXPECT_EQ(contact->timer, 0.5);
  EXPECT_EQ(contact->timeout, 0.5);
  EXPECT_EQ(contact->push, 2.0f);
  EXPECT_EQ(contact->tag_mul.at(modules::tags::Tag::Units), 2.0f);
  EXPECT_EQ(w.world.get<MirrorDamageComponent>(wall)->value, 0.25f);
}

TEST(StructurePrefabs, TheDiamondDoorReadsItsSensorAndOffersNoInteraction) {
  // One sensor section and what must come of it. The half extents count only for rectangles; the
  // circle row leaves them at zero and its radius is checked separately.
  struct Case {
    const char* sensor;
    physics::ShapeKind shape;
    float half_x, half_y;
    physics::CollisionGroupKind group;
  } cases[] = {
      // The group alone changes only the group.
      {R"({"collision_group": "groundgroup"})", physics::ShapeKind::Rectangle, 1.0f, 1.0f,
       physics::CollisionGroupKind::GroundGroup},
      {R"({"shape": {"shape": "circle", "radius": 2.5}})", physics::ShapeKind::Circle, 0.0f, 0.0f,
       physics::CollisionGroupKind::DefaultGroup},
      {R"({"shape": {"shape": "cuboid", "width": 3, "height": 5}, "collision_group": "no such group"})",
       physics::ShapeKind::Rectangle, 1.5f, 2.5f, physics::CollisionGroupKind::DefaultGroup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sensor);
    // Three braces close the door's section, the entities object and the document, in that order;
    // the sensor text brings its own.
    PrefabWorld w(std::string(R"({"entities": {"diamonddoor": {"sensor": )") + c.sensor + "}}}");
    const ecs::Entity door = create_entity_of_type(EntityType::DiamondDoor, w.world, "entities.diamonddoor");
    const auto* sensor = w.world.get<SensorComponent>(door);
    EXPECT_EQ(sensor->shape.kind(), c.shape);
    if (c.shape == physics::ShapeKind::Circle) {
      EXPECT_EQ(sensor->shape.radius(), 2.5f);
    } else {
      // Width and height are halved: the cuboid of 3 by 5 gives 1.5 and 2.5. Where the section
      // sets no shape, the rectangle of 1 by 1 half extents remains.
      EXPECT_EQ(sensor->shape.half_extents().x, c.half_x);
      EXPECT_EQ(sensor->shape.half_extents().y, c.half_y);
    }
    // An unknown group name falls back to the default group without spoiling the rest: the shape
    // given in the same section is still read.
    EXPECT_EQ(sensor->collision_groups, physics::collision_groups_for(c.group));
    EXPECT_FALSE(w.world.has<InteractComponent>(door));
    // The body is the door's own, not the sensor's.
    EXPECT_EQ(w.world.get<PhysicsComponent>(door)->shape.half_extents().x, 1.0f);
  }
}

TEST(StructurePrefabs, TowersReadTheirReloadWeaponAndSearch) {
  // Each row sets a single key and lists the whole expected result, so it also shows that the
  // other values keep their defaults. A reload of "soon" leaves the timeout at 0, and an unknown
  // weapon name leaves the sword.
  struct Case {
    const char* what;
    EntityType kind;
    const char* section;
    double timeout;
    modules::inventory::ItemType weapon;
    float low, high;
  } cases[] = {
      {"a reload", EntityType::ArcherTower, R"({"tower": {"timeout": 2}})", 2.0, item::Sword, 0.0f, 0.0f},
      {"a weapon named in capitals", EntityType::ArcherTower, R"({"behavior": {"weapon": "ArcherTowerWeapon"}})", 0.0,
       item::ArcherTowerWeapon, 0.0f, 0.0f},
      {"a weapon that names no item", EntityType::StoneArcherTower, R"({"behavior": {"weapon": "slingshot"}})", 0.0,
       item::Sword, 0.0f, 0.0f},
      {"a reload that is no number", EntityType::SnowballTower, R"({"tower": {"timeout": "soon"}})", 0.0, item::Sword,
       0.0f, 0.0f},
      {"the phantom tower's reload", EntityType::PhantomTower, R"({"tower": {"timeout": 2}})", 2.0, item::Sword,
       0.0f, 0.0f},
      {"a phantom weapon that names no item", EntityType::PhantomTower, R"({"behavior": {"weapon": "ghostbow"}})",
       0.0, item::Sword, 0.0f, 0.0f},
      {"the far radius alone", EntityType::SpiderTower, R"({"behavior": {"vision_radius_high": 12}})", 0.0,
       item::Sword, 0.0f, 12.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The section is stored under entity_type_name but read through entity_config_prefix. The two
    // have to lead to the same place, as "archertower" and "entities.archertower" do, or the tower
    // would be built from defaults.
    PrefabWorld w(std::string(R"({"entities": {")") + std::string(entity_type_name(c.kind)) + "\": " + c.section +
                  "}}");
    const ecs::Entity tower = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    const auto* reload = w.world.get<TowerComponent>(tower);
    EXPECT_EQ(reload->timer, c.timeout) << "a new tower waits one full reload";
    EXPECT_EQ(reload->timeout, c.timeout);
    EXPECT_EQ(reload->weapon, c.weapon);
    EXPECT_EQ(w.world.get<TargetSearchComponent>(tower)->vision_radius_low, c.low);
    // The two radii are read independently: setting only the far one to 12 leaves the near one at
    // 0, with no adjustment between them.
    EXPECT_EQ(w.world.get<TargetSearchComponent>(tower)->vision_radius_high, c.high);
  }

  // The fire tower takes its reload from the same "tower" section as the shooting towers, along
  // with two keys of its own, but the values go into FireTowerComponent. It has neither a
  // TowerComponent nor a target search, so it cannot share the table above.
  PrefabWorld w(
      R"({"entities": {"firewatchertower": {"tower": {"timeout": 3, "rotation_speed": 1.5, "distance": 6}}}})");
  const ecs::Entity watcher =
      create_entity_of_type(EntityType::FireWatcherTower, w.world, "entities.firewatchertower");
  const auto* nozzle = w.world.get<FireTowerComponent>(watcher);
  EXPECT_EQ(nozzle->timer, 3.0);
  EXPECT_EQ(nozzle->timeout, 3.0);
  EXPECT_EQ(nozzle->rotation_speed, 1.5f);
  EXPECT_EQ(nozzle->distance, 6.0f);
  EXPECT_EQ(nozzle->current_angle.value, 0.0f);
}

// Values no structure can take: the start-up check names the key; later the
// structure is built with the builder's value (logged once per kind and
// message).
TEST(StructurePrefabs, AValueNoStructureCanTakeStopsStartUpAndNamesTheKey) {
  // The key is the full dotted path to the bad setting. It is looked for both in the log of
  // building the entity and in the error of the start-up check, so both have to name the setting
  // in the same form.
  struct Case {
    EntityType kind;
    const char* section;
    const char* key;
  } cases[] = {
      {EntityType::WoodWall, R"({"physics": {"shape": {"shape": "rect", "width": 1, "height": 1}}})",
       "entities.woodwall.physics.shape.shape"},
      {EntityType::GoldenDoor, R"({"tags": ["buildings", "walls"]})", "entities.goldendoor.tags"},
      {EntityType::DiamondDoor, R"({"sensor": {"shape": {"shape": "square"}}})",
       "entities.diamonddoor.sensor.shape.shape"},
      {EntityType::CactusWall, R"({"collision_damage": {"ignore_tags": ["dragons"]}})",
       "entities.cactuswall.collision_damage.ignore_tags"},
      {EntityType::ArcherTower, R"({"behavior": {"priorities": ["monster10"]}})",
       "entities.archertower.behavior.priorities"},
      {EntityType::FireballTower, R"({"behavior": {"priorities": ["monster:ten"]}})",
       "entities.fireballtower.behavior.priorities"},
      {EntityType::SpiderTower, R"({"behavior": {"agressive": ["spider", "dragon"]}})",
       "entities.spidertower.behavior.agressive"},
      {EntityType::SnowballTower, R"({"behavior": {"ignore_tags": ["ghosts"]}})",
       "entities.snowballtower.behavior.ignore_tags"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    const std::string json =
        std::string(R"({"entities": {")") + std::string(entity_type_name(c.kind)) + "\": " + c.section + "}}";
    PrefabWorld w(json);
    velmoran::testing::LogCapture log;
    EXPECT_TRUE(w.world.is_alive(create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind))));
    // The second build of the same kind is what tests the single logging: both entities must come
    // out alive, yet the key may appear in the log only once.
    EXPECT_TRUE(w.world.is_alive(create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind))));
    w.world.maintain();
    // Both entities must be in the world with their type, so a bad value costs the structure
    // neither its creation nor its components.
    EXPECT_EQ(w.world.read<EntityTypeComponent>().size(), 2u);
    EXPECT_EQ(testing::count_of(log.text(), c.key), 1u) << log.text();

    // The check runs on the same configuration the entities were just built from: what building
    // tolerates with a log line, the check reports as an error.
    const auto error = check_entity_settings(w.config());
    // Stops the test when no error came back, since the next line dereferences it. The remaining
    // rows are then not run.
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(c.key), std::string::npos) << *error;
  }
}

// The bundled sections make playable structures: solid static bodies that
// players bump into, with health, drops and, for the towers, a ranged weapon
// from the bundled items, a reload and targets to look for.
TEST(StructurePrefabs, TheBundledStructuresStandTakeDamageAndShoot) {
  // The path is relative to the working directory, so the test must run from a directory that sits
  // next to settings.
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  EXPECT_EQ(check_entity_settings(*bundled), std::nullopt);
  auto items = modules::inventory::load_items_database(*bundled);
  ASSERT_TRUE(items) << items.error();
  // Only the player's body is needed, to ask whether its collision groups meet those of each
  // structure, so it is read from the player's section without creating a player entity.
  auto player = physics::new_physics_component();
  physics::read_physics_settings(player, "entities.player", *bundled);

  // This world has no settings of its own. The bundled ones are passed with each create call, so a
  // value that differs from the defaults must come from them.
  PrefabWorld w;
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(entity_type_display_name(c.kind));
    const ecs::Entity e = create_entity_of_type_with_config(c.kind, w.world, entity_config_prefix(c.kind), *bundled);
    const auto* body = w.world.get<PhysicsComponent>(e);
    EXPECT_TRUE(body->is_static);
    EXPECT_FALSE(body->is_sensor);
    EXPECT_TRUE(physics::groups_interact(body->collision_groups, player.collision_groups));
    // Maximum health is 0 without a setting, so this fails for a kind whose bundled section gives
    // no start_health.
    EXPECT_GT(w.world.get<HealthComponent>(e)->max_health.value, 0.0f);
    EXPECT_TRUE(w.world.get<DamageReceiverComponent>(e)->takes_damage);
    EXPECT_FALSE(w.world.get<TagsComponent>(e)->tags.empty());
    // Looks at the settings instead of the component: the key must be present in the section, but
    // its contents are not checked here.
    EXPECT_TRUE(bundled->node(std::string(entity_config_prefix(c.kind)) + ".dropset.sets") != nullptr);
    if (const auto* tower = w.world.get<TowerComponent>(e)) {
      EXPECT_GT(tower->timeout, 0.0);
      const auto* info = modules::inventory::find_item_info(*items, tower->weapon);
      // Ends the test if the weapon is not among the bundled items, because the next line reads
      // through the pointer.
      ASSERT_NE(info, nullptr) << tower->weapon;
      // get<> gives null when the item's action is of another kind, so a tower armed with an item
      // that is not a ranged weapon fails here.
      EXPECT_NE(info->item_action.get<modules::inventory::RangedWeaponAction>(), nullptr);
      const auto* search = w.world.get<TargetSearchComponent>(e);
      // One of the two lists is enough: a tower may pick its targets by tag, by entity kind or by
      // both. With neither it would have nothing configured to attack.
      EXPECT_FALSE(search->agressive_tags.empty() && search->agressive.empty());
      EXPECT_GT(search->vision_radius_low, 0.0f);
    }
    // The fire tower has no weapon or search to check. What it needs from its section are a
    // reload, a turning speed and a reach, all of which are 0 by default.
    if (const auto* nozzle = w.world.get<FireTowerComponent>(e)) {
      EXPECT_GT(nozzle->timeout, 0.0);
      EXPECT_GT(nozzle->rotation_speed, 0.0f);
      EXPECT_GT(nozzle->distance, 0.0f);
    }
  }
}

}  // namespace
}  // namespace velmoran::entities::structures_cases
