// Floors, electric parts and travolators: their components from an empty
// section, the kinds that differ only in their code, the electrical and
// replication keys, the travolators' directions, and the bundled sections
// wired into one circuit with the electricity steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "core/ecs/system.h"
#include "entities/electric.h"
#include "entities/factory.h"
#include "entities/floors.h"
#include "entities/settings_check.h"
#include "fmt/format.h"
#include "modules/boostpad/systems/boostpad.h"
#include "modules/electricity/grid.h"
#include "modules/electricity/systems/electric_doors.h"
#include "modules/electricity/systems/electricity.h"
#include "modules/electricity/systems/hide_when_power_off.h"
#include "modules/interact/systems/interact_electric.h"
#include "modules/physics/systems/physics.h"
#include "prefab_world.h"

namespace velmoran::entities::electric_cases {
namespace {

using modules::collisiondamage::CollisionDamageComponent;
using modules::damage::DamageReceiverComponent;
using modules::damage::MirrorDamageComponent;
using modules::dropset::DropSetComponent;
using modules::electricity::ElectricalComponent;
using modules::electricity::HideWhenPowerOffComponent;
using modules::environment::BoostPadComponent;
using modules::environment::HeatComponent;
using modules::health::HealthComponent;
using modules::id::IdComponent;
using modules::interaction::DoorComponent;
using modules::interaction::InteractAccess;
using modules::interaction::InteractComponent;
using modules::interaction::InteractKind;
using modules::minimap::MinimapComponent;
using modules::physics::PhysicsComponent;
using modules::regeneration::RegenerationComponent;
using modules::replication::ReplicationControllerComponent;
using modules::replication::ReplicationMode;
using modules::tags::TagsComponent;
using testing::PrefabWorld;
using Names = std::vector<std::string_view>;

// One entity of `kind` from its bundled section.
ecs::Entity made(EntityType kind, ecs::World& world, const Config& config) {
  // The configuration is passed in directly, so the world needs no configuration resource of its
  // own with the bundled settings in it.
  return create_entity_of_type_with_config(kind, world, entity_config_prefix(kind), config);
}

// These name lists are in insertion order. The bundle's names are compared with them as they
// stand, and the names found on a built entity are compared after sorting both sides.
const Names kFloor = {"EntityTypeComponent",   "TransformComponent", "IdComponent",
                      "HealthComponent",       "RegenerationComponent", "PhysicsComponent",
                      "DamageReceiverComponent", "DropSetComponent",  "TagsComponent"};
// The battery and the switch share this list. It is the one list here with an InteractComponent,
// and that component comes first, ahead of the entity type.
const Names kSwitchPart = {"InteractComponent",     "EntityTypeComponent", "TransformComponent",
                           "ElectricalComponent",   "IdComponent",         "HealthComponent",
                           "RegenerationComponent", "PhysicsComponent",    "DamageReceiverComponent",
                           "MinimapComponent",      "DropSetComponent",    "TagsComponent"};
// Nine names like the plain floor, but with the electrical part in and the drop set out.
const Names kConductiveFloor = {"EntityTypeComponent", "TransformComponent",    "ElectricalComponent",
                                "IdComponent",         "HealthComponent",       "RegenerationComponent",
                                "PhysicsComponent",    "DamageReceiverComponent", "TagsComponent"};
const Names kWarmFloor = {"EntityTypeComponent",   "TransformComponent", "ElectricalComponent",
                          "IdComponent",           "HeatComponent",      "HealthComponent",
                          "RegenerationComponent", "PhysicsComponent",   "DamageReceiverComponent",
                          "TagsComponent"};
// A door without an InteractComponent: it follows the power and is not operated by hand, which a
// later test confirms even when the settings ask for one.
const Names kElectricDoor = {"EntityTypeComponent", "TransformComponent",    "ElectricalComponent",
                             "IdComponent",         "HealthComponent",       "RegenerationComponent",
                             "PhysicsComponent",    "DamageReceiverComponent", "DoorComponent",
                             "MinimapComponent",    "DropSetComponent",      "TagsComponent"};
// The contact and mirror damage stand right behind the electrical part here, whereas the spikes
// have them behind the physics body. The two lists cannot be merged without losing the order
// check.
const Names kElectricWall = {"EntityTypeComponent", "TransformComponent",      "ElectricalComponent",
                             "CollisionDamageComponent", "MirrorDamageComponent", "IdComponent",
                             "HealthComponent",     "RegenerationComponent",   "PhysicsComponent",
                             "DamageReceiverComponent", "MinimapComponent",    "DropSetComponent",
                             "TagsComponent"};
const Names kElectricSpikes = {"EntityTypeComponent",      "TransformComponent",     "ElectricalComponent",
                               "HideWhenPowerOffComponent", "IdComponent",           "HealthComponent",
                               "RegenerationComponent",    "PhysicsComponent",       "CollisionDamageComponent",
                               "MirrorDamageComponent",    "DamageReceiverComponent", "DropSetComponent",
                               "ReplicationControllerComponent", "TagsComponent"};
// The pad comes last, behind the tags, unlike the special components of the other parts.
const Names kTravolator = {"EntityTypeComponent",   "TransformComponent", "ElectricalComponent",
                           "IdComponent",           "HealthComponent",    "RegenerationComponent",
                           "PhysicsComponent",      "DamageReceiverComponent", "DropSetComponent",
                           "ReplicationControllerComponent", "TagsComponent", "BoostPadComponent"};

constexpr EntityType kFloorKinds[] = {
    EntityType::Floor,
    EntityType::DecorativeFloor1,
    EntityType::DecorativeFloor2,
    EntityType::DecorativeFloor3,
    EntityType::DecorativeFloor4,
    EntityType::DecorativeFloor5,
    EntityType::DecorativeFloor6,
    EntityType::DecorativeFloorHalloween1,
    EntityType::DecorativeFloorHalloween2,
    EntityType::DecorativeFloorChristmas1,
    EntityType::DecorativeFloorChristmas2,
    EntityType::DecorativeFloorChristmas3,
    EntityType::DecorativeFloorChristmas4,
};

// The order is tied to the angles array of the first test, which is matched to this one by index.
// Reordering one without the other gives each kind the wrong expected angle.
constexpr EntityType kTravolators[] = {EntityType::TravolatorUp, EntityType::TravolatorDown,
                                       EntityType::TravolatorLeft, EntityType::TravolatorRight};

// The sections written for the family test use entity_type_name for their keys too, so the path
// built here finds them.
std::string section_of(EntityType kind) { return "entities." + std::string(entity_type_name(kind)); }

// The electrical start state every part has: nothing given or drawn, switched
// on, neither energized nor overloaded, each flag fresh, to be filed.
void expect_fresh_part(const ElectricalComponent& part) {
  EXPECT_EQ(part.produce_power, 0);
  EXPECT_EQ(part.consume_power, 0);
  EXPECT_TRUE(part.enabled.value);
  EXPECT_FALSE(part.energized.value);
  EXPECT_FALSE(part.overload.value);
  // Walking pointers to the three fields keeps the check the same for all of them; it works
  // because they have one common type.
  for (const auto* field : {&part.enabled, &part.energized, &part.overload}) {
    EXPECT_TRUE(field->dirty);
    EXPECT_FALSE(field->is_setted);
  }
  EXPECT_TRUE(part.state_changed);
}

// What the settings decide about an entity, as one text: two entities built
// from equal settings give equal texts whatever their code and id.
std::string built_values(const ecs::World& w, ecs::Entity e) {
  // Each component adds its piece only if the entity has it, so two entities with different
  // components also give different texts. A piece ends with a semicolon, which lets a caller
  // search for an exact one: a start health of 150 gives "health 150 150;".
  std::string out;
  if (const auto* h = w.get<HealthComponent>(e)) out += fmt::format("health {} {};", h->health.value, h->max_health.value);
  if (const auto* r = w.get<RegenerationComponent>(e)) out += fmt::format("regen {} {};", r->timeout, r->speed);
  if (const auto* p = w.get<PhysicsComponent>(e)) {
    out += fmt::format("body {} {} {} {} {} {} {};", int(p->shape.kind()), p->shape.half_extents().x,
                       p->shape.half_extents().y, p->shape.radius(), p->collision_groups.membership, p->is_static,
                       p->is_sensor);
  }
  // Tags, and drop sets below, enter as a count. Two entities with different tags but the same
  // number of them would give the same text.
  if (const auto* t = w.get<TagsComponent>(e)) out += fmt::format("tags {};", t->tags.size());
  if (const auto* d = w.get<DamageReceiverComponent>(e)) out += fmt::format("takes {} {};", d->takes_damage, d->takes_power);
  if (const auto* d = w.get<DropSetComponent>(e)) out += fmt::format("drops {} {};", d->sets.size(), d->experience);
  if (const auto* p = w.get<ElectricalComponent>(e)) {
    out += fmt::format("power {} {} {};", p->produce_power, p->consume_power, p->enabled.value);
  }
  if (const auto* i = w.get<InteractComponent>(e)) out += fmt::format("interact {} {};", int(i->access), int(i->kind));
  if (const auto* m = w.get<MinimapComponent>(e)) out += fmt::format("minimap {};", m->icon);
  // The angle is left out on purpose: it belongs to the kind and differs between the four
  // travolators, so including it would make their family comparison fail.
  if (const auto* pad = w.get<BoostPadComponent>(e)) out += fmt::format("pad {};", pad->speed);
  return out;
}

TEST(ElectricPrefabs, EveryKindFromAnEmptySectionHasItsComponentsAndDefaults) {
  // One row per kind. The names are a pointer to a list that lives as long as the program, and
  // bundle_names is called later to get the actual insertion order of the bundle.
  struct Case {
    EntityType kind;
    const Names* names;
    Names (*bundle_names)();
    bool minimap;
    bool interact;
    // A std::function and not a plain function pointer, because some of the checks capture
    // something: the spikes use contact_defaults and each travolator carries its angle.
    std::function<void(const ecs::World&, ecs::Entity)> particular;
  };
  const auto contact_defaults = [](const ecs::World& w, ecs::Entity e) {
    const auto& contact = *w.get<CollisionDamageComponent>(e);
    // The expected tag is taken from a default-built component, so the test asks for "unchanged"
    // without repeating the value.
    const CollisionDamageComponent fresh;
    EXPECT_EQ(contact.damage, 1.0f);
    EXPECT_EQ(contact.timeout, 1.0);
    // The countdown starts at the full period, here 1 and 1. The same rule is checked with 0.5
    // where the wall reads its own keys.
    EXPECT_EQ(contact.timer, 1.0);
    EXPECT_EQ(contact.fire_chance, 0.0f);
    EXPECT_EQ(contact.percent_damage, 0.0f);
    EXPECT_EQ(contact.push, 0.0f);
    EXPECT_EQ(contact.tag, fresh.tag);
    EXPECT_TRUE(contact.tag_mul.empty());
    EXPECT_TRUE(contact.ignore_tags.empty());
    EXPECT_FALSE(contact.action.has_value());
    EXPECT_EQ(w.get<MirrorDamageComponent>(e)->value, 0.0f);
  };
  const auto nothing = [](const ecs::World&, ecs::Entity) {};
  // The rows are collected first and run by one loop below, so the checks common to all parts are
  // written once and each kind adds only what is particular to it.
  std::vector<Case> cases;
  for (const EntityType floor : kFloorKinds) {
    cases.push_back({floor, &kFloor, &testing::bundle_component_names<FloorBundle>, false, false, nothing});
  }
  cases.push_back({EntityType::Battery, &kSwitchPart, &testing::bundle_component_names<SwitchPartBundle>, true, true,
                   nothing});
  cases.push_back({EntityType::ElectricSwitch, &kSwitchPart, &testing::bundle_component_names<SwitchPartBundle>, true,
                   true, nothing});
  cases.push_back({EntityType::ConductiveFloor, &kConductiveFloor,
                   &testing::bundle_component_names<ConductiveFloorBundle>, false, false, nothing});
  cases.push_back({EntityType::WarmFloor, &kWarmFloor, &testing::bundle_component_names<WarmFloorBundle>, false, false,
                   [](const ecs::World& w, ecs::Entity e) {
                     EXPECT_EQ(w.get<HeatComponent>(e)->affect_distance, 0.0f);
                   }});
  cases.push_back({EntityType::ElectricDoor, &kElectricDoor, &testing::bundle_component_names<ElectricDoorBundle>, true,
                   false, [](const ecs::World& w, ecs::Entity e) {
                     const auto& door = *w.get<DoorComponent>(e);
                     EXPECT_FALSE(door.is_opened.value) << "built closed";
                     EXPECT_TRUE(door.is_opened.dirty);
                     EXPECT_FALSE(door.is_opened.is_setted);
                   }});
  cases.push_back({EntityType::ElectricWall, &kElectricWall, &testing::bundle_component_names<ElectricWallBundle>, true,
                   false, contact_defaults});
  // The check captures contact_defaults by reference. That is sound because the rows are run
  // inside this same function, while the lambda is still alive.
  cases.push_back({EntityType::ElectricSpikes, &kElectricSpikes,
                   &testing::bundle_component_names<ElectricSpikesBundle>, false, false,
                   [&](const ecs::World& w, ecs::Entity e) {
                     contact_defaults(w, e);
                     EXPECT_TRUE(w.has<HideWhenPowerOffComponent>(e));
                     EXPECT_EQ(w.get<ReplicationControllerComponent>(e)->mode, ReplicationMode::All);
                   }});
  // In the order of kTravolators: up, down, left, right.
  const float angles[] = {kTravolatorUpAngle, kTravolatorDownAngle, kTravolatorLeftAngle, kTravolatorRightAngle};
  for (std::size_t i = 0; i < std::size(kTravolators); ++i) {
    // The angle is captured by value for each row. A reference to the loop index would be dangling
    // by the time the row is run.
    cases.push_back({kTravolators[i], &kTravolator, &testing::bundle_component_names<TravolatorBundle>, false, false,
                     [angle = angles[i]](const ecs::World& w, ecs::Entity e) {
                       const auto& pad = *w.get<BoostPadComponent>(e);
                       EXPECT_EQ(pad.speed, 0.0f);
                       EXPECT_EQ(pad.angle, angle);
                       EXPECT_TRUE(pad.contacts.empty());
                       EXPECT_EQ(w.get<ReplicationControllerComponent>(e)->mode, ReplicationMode::All);
                     }});
  }

  PrefabWorld w;
  for (const Case& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    // The order can be seen on the bundle's own list but not on the sorted names of the built
    // entity, so the two checks complement each other: this one for the order, the next for what
    // creation really inserted.
    EXPECT_EQ(c.bundle_names(), *c.names) << "insertion order";
    const ecs::Entity e = create_entity_of_type(c.kind, w.world, section_of(c.kind));
    EXPECT_EQ(w.sorted_component_names(e), PrefabWorld::sorted(*c.names));

    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    EXPECT_NE(w.world.get<IdComponent>(e)->id, 0u);
    const auto& transform = *w.world.get<TransformComponent>(e);
    EXPECT_EQ(transform.position.value.x, 0.0f);
    EXPECT_EQ(transform.position.value.y, 0.0f);
    EXPECT_EQ(transform.rotation.value, 0.0f);
    // The floor has no movement to report yet, so the flag has to be set at birth for the entity
    // to be filed at all.
    EXPECT_TRUE(transform.position_changed) << "filed into the spatial hash on its first run";
    EXPECT_TRUE(transform.position.dirty && transform.rotation.dirty);
    const auto& health = *w.world.get<HealthComponent>(e);
    EXPECT_EQ(health.health.value, 0.0f);
    EXPECT_EQ(health.max_health.value, 0.0f);
    EXPECT_TRUE(health.health.dirty && health.max_health.dirty);
    EXPECT_FALSE(health.health.is_setted || health.max_health.is_setted);
    const auto& regeneration = *w.world.get<RegenerationComponent>(e);
    EXPECT_EQ(regeneration.timeout, 0.0);
    EXPECT_EQ(regeneration.speed, 0.0f);
    const auto& receiver = *w.world.get<DamageReceiverComponent>(e);
    EXPECT_TRUE(receiver.takes_damage);
    EXPECT_FALSE(receiver.takes_power);
    EXPECT_TRUE(receiver.damage_history.empty());
    EXPECT_EQ(receiver.last_item, modules::inventory::kNoItem);
    EXPECT_EQ(receiver.last_second_item, modules::inventory::kNoItem);
    EXPECT_TRUE(w.world.get<TagsComponent>(e)->tags.empty());
    const auto& body = *w.world.get<PhysicsComponent>(e);
    // Without a shape key the half extents are 1 in both directions. The next test sets a width of
    // 4 and a height of 2 and gets half of each.
    EXPECT_EQ(body.shape.half_extents().x, 1.0f);
    EXPECT_EQ(body.shape.half_extents().y, 1.0f);
    EXPECT_EQ(body.collision_groups.membership, 0x1u) << "the default group";
    EXPECT_EQ(body.angular_friction, 1000.0f);
    EXPECT_EQ(body.inertia, 1.0f);
    EXPECT_FALSE(body.is_static || body.is_sensor);
    // The conductive and the warm floor have no drop set. A missing one on any other kind is
    // already caught by the name comparison above, so a plain condition is enough here.
    if (const auto* drops = w.world.get<DropSetComponent>(e)) {
      EXPECT_TRUE(drops->sets.empty());
      EXPECT_EQ(drops->experience, 0);
    }
    if (const auto* part = w.world.get<ElectricalComponent>(e)) expect_fresh_part(*part);

    const auto* minimap = w.world.get<MinimapComponent>(e);
    // An ASSERT in the test body ends the whole test, so the kinds after a failing row are not
    // checked. It also pins absence: a floor with a minimap icon fails as a battery without one
    // does.
    ASSERT_EQ(minimap != nullptr, c.minimap);
    if (minimap) {
      EXPECT_EQ(minimap->icon, 16);
      EXPECT_FALSE(minimap->global || minimap->night_only || minimap->hidden_from_strangers || minimap->owner_only ||
                   minimap->always_listed);
    }
    const auto* interact = w.world.get<InteractComponent>(e);
    ASSERT_EQ(interact != nullptr, c.interact);
    if (interact) {
      EXPECT_EQ(interact->enabled, 1);
      EXPECT_EQ(interact->access, InteractAccess::Anyone);
      // The battery gets the same interaction kind as the switch, which is what lets a player turn
      // it off in the circuit tests.
      EXPECT_EQ(interact->kind, InteractKind::ElectricSwitch);
      EXPECT_EQ(interact->extra, 0);
    }
    c.particular(w.world, e);
  }
}

// The floors, the battery and the switch, and the four travolators: each
// family built from one and the same section differs in code and id only.
TEST(ElectricPrefabs, KindsOfOneFamilyDifferOnlyInCodeAndId) {
  // One section serves all three families, so it also holds keys that some of them have no
  // component for, such as the pad speed on a floor. Those must not affect the result. The damage
  // types name just power, so damage is expected off and power on.
  const std::string section = R"({
    "health": {"start_health": 150},
    "regeneration": {"timeout": 5, "speed": 0.1},
    "physics": {"shape": {"shape": "cuboid", "width": 4, "height": 2}, "collision_group": "GroundGroup",
                "is_static": true, "is_sensor": true},
    "tags": ["buildings", "electrical"],
    "damage_receiver": {"types": ["power"]},
    "dropset": {"experience": 12, "sets": [{"ty": "allday", "%": 3}]},
    "electrical": {"produce_power": 6, "consume_power": 1},
    "boostpad": {"speed": 4.5}})";
  std::vector<std::vector<EntityType>> families = {
      std::vector<EntityType>(std::begin(kFloorKinds), std::end(kFloorKinds)),
      {EntityType::Battery, EntityType::ElectricSwitch},
      std::vector<EntityType>(std::begin(kTravolators), std::end(kTravolators)),
  };
  // The settings are put together as text, with each kind adding its entry and a trailing comma.
  // The section goes in as an argument, so its own braces are not taken for format fields.
  std::string settings = R"({"entities": {)";
  for (const auto& family : families) {
    for (const EntityType kind : family) settings += fmt::format(R"("{}": {},)", entity_type_name(kind), section);
  }
  // The comma behind the last entry becomes the brace that closes "entities", and the next line
  // closes the outer object. This needs at least one kind in the list; otherwise it would
  // overwrite the opening brace.
  settings.back() = '}';
  settings += "}";
  PrefabWorld w(settings);
  for (const auto& family : families) {
    SCOPED_TRACE(entity_type_name(family.front()));
    // The family's first kind sets the text that the others are measured against. It is built once
    // more in the loop below, which also shows that two entities of the same kind get different
    // ids.
    const ecs::Entity first = create_entity_of_type(family.front(), w.world, section_of(family.front()));
    const std::string values = built_values(w.world, first);
    // The single key start_health fills both the health and its maximum. Searching for exact
    // pieces guards against a comparison that passes because every member ignored the section in
    // the same way.
    EXPECT_NE(values.find("health 150 150;"), std::string::npos) << values;
    const auto& body = *w.world.get<PhysicsComponent>(first);
    EXPECT_EQ(body.shape.kind(), modules::physics::ShapeKind::Rectangle);
    // Half of the width 4 gives 2, and half of the height 2 gives 1.
    EXPECT_EQ(body.shape.half_extents().x, 2.0f);
    EXPECT_EQ(body.shape.half_extents().y, 1.0f);
    EXPECT_EQ(body.collision_groups.membership, 0x10u) << "the ground group, named in capitals";
    EXPECT_NE(values.find("takes false true;"), std::string::npos) << values;
    for (const EntityType kind : family) {
      const ecs::Entity other = create_entity_of_type(kind, w.world, section_of(kind));
      EXPECT_EQ(built_values(w.world, other), values) << entity_type_name(kind);
      EXPECT_EQ(w.world.get<EntityTypeComponent>(other)->kind, kind);
      EXPECT_NE(w.world.get<IdComponent>(other)->id, w.world.get<IdComponent>(first)->id);
    }
  }
}

// A floor is filled from the section its prefix names, and from no other.
TEST(ElectricPrefabs, AFloorReadsTheSectionItsPrefixNames) {
  // The plain floor's section is a decoy: if a decorative floor fell back to it, the health would
  // come out as 999 and not as 80.
  PrefabWorld w(R"({"entities": {
    "decorativefloorchristmas3": {"health": {"start_health": 80}, "tags": ["buildings"],
                                  "dropset": {"sets": [{"ty": "daily", "%": 5}]}},
    "floor": {"health": {"start_health": 999}}}})");
  const ecs::Entity e =
      create_entity_of_type(EntityType::DecorativeFloorChristmas3, w.world, "entities.decorativefloorchristmas3");
  // Pins the numeric code of the kind, so renumbering the entity types shows up here.
  EXPECT_EQ(entity_type_code(w.world.get<EntityTypeComponent>(e)->kind), 168);
  // The same nine components as in kFloor: the values in the section add none and remove none.
  EXPECT_EQ(w.component_count(e), 9u);
  EXPECT_EQ(w.world.get<HealthComponent>(e)->max_health.value, 80.0f);
  EXPECT_EQ(w.world.get<TagsComponent>(e)->tags.size(), 1u);
  ASSERT_EQ(w.world.get<DropSetComponent>(e)->sets.size(), 1u);
  EXPECT_EQ(w.world.get<DropSetComponent>(e)->sets[0].chance, 5);
}

// The power figures must be whole numbers that fit 32 bits; the replication
// mode one of four words in any case. Anything else keeps the start value,
// silently, and the other key still counts.
TEST(ElectricPrefabs, PowerAndReplicationKeysKeepTheirStartValueUnlessValid) {
  // The value is a piece of JSON text that is pasted into the settings, which is why the text
  // cases carry their own quotes.
  struct Case {
    const char* value;
    std::int32_t expected;
  };
  // 2147483647 is the largest 32-bit value and is kept. 3000000000 and -2147483649 lie outside the
  // range, the latter by one, and must give 0 and not a wrapped or clamped number. 3e9 is the same
  // figure as 3000000000 in exponent form and fares no better.
  const Case power[] = {
      {"7", 7},
      {"-4", -4},
      {"2147483647", 2147483647},
      {"3e9", 0},
      {"3000000000", 0},
      {"-2147483649", 0},
      {R"("many")", 0},
      {"true", 0},
      {"[5]", 0},
  };
  for (const Case& c : power) {
    SCOPED_TRACE(c.value);
    // Doubled braces are literal ones in a format string, and {0} is filled in twice. The battery
    // gets the tested value as its production and the travolator as its consumption, each beside a
    // valid second key, so one row covers both keys.
    PrefabWorld w(fmt::format(R"({{"entities": {{"battery": {{"electrical": {{"produce_power": {0}, "consume_power": 2}}}},
      "travolatorleft": {{"electrical": {{"consume_power": {0}, "produce_power": 3}}}}}}}})",
                              c.value));
    const ecs::Entity battery = create_entity_of_type(EntityType::Battery, w.world, "entities.battery");
    EXPECT_EQ(w.world.get<ElectricalComponent>(battery)->produce_power, c.expected);
    // The valid neighbour must be read even when the tested key is rejected; the 3 on the
    // travolator checks the same the other way round.
    EXPECT_EQ(w.world.get<ElectricalComponent>(battery)->consume_power, 2);
    const ecs::Entity pad =
        create_entity_of_type(EntityType::TravolatorLeft, w.world, "entities.travolatorleft");
    EXPECT_EQ(w.world.get<ElectricalComponent>(pad)->consume_power, c.expected);
    EXPECT_EQ(w.world.get<ElectricalComponent>(pad)->produce_power, 3);
    EXPECT_EQ(check_entity_settings(w.config()), std::nullopt) << "never a configuration error";
  }

  struct ModeCase {
    const char* value;
    ReplicationMode expected;
  };
  // "noone" is a mode but "none" is not, so the latter falls back to All. Since All is also the
  // start value, the "all" row gives the same result as a rejected word; the rows for Noone, Team
  // and Owner are the ones that prove the key is read.
  const ModeCase modes[] = {
      {R"("NoOne")", ReplicationMode::Noone}, {R"("noone")", ReplicationMode::Noone},
      {R"("none")", ReplicationMode::All},    {R"("Team")", ReplicationMode::Team},
      {R"("OWNER")", ReplicationMode::Owner}, {R"("all")", ReplicationMode::All},
      {"3", ReplicationMode::All},
  };
  for (const ModeCase& c : modes) {
    SCOPED_TRACE(c.value);
    PrefabWorld w(fmt::format(R"({{"entities": {{"electricspikes": {{"replication": {{"mode": {0}}}}},
      "travolatordown": {{"replication": {{"mode": {0}}}}}}}}})",
                              c.value));
    // Two kinds from different bundles share the key, so both are checked against the same value.
    for (const EntityType kind : {EntityType::ElectricSpikes, EntityType::TravolatorDown}) {
      const ecs::Entity e = create_entity_of_type(kind, w.world, section_of(kind));
      EXPECT_EQ(w.world.get<ReplicationControllerComponent>(e)->mode, c.expected) << entity_type_name(kind);
    }
    EXPECT_EQ(check_entity_settings(w.config()), std::nullopt);
  }
}

TEST(ElectricPrefabs, PartsReadTheirOwnKeys) {
  // Some of the keys are there to be ignored: heat and pad keys on a conductive floor, an opened
  // state and an interaction on the electric door, and an angle on a travolator.
  PrefabWorld w(R"({"entities": {
    "warmfloor": {"temperature": {"affect_distance": 4.5}},
    "conductivefloor": {"temperature": {"affect_distance": 4.5}, "boostpad": {"speed": 3}},
    "electricwall": {"collision_damage": {"damage": 12, "timeout": 0.5, "push": 2, "ignore_tags": ["buildings"]},
                     "mirror_damage": {"value": 0.3}},
    "electricdoor": {"door": {"is_opened": true}, "interact": {"kind": 2}},
    "travolatorright": {"boostpad": {"speed": 6, "angle": 1.0}}}})");
  const ecs::Entity warm = create_entity_of_type(EntityType::WarmFloor, w.world, "entities.warmfloor");
  EXPECT_EQ(w.world.get<HeatComponent>(warm)->affect_distance, 4.5f);
  const ecs::Entity floor =
      create_entity_of_type(EntityType::ConductiveFloor, w.world, "entities.conductivefloor");
  // Nine is the length of kConductiveFloor, so neither the temperature nor the boostpad section
  // has brought a component with it.
  EXPECT_EQ(w.component_count(floor), 9u) << "a conductive floor reads no heat and no pad key";

  const ecs::Entity wall = create_entity_of_type(EntityType::ElectricWall, w.world, "entities.electricwall");
  const auto& contact = *w.world.get<CollisionDamageComponent>(wall);
  EXPECT_EQ(contact.damage, 12.0f);
  EXPECT_EQ(contact.timeout, 0.5);
  EXPECT_EQ(contact.timer, 0.5) << "the timer starts full";
  EXPECT_EQ(contact.push, 2.0f);
  EXPECT_EQ(contact.ignore_tags.size(), 1u);
  EXPECT_EQ(w.world.get<MirrorDamageComponent>(wall)->value, 0.3f);

  const ecs::Entity door = create_entity_of_type(EntityType::ElectricDoor, w.world, "entities.electricdoor");
  EXPECT_FALSE(w.world.get<DoorComponent>(door)->is_opened.value) << "no key opens it";
  EXPECT_FALSE(w.world.has<InteractComponent>(door)) << "no key makes it a hand door";

  const ecs::Entity pad =
      create_entity_of_type(EntityType::TravolatorRight, w.world, "entities.travolatorright");
  EXPECT_EQ(w.world.get<BoostPadComponent>(pad)->speed, 6.0f);
  // The section asks for 1.0 and the right travolator stays at 0, while the speed from the same
  // section is taken.
  EXPECT_EQ(w.world.get<BoostPadComponent>(pad)->angle, 0.0f) << "the direction is the kind's";
}

// At rotation 0 up pushes along +y, down -y, left -x, right +x; a right
// travolator placed at a quarter turn pushes along +y.
TEST(ElectricPrefabs, EachTravolatorPushesItsOwnWay) {
  struct Case {
    EntityType kind;
    float rotation;
    Vec2 expected;
  };
  // A quarter turn in radians, pi / 2.
  const float quarter = std::numbers::pi_v<float> / 2.0f;
  const Case cases[] = {
      {EntityType::TravolatorUp, 0.0f, {0, 1}},    {EntityType::TravolatorDown, 0.0f, {0, -1}},
      {EntityType::TravolatorLeft, 0.0f, {-1, 0}}, {EntityType::TravolatorRight, 0.0f, {1, 0}},
      {EntityType::TravolatorRight, quarter, {0, 1}},
  };
  // No settings are needed: the angle comes from the kind, and the direction is worked out without
  // the pad's speed, which is 0 here.
  PrefabWorld w;
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}", entity_type_name(c.kind), c.rotation));
    const ecs::Entity e = create_entity_of_type(c.kind, w.world, section_of(c.kind));
    // The placement's rotation and the kind's angle both enter the direction. For the last row the
    // angle is 0, so the quarter turn decides alone: the cosine of pi / 2 is 0 and the sine is 1,
    // which gives (0, 1).
    const Vec2 way = modules::boostpad::push_direction(c.rotation, w.world.get<BoostPadComponent>(e)->angle);
    // A tolerance is needed because pi / 2 is rounded as a float, so its cosine comes out as a
    // tiny number and not as exactly 0.
    EXPECT_NEAR(way.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(way.y, c.expected.y, 1e-6f);
  }
}

// The bundled sections wired in a row of neighbouring cells, with the
// electricity, door, hide and switch steps of the server: the battery powers
// every part, the door stays closed and the spikes are seen by all; switched
// off by hand, nothing is powered, the door opens and the spikes hide.
TEST(ElectricPrefabs, TheBundledPartsMakeAPoweredCircuit) {
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  EXPECT_EQ(check_entity_settings(*bundled), std::nullopt);

  PrefabWorld w;
  modules::electricity::ElectricitySystem electricity(0.0);
  modules::electricity::ElectricDoorSystem doors;
  modules::electricity::HideWhenPowerOffSystem hide;
  modules::interact::InteractSwitchElectricStateSystem switches;
  ecs::ensure_access<modules::electricity::ElectricitySystem>(w.world);
  ecs::ensure_access<modules::electricity::ElectricDoorSystem>(w.world);
  ecs::ensure_access<modules::electricity::HideWhenPowerOffSystem>(w.world);
  ecs::ensure_access<modules::interact::InteractSwitchElectricStateSystem>(w.world);
  // The grid has to be in the world before the systems are set up and run; value() makes a failed
  // creation stop the test here.
  w.world.insert_resource(modules::electricity::ElectricityTileGrid::create(16, 4).value());
  electricity.setup(w.world);
  doors.setup(w.world);
  hide.setup(w.world);
  switches.setup(w.world);
  // maintain comes first so that entities and changes made since the last tick are taken in. The
  // switches run before the electricity, so a request can affect the power in the same tick. The
  // doors run before the electricity, so they see a change of power one tick later, which is why
  // the test ticks in pairs.
  const auto tick = [&] {
    w.world.maintain();
    switches.run(w.world);
    doors.run(w.world);
    electricity.run(w.world);
    hide.run(w.world);
  };

  // The order matters below: the test picks out the battery at 0, the warm floor at 3, the door at
  // 4, the spikes at 6 and the travolators from 7 on by their place in this row.
  const EntityType row[] = {EntityType::Battery,      EntityType::ElectricSwitch, EntityType::ConductiveFloor,
                            EntityType::WarmFloor,    EntityType::ElectricDoor,   EntityType::ElectricWall,
                            EntityType::ElectricSpikes, EntityType::TravolatorUp, EntityType::TravolatorDown,
                            EntityType::TravolatorLeft, EntityType::TravolatorRight};
  std::vector<ecs::Entity> parts;
  for (std::size_t i = 0; i < std::size(row); ++i) {
    // This local name hides the helper function of the same name inside the loop. The bundled
    // configuration is handed over directly, since it was not put into this world.
    const auto made = create_entity_of_type_with_config(row[i], w.world, entity_config_prefix(row[i]), *bundled);
    // Each part sits in the middle of its own cell: part 4, the door, is at 4.5 cells along x and
    // 0.5 along y. Neighbouring columns leave no gap, so the circuit reaches from the battery to
    // the last travolator. The value is written directly, which is enough here because a newly
    // built transform already has position_changed set.
    w.world.get_mut<TransformComponent>(made)->position.value = {
        (static_cast<float>(i) + 0.5f) * modules::electricity::kElectricityCellSize,
        0.5f * modules::electricity::kElectricityCellSize};
    EXPECT_GT(w.world.get<HealthComponent>(made)->max_health.value, 0.0f) << entity_type_name(row[i]);
    parts.push_back(made);
  }
  const ecs::Entity battery = parts[0];
  const ecs::Entity door = parts[4];
  const ecs::Entity spikes = parts[6];
  // Checked before the first tick, so that a bundled battery without output is reported as such
  // and not as eleven unpowered parts.
  EXPECT_GT(w.world.get<ElectricalComponent>(battery)->produce_power, 0);
  EXPECT_GT(w.world.get<HeatComponent>(parts[3])->affect_distance, 0.0f);
  // Index 7 is the first travolator, and the row ends with the fourth.
  for (std::size_t i = 7; i < parts.size(); ++i) EXPECT_GT(w.world.get<BoostPadComponent>(parts[i])->speed, 0.0f);

  tick();
  tick();  // the doors and the spikes answer the first join
  // The whole row is checked, the battery included, so a single part that does not join or a load
  // above the supply fails under its own name.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_TRUE(modules::electricity::is_powered(*w.world.get<ElectricalComponent>(parts[i])))
        << entity_type_name(row[i]);
  }
  EXPECT_FALSE(w.world.get<DoorComponent>(door)->is_opened.value) << "closed while powered";
  EXPECT_EQ(w.world.get<ReplicationControllerComponent>(spikes)->mode, ReplicationMode::All);

  // A player switches the battery off.
  w.world.fetch_mut<ecs::EventChannel<modules::interaction::InteractRequestEvent>>().write(
      {w.world.create_entity(), battery, InteractKind::ElectricSwitch});
  // The request is handled at the start of the first tick. The door step of that tick still runs
  // ahead of the electricity step, so the door can respond to the lost power only in the second.
  tick();
  tick();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_FALSE(modules::electricity::is_powered(*w.world.get<ElectricalComponent>(parts[i])))
        << entity_type_name(row[i]);
  }
  EXPECT_TRUE(w.world.get<DoorComponent>(door)->is_opened.value) << "open while unpowered";
  // An open door turns its body into a sensor, so the opening changes the physics as well as the
  // flag.
  EXPECT_TRUE(w.world.get<PhysicsComponent>(door)->is_sensor);
  // Hiding is done through the replication mode: Team while unpowered, where it was All while
  // powered.
  EXPECT_EQ(w.world.get<ReplicationControllerComponent>(spikes)->mode, ReplicationMode::Team);
}

// A bundled player on a bundled travolator wired to a bundled battery, with
// the server's switch, electricity, physics and pad steps: while the battery
// powers it the travolator drives the player at its speed along its own way
// (turned by its placement); switched off it keeps the player in its contacts
// but pushes nothing.
TEST(ElectricPrefabs, ABundledTravolatorDrivesItsRiderOnlyWhilePowered) {
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  struct Case {
    EntityType kind;
    float rotation;
    Vec2 expected;
  };
  // The third case turns a right travolator by this angle, so it must push along +y like the
  // unturned up one. That covers the placement's rotation in the full chain of systems, not just
  // in the direction function.
  const float quarter = std::numbers::pi_v<float> / 2.0f;
  const Case cases[] = {
      {EntityType::TravolatorUp, 0.0f, {0, 1}},
      {EntityType::TravolatorLeft, 0.0f, {-1, 0}},
      {EntityType::TravolatorRight, quarter, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}", entity_type_name(c.kind), c.rotation));
    // The world and the systems are built anew for each case, so no contacts, power state or
    // velocity carry over from the one before.
    PrefabWorld w;
    w.world.insert_resource(core::gameworld::Time{0.05, 10.0});
    w.world.insert_resource(core::gameworld::TimeStep{});
    w.world.insert_resource(modules::electricity::ElectricityTileGrid::create(4, 4).value());
    ecs::ensure_access<modules::interact::InteractSwitchElectricStateSystem>(w.world);
    ecs::ensure_access<modules::electricity::ElectricitySystem>(w.world);
    ecs::ensure_access<modules::physics::PhysicsSystem>(w.world);
    ecs::ensure_access<modules::boostpad::BoostPadSystem>(w.world);
    modules::interact::InteractSwitchElectricStateSystem switches;
    modules::electricity::ElectricitySystem electricity(0.0);
    modules::physics::PhysicsSystem bodies;
    modules::boostpad::BoostPadSystem pads;
    switches.setup(w.world);
    electricity.setup(w.world);
    bodies.setup(w.world);
    // The order is what the checks rely on. The electricity runs before the pads, so a pad works
    // with the power of the same tick. The pads run last, so the velocity read after a tick is the
    // one they left, with no physics step in between.
    const auto tick = [&] {
      w.world.maintain();
      switches.run(w.world);
      electricity.run(w.world);
      bodies.run(w.world);
      pads.run(w.world);
    };
    // The middle of a cell in the first row: column 0 lies at 0.5 cells along x and column 1 at
    // 1.5.
    const auto cell = [](int column) {
      return Vec2{(static_cast<float>(column) + 0.5f) * modules::electricity::kElectricityCellSize,
                  0.5f * modules::electricity::kElectricityCellSize};
    };
    // The battery is in column 0 and the travolator in column 1, so being neighbours is all the
    // wiring there is.
    const ecs::Entity battery = made(EntityType::Battery, w.world, *bundled);
    w.world.get_mut<TransformComponent>(battery)->position.set(cell(0));
    const ecs::Entity travolator = made(c.kind, w.world, *bundled);
    w.world.get_mut<TransformComponent>(travolator)->position.set(cell(1));
    w.world.get_mut<TransformComponent>(travolator)->rotation.set(c.rotation);
    const ecs::Entity player = made(EntityType::Player, w.world, *bundled);
    // The player stands on the very centre of the travolator, so their bodies overlap from the
    // first physics step.
    w.world.get_mut<TransformComponent>(player)->position.set(cell(1));
    // The speed comes from the bundled settings and is not written into the test, so tuning it
    // does not break the checks. It must be above 0, or the powered and the unpowered result would
    // look the same.
    const float speed = w.world.get<BoostPadComponent>(travolator)->speed;
    ASSERT_GT(speed, 0.0f);
    // Reads the component anew at each call, so the checks see the velocity after the latest tick
    // and not a copy from before it.
    const auto velocity = [&] { return w.world.get<modules::physics::VelocityComponent>(player)->linear; };

    tick();
    tick();
    // An ASSERT because the push checks below mean nothing if the circuit did not come up.
    ASSERT_TRUE(modules::electricity::is_powered(*w.world.get<ElectricalComponent>(travolator)));
    // The list must hold the player and nothing else, so the neighbouring battery may not count as
    // a rider.
    EXPECT_EQ(w.world.get<BoostPadComponent>(travolator)->contacts, std::vector<ecs::Entity>{player});
    // The left travolator at rotation 0 must give x = -speed and y = 0; the right one at a quarter
    // turn must give x = 0 and y = speed.
    EXPECT_NEAR(velocity().x, speed * c.expected.x, 1e-4f);
    EXPECT_NEAR(velocity().y, speed * c.expected.y, 1e-4f);

    // A player switches the battery off; the rider stands still.
    w.world.fetch_mut<ecs::EventChannel<modules::interaction::InteractRequestEvent>>().write(
        {w.world.create_entity(), battery, InteractKind::ElectricSwitch});
    // The push from the powered ticks is still in the velocity, so it is cleared by hand. Anything
    // other than zero after the next two ticks would then have been added while the power was off.
    w.world.get_mut<modules::physics::VelocityComponent>(player)->linear = {0.0f, 0.0f};
    tick();
    tick();
    EXPECT_FALSE(modules::electricity::is_powered(*w.world.get<ElectricalComponent>(travolator)));
    // The rider is still listed, which shows that the missing push comes from the missing power
    // and not from a lost contact.
    EXPECT_EQ(w.world.get<BoostPadComponent>(travolator)->contacts, std::vector<ecs::Entity>{player});
    EXPECT_FLOAT_EQ(velocity().length(), 0.0f) << "no push without power";
  }
}

}  // namespace
}  // namespace velmoran::entities::electric_cases
