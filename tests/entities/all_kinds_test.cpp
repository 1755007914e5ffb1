// Every one of the 272 kinds through the factory, from an empty section and
// from the bundled settings: the entity is made, carries its own kind code,
// exactly the number of components its prefab lists, and a fresh id where the
// kind has one.
//
// The expected counts are written out here from the prefab descriptions, not
// taken from the prefab rows, so that a row which drops, adds or doubles a
// component shows up as a difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/argconfig/config_loader.h"
#include "entities/components.h"
#include "entities/factory.h"
#include "modules/id/components.h"
#include "prefab_world.h"

namespace velmoran::entities::all_kinds_cases {
namespace {

using modules::id::IdComponent;
using testing::PrefabWorld;
using K = EntityType;

// Shared component sets, by size.
constexpr int kBase = 5;  // kind, transform, id, physics, tags
constexpr int kCreatureBase = 19;  // the base of the behaviour-tree creatures without buffs or experience
constexpr int kCreatureSet = 20;  // the wandering creatures' set: the base with buffs
constexpr int kCreatureBundle = 21;  // the hunting creatures' bundle: the set with experience
constexpr int kMarker = 3;  // kind, transform, spawner: no id, no body
constexpr int kProjectile = 9;
constexpr int kVehicle = 15;
constexpr int kUnit = 24;

struct Expected {
  EntityType kind;
  int components;
  bool has_id = true;
};

constexpr Expected no_id(EntityType kind, int components) { return {kind, components, false}; }

constexpr std::array kExpected = {
    // player, spectator, places, spawn point, monument and slot machines
    no_id(K::SpawnPoint, 3), Expected{K::Spectator, 5}, Expected{K::Player, 46}, no_id(K::Place, 3),
    Expected{K::Monument, 10}, Expected{K::SlotMachine, 12}, Expected{K::PremiumSlotMachine, 12},
    // vehicles (each without its seats, which are entities of their own) and the seat
    Expected{K::Car, kVehicle}, Expected{K::Motorcycle, kVehicle}, Expected{K::PoliceCar, kVehicle},
    Expected{K::SnowMobile, kVehicle}, Expected{K::Scooter, kVehicle}, Expected{K::MotorcycleWithCarrycot, kVehicle},
    Expected{K::Spidercycle, kVehicle}, Expected{K::SixCar, kVehicle}, Expected{K::Sleigh, kVehicle + 1},
    Expected{K::HalloweenCar, kVehicle}, Expected{K::DaemonMotorcycle, kVehicle}, Expected{K::TransportSeat, 9},
    // gatherable resources
    Expected{K::Tree, 12}, Expected{K::Stone, 12}, Expected{K::GoldStone, 12}, Expected{K::SnowTree, 12},
    Expected{K::SnowStone, 12}, Expected{K::SnowGoldStone, 12}, Expected{K::HolidayTree, 12},
    Expected{K::TimeriteStone, 12}, Expected{K::DeadTree, 12}, Expected{K::CopperStone, 12}, Expected{K::TinStone, 12},
    Expected{K::BlackFern, 12}, Expected{K::SnowTree2, 12}, Expected{K::Diamond, 13}, Expected{K::Cactus, 14},
    Expected{K::Bush, 7}, Expected{K::DesertBush, 10}, Expected{K::Ice, 7}, Expected{K::BigHolidayTree, 6},
    // farm animals and the first monsters (the golden cow walks paths; spider and gnomes gain experience, the
    // gnomes explode; the nightmare has no culling but a shield, day and light damage and a minimap entry)
    Expected{K::Pig, kCreatureSet}, Expected{K::Chicken, kCreatureSet}, Expected{K::Rabbit, kCreatureSet},
    Expected{K::Cow, kCreatureSet}, Expected{K::GoldenCow, kCreatureSet + 2}, Expected{K::Spider, kCreatureSet + 1},
    Expected{K::ChristmasGnome1, kCreatureSet + 2}, Expected{K::ChristmasGnome2, kCreatureSet + 2},
    Expected{K::ChristmasGnome3, kCreatureSet + 2}, Expected{K::Nightmare, kCreatureSet - 1 + 4},
    // markers of animals, spiders, cars, ice and desert bushes
    no_id(K::SpiderSpawner, kMarker), no_id(K::FortSpiderSpawner, kMarker), no_id(K::PigSpawner, kMarker),
    no_id(K::ChickenSpawner, kMarker), no_id(K::CowSpawner, kMarker), no_id(K::RabbitSpawner, kMarker),
    no_id(K::CarSpawner, kMarker), no_id(K::PoliceCarSpawner, kMarker), no_id(K::IceSpawner, kMarker),
    no_id(K::DesertBushSpawner, kMarker),
    // dropped items and item platforms
    Expected{K::Item, 9}, Expected{K::ItemPlatform, 7},
    // heartstones, score towers and farms
    Expected{K::Heartstone, 10}, Expected{K::ForeignHeartStone, 11}, Expected{K::Tower, 12},
    Expected{K::PremiumTower, 12}, Expected{K::Farm, 11}, Expected{K::ChickenFarm, 11},
    // mannequins and lamps
    Expected{K::KnightMannequin, 10}, Expected{K::ArcherMannequin, 10}, Expected{K::Lamp, 10},
    Expected{K::PumpkinLamp, 10},
    // walls
    Expected{K::WoodWall, 10}, Expected{K::RockWall, 10}, Expected{K::GoldWall, 10}, Expected{K::DiamondWall, 10},
    Expected{K::DeadWall, 10}, Expected{K::HolidayTreeBuilding, 10}, Expected{K::PremiumWall, 10},
    Expected{K::GiftBox, 10}, Expected{K::IceWall, 11}, Expected{K::ReflectWall, 11}, Expected{K::CactusWall, 12},
    // doors
    Expected{K::WoodDoor, 12}, Expected{K::DeadDoor, 12}, Expected{K::GoldenDoor, 12}, Expected{K::DiamondDoor, 13},
    // defence towers
    Expected{K::ArcherTower, 12}, Expected{K::StoneArcherTower, 12}, Expected{K::SpiderTower, 12},
    Expected{K::SnowballTower, 12}, Expected{K::FireballTower, 12}, Expected{K::FireWatcherTower, 11},
    // heat and cold stations, the plate, and the bag, which starts with no component at all
    Expected{K::Bonfire, 12}, Expected{K::Furnace, 12}, Expected{K::Freezer, 12}, Expected{K::WoodenPlate, 11},
    no_id(K::Bag, 0),
    // fire, powder and barrels
    Expected{K::Fire, 7}, Expected{K::Powder, 8}, Expected{K::Barrel, 10},
    // loot crates and easter eggs
    Expected{K::BronzeCrate, 9}, Expected{K::SilverCrate, 9}, Expected{K::GoldenCrate, 9},
    Expected{K::HolidayCrate, 9}, Expected{K::EasterEgg1, 9}, Expected{K::EasterEgg2, 9}, Expected{K::EasterEgg3, 9},
    // spikes, boost pads and platforms
    Expected{K::WoodSpikes, 11}, Expected{K::DeadWoodSpikes, 11}, Expected{K::BoostPad, 10},
    Expected{K::Platform, 10},
    // chests
    Expected{K::Chest, 11}, Expected{K::PrivateChest, 11}, Expected{K::FreeChest, 10}, Expected{K::VacuumChest, 13},
    Expected{K::SecretChest, 9}, Expected{K::ForestChest, 9}, Expected{K::SpiderChest, 10},
    Expected{K::BlackChest, 10}, Expected{K::SwampChest, 10}, Expected{K::DaemonChest, 10},
    // repair boxes and the smelter
    Expected{K::RepairBox, 13}, Expected{K::PremiumRepairBox, 13}, Expected{K::Smelter, 13},
    // traps
    Expected{K::Trap, 11}, Expected{K::WebTrap, 8}, Expected{K::IceTrap, 8}, Expected{K::SlimeTrap, 8},
    Expected{K::CircleOfSacrifices, 9},
    // projectiles (the two boomerangs also carry a velocity)
    Expected{K::Arrow, kProjectile}, Expected{K::Fireball, kProjectile}, Expected{K::ThrowingKnife, kProjectile},
    Expected{K::Boomerang, kProjectile + 1}, Expected{K::DarkBoomerang, kProjectile + 1},
    Expected{K::DarkThrowingKnife, kProjectile}, Expected{K::Snowball, kProjectile},
    Expected{K::MagicBall, kProjectile}, Expected{K::Suriken, kProjectile}, Expected{K::WebBall, kProjectile},
    Expected{K::Hook, kProjectile}, Expected{K::Lollipop, kProjectile}, Expected{K::IceBall, kProjectile},
    Expected{K::CopperThrowingKnife, kProjectile}, Expected{K::BronzeThrowingKnife, kProjectile},
    Expected{K::GeistedRock, kProjectile}, Expected{K::StickyPotion, kProjectile},
    Expected{K::NightmareSuriken, kProjectile}, Expected{K::TimeriteArrow, kProjectile},
    Expected{K::PlagueBall, kProjectile}, Expected{K::PhantomArrow, kProjectile}, Expected{K::SpiderEgg, kProjectile},
    Expected{K::ImprovedStickyPotion, kProjectile}, Expected{K::AcidBall, kProjectile},
    Expected{K::Kunai, kProjectile}, Expected{K::Harpoon, kProjectile}, Expected{K::CactusHook, kProjectile},
    Expected{K::ChristmasPotion, kProjectile}, Expected{K::DaemonKnife, kProjectile},
    Expected{K::PolarBombPotion, kProjectile}, Expected{K::GrenadeToxic, kProjectile},
    Expected{K::GrenadeFire, kProjectile}, Expected{K::GrenadeSmoke, kProjectile},
    Expected{K::GrenadeSticky, kProjectile}, Expected{K::GrenadeIce, kProjectile}, Expected{K::LightBall, kProjectile},
    // AI units with their extras (predicted transform, post interaction, platforms, shield, day and light damage)
    Expected{K::Mercenary, kUnit}, Expected{K::Guard, kUnit + 1}, Expected{K::Archer, kUnit + 1},
    Expected{K::GuardArcher, kUnit + 2}, Expected{K::Shadow1Unit, kUnit + 1}, Expected{K::Shadow2Unit, kUnit + 1},
    Expected{K::WolfUnit, kUnit + 1}, Expected{K::WallBreaker, kUnit + 3},
    // hunting and wild creatures (shadows: no experience, no culling, day and light damage)
    Expected{K::Bat, kCreatureBundle}, Expected{K::Skeleton, kCreatureBundle + 1},
    Expected{K::Werewolf, kCreatureBundle}, Expected{K::Bear, kCreatureBundle + 1},
    Expected{K::RedSpider, kCreatureBundle}, Expected{K::Shadow1, kCreatureBundle - 2 + 2},
    Expected{K::Shadow2, kCreatureBundle - 2 + 2}, Expected{K::Wolf, kCreatureBundle},
    Expected{K::WhiteBear, kCreatureBundle + 1}, Expected{K::Penguin, kCreatureBundle - 1},
    Expected{K::Zombie, kCreatureBundle - 1}, Expected{K::Hedgehog, kCreatureBundle - 1 + 1},
    Expected{K::ChristmasDeer, kCreatureBundle},
    // home animals (the young also grow)
    Expected{K::HomePig, kCreatureBundle - 1}, Expected{K::HomeChicken, kCreatureBundle - 1},
    Expected{K::HomePigSmall, kCreatureBundle}, Expected{K::HomeChickenSmall, kCreatureBundle},
    // markers of the hunting and wild creatures, and the area marker
    no_id(K::BatSpawner, kMarker), no_id(K::SkeletonSpawner, kMarker), no_id(K::WerewolfSpawner, kMarker),
    no_id(K::BearSpawner, kMarker), no_id(K::RedSpiderSpawner, kMarker), no_id(K::WolfSpawner, kMarker),
    no_id(K::WhiteBearSpawner, kMarker), no_id(K::PenguinSpawner, kMarker), no_id(K::HedgehogSpawner, kMarker),
    no_id(K::AreaMarker, 3),
    // resource mines: the base with damage receiver, health, regeneration and minimap, then monument power,
    // producer and interaction
    Expected{K::GoldMine, kBase + 4 + 3}, Expected{K::RockMine, kBase + 4 + 3}, Expected{K::WoodMine, kBase + 4 + 3},
    Expected{K::CopperMine, kBase + 4 + 3},
    // floors: the base with damage receiver, health, drop set and regeneration
    Expected{K::Floor, kBase + 4}, Expected{K::DecorativeFloor1, kBase + 4}, Expected{K::DecorativeFloor2, kBase + 4},
    Expected{K::DecorativeFloor3, kBase + 4}, Expected{K::DecorativeFloor4, kBase + 4},
    Expected{K::DecorativeFloor5, kBase + 4}, Expected{K::DecorativeFloor6, kBase + 4},
    Expected{K::DecorativeFloorHalloween1, kBase + 4}, Expected{K::DecorativeFloorHalloween2, kBase + 4},
    Expected{K::DecorativeFloorChristmas1, kBase + 4}, Expected{K::DecorativeFloorChristmas2, kBase + 4},
    Expected{K::DecorativeFloorChristmas3, kBase + 4}, Expected{K::DecorativeFloorChristmas4, kBase + 4},
    // winter creatures: the snowman gains experience; Santa has buffs, a shield and a minimap entry
    Expected{K::Snowman, kCreatureBase + 1}, Expected{K::Santa, kCreatureBase + 1 + 2},
    // large beasts, all with buffs: Moloch gains experience and has contact and mirror damage, the buffalo
    // contact damage, the tortoise experience
    Expected{K::Moloch, kCreatureBase + 4}, Expected{K::Buffalo, kCreatureBase + 2},
    Expected{K::Tortoise, kCreatureBase + 2},
    // forest animals, with buffs; the boar's contact damage
    Expected{K::Boar, kCreatureBase + 2}, Expected{K::Turkey, kCreatureBase + 1}, Expected{K::Deer, kCreatureBase + 1},
    // spider nest: the mother's shield, death spawn and minimap entry; the cocoon is the base with health,
    // regeneration, damage receiver and drop set, and its farm spawner
    Expected{K::SpiderMother, kCreatureBase + 3}, Expected{K::SpiderCocoon, kBase + 4 + 1},
    // swamp creatures, with buffs and experience; the worm's and the chimera's shield
    Expected{K::Fitosaur, kCreatureBase + 2}, Expected{K::SwampMonster, kCreatureBase + 2},
    Expected{K::SwampWorm, kCreatureBase + 3}, Expected{K::Chimera, kCreatureBase + 3},
    Expected{K::HermitCrab, kCreatureBase + 2},
    // area-effect creatures, with buffs and an emitter; the geist also reflects bullets
    Expected{K::Geist, kCreatureBase + 3}, Expected{K::Slime, kCreatureBase + 2},
    // markers of the seasonal and wild creatures, gift boxes and spiders
    no_id(K::SantaSpawner, kMarker), no_id(K::GiftBoxSpawner, kMarker), no_id(K::SnowmanSpawner, kMarker),
    no_id(K::MolochSpawner, kMarker), no_id(K::BuffaloSpawner, kMarker), no_id(K::TortoiseSpawner, kMarker),
    no_id(K::Spawner, kMarker), no_id(K::BoarSpawner, kMarker), no_id(K::TurkeySpawner, kMarker),
    no_id(K::DeerSpawner, kMarker),
    // phantom tower: the base with damage receiver, health, drop set, regeneration and minimap, then the tower
    // and its target search
    Expected{K::PhantomTower, kBase + 5 + 2},
    // electric parts
    Expected{K::Battery, 12}, Expected{K::ElectricSwitch, 12}, Expected{K::ConductiveFloor, 9},
    Expected{K::WarmFloor, 10}, Expected{K::ElectricDoor, 12}, Expected{K::ElectricWall, 13},
    Expected{K::ElectricSpikes, 14},
    // travolators
    Expected{K::TravolatorUp, 12}, Expected{K::TravolatorDown, 12}, Expected{K::TravolatorLeft, 12},
    Expected{K::TravolatorRight, 12},
    // scaffold, portal, ball, scriptable entity and circle of return
    Expected{K::Scaffold, 9}, Expected{K::Portal, 10}, Expected{K::Ball, 12}, Expected{K::ScriptableEntity, kBase + 1},
    Expected{K::CircleOfReturn, kBase + 4},
    // timerite wall and door
    Expected{K::TimeriteWall, 10}, Expected{K::TimeriteDoor, 12},
    // contact mines: the base with health, damage receiver and minimap, and five of their own
    Expected{K::MineToxic, kBase + 3 + 5}, Expected{K::MineFire, kBase + 3 + 5}, Expected{K::MineSmoke, kBase + 3 + 5},
    Expected{K::MineSticky, kBase + 3 + 5}, Expected{K::MineIce, kBase + 3 + 5},
    // puddles: the base with collision damage and a lifetime
    Expected{K::PuddleToxic, kBase + 2}, Expected{K::PuddleFire, kBase + 2}, Expected{K::PuddleSmoke, kBase + 2},
    Expected{K::PuddleSticky, kBase + 2}, Expected{K::PuddleIce, kBase + 2},
};

// The factory's entity, or none when it refused the kind: the one place that
// looks at the factory's result.
std::optional<ecs::Entity> make(EntityType kind, ecs::World& world) {
  const ecs::Entity made = create_entity_of_type(kind, world, entity_config_prefix(kind));
  if (!world.is_alive(made)) return std::nullopt;
  return made;
}

// Builds every kind twice in the world and checks each against its row; all
// ids drawn, seats of vehicles included, are distinct.
void check_every_kind(PrefabWorld& f) {
  std::set<std::uint64_t> ids;
  for (const Expected& row : kExpected) {
    SCOPED_TRACE(entity_type_display_name(row.kind));
    std::array<std::optional<ecs::Entity>, 2> made = {make(row.kind, f.world), make(row.kind, f.world)};
    f.world.maintain();
    for (const auto& e : made) {
      ASSERT_TRUE(e.has_value()) << "refused";
      EXPECT_EQ(f.component_count(*e), std::size_t(row.components)) << ::testing::PrintToString(f.component_names(*e));
      if (row.kind != EntityType::Bag) {
        const auto* type = f.world.get<EntityTypeComponent>(*e);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->kind, row.kind);
      }
      const auto* id = f.world.get<IdComponent>(*e);
      ASSERT_EQ(id != nullptr, row.has_id);
      if (id != nullptr) {
        EXPECT_NE(id->id, 0u);
        EXPECT_TRUE(ids.insert(id->id).second) << "id " << id->id << " drawn twice";
      }
    }
  }
  // Every id in the world, the vehicles' seats too, is one of a kind.
  std::set<std::uint64_t> all;
  std::size_t with_id = 0;
  ecs::join(f.world.entities(), f.world.read<IdComponent>()).each([&](ecs::Entity, const IdComponent& id) {
    all.insert(id.id);
    ++with_id;
  });
  EXPECT_EQ(all.size(), with_id);
}

TEST(AllKinds, TheTableNamesEveryKindOnce) {
  std::set<EntityType> listed;
  for (const Expected& row : kExpected) {
    EXPECT_TRUE(listed.insert(row.kind).second) << entity_type_display_name(row.kind);
  }
  EXPECT_EQ(listed.size(), kEntityKindCount);
  for (const auto& kind : kEntityKinds) EXPECT_TRUE(listed.contains(kind.type)) << kind.display_name;
}

TEST(AllKinds, FromAnEmptySectionEveryKindHasItsCodeItsComponentsAndAFreshId) {
  PrefabWorld f;
  check_every_kind(f);
}

TEST(AllKinds, FromTheBundledSettingsEveryKindHasItsCodeItsComponentsAndAFreshId) {
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled.has_value()) << bundled.error();
  PrefabWorld f;
  f.world.insert_resource(std::move(bundled).value());
  for (const auto& kind : kEntityKinds) {
    if (kind.type == EntityType::Bag || kind.type == EntityType::SpawnPoint || kind.type == EntityType::AreaMarker ||
        kind.type == EntityType::Spectator) {
      continue;  // built without reading any setting
    }
    EXPECT_NE(f.config().node(entity_config_prefix(kind.type)), nullptr) << kind.display_name << " has no section";
  }
  check_every_kind(f);
}

}  // namespace
}  // namespace velmoran::entities::all_kinds_cases
