/*
 * Pairs each family's compile-time list of kinds with a function that hands out the family's rows
 * at run time. A family's source compares its rows with its list through prefab::rows_make and
 * then returns those rows as a span, so position i of the span and position i of the list stand
 * for the same kind. Adding a kind therefore takes two edits, one entry here and one row at the
 * same position in the family's source; either edit alone stops that source from compiling.
 */
#pragma once
// The families of kinds built from component sets, and the kinds built by
// hand: for each family the kinds its rows make, in the order of its rows,
// and its rows for the factory. Each family's source checks at compile time
// that its rows make exactly its list; the factory checks that the lists
// together name every kind of the kinds table exactly once. This header names
// kinds only, none of the families' component sets, so the factory stays a
// light unit.
#include <span>

#include "entities/kinds.h"
#include "entities/prefab/entry.h"

namespace velmoran::entities {

namespace families {

using K = EntityType;

// Being constexpr, the lists can be read inside a static_assert; being inline, each is one array
// shared by every source that includes this header.
inline constexpr EntityType kItems[] = {
    K::Item, K::ItemPlatform,
};
inline constexpr EntityType kWalls[] = {
    K::WoodWall, K::RockWall, K::GoldWall, K::DiamondWall, K::DeadWall, K::HolidayTreeBuilding,
    K::PremiumWall, K::GiftBox, K::IceWall, K::ReflectWall, K::CactusWall, K::TimeriteWall,
};
inline constexpr EntityType kDoors[] = {
    K::WoodDoor, K::DeadDoor, K::GoldenDoor, K::DiamondDoor, K::TimeriteDoor,
};
inline constexpr EntityType kTowers[] = {
    K::ArcherTower, K::StoneArcherTower, K::SpiderTower, K::SnowballTower, K::FireballTower,
    K::FireWatcherTower, K::PhantomTower,
};
inline constexpr EntityType kStations[] = {
    K::Bonfire, K::Furnace, K::Freezer, K::WoodenPlate, K::RepairBox, K::PremiumRepairBox, K::Smelter,
};
inline constexpr EntityType kCrates[] = {
    K::BronzeCrate, K::SilverCrate, K::GoldenCrate, K::HolidayCrate, K::EasterEgg1, K::EasterEgg2,
    K::EasterEgg3,
};
inline constexpr EntityType kPads[] = {
    K::WoodSpikes, K::DeadWoodSpikes, K::BoostPad, K::Platform,
};
// Order counts as well as content: swapping K::Powder and K::Barrel here without swapping their
// rows in kFireFamily fails the assertion, though the same three kinds are still present.
inline constexpr EntityType kFire[] = {
    K::Fire, K::Powder, K::Barrel,
};
inline constexpr EntityType kAnimals[] = {
    K::Pig, K::Chicken, K::Rabbit, K::Cow, K::GoldenCow, K::HomePig, K::HomeChicken, K::HomePigSmall,
    K::HomeChickenSmall,
};
inline constexpr EntityType kMonsters[] = {
    K::Spider, K::ChristmasGnome1, K::ChristmasGnome2, K::ChristmasGnome3, K::Nightmare,
};
// A spawner kind such as K::PigSpawner is a code of its own beside K::Pig in kAnimals, so both
// need an entry and neither stands in for the other.
inline constexpr EntityType kMarkers[] = {
    K::SpiderSpawner, K::FortSpiderSpawner, K::PigSpawner, K::ChickenSpawner, K::CowSpawner, K::RabbitSpawner,
    K::CarSpawner, K::PoliceCarSpawner, K::IceSpawner, K::DesertBushSpawner, K::BatSpawner,
    K::SkeletonSpawner, K::WerewolfSpawner, K::BearSpawner, K::RedSpiderSpawner, K::WolfSpawner,
    K::WhiteBearSpawner, K::PenguinSpawner, K::HedgehogSpawner, K::SantaSpawner, K::GiftBoxSpawner,
    K::SnowmanSpawner, K::MolochSpawner, K::BuffaloSpawner, K::TortoiseSpawner, K::Spawner, K::BoarSpawner,
    K::TurkeySpawner, K::DeerSpawner, K::AreaMarker,
};
inline constexpr EntityType kResources[] = {
    K::Tree, K::Stone, K::GoldStone, K::SnowTree, K::SnowStone, K::SnowGoldStone, K::HolidayTree,
    K::TimeriteStone, K::DeadTree, K::CopperStone, K::TinStone, K::BlackFern, K::SnowTree2, K::Diamond,
    K::Cactus, K::Bush, K::DesertBush, K::Ice, K::BigHolidayTree,
};
// K::Tower and K::PremiumTower are listed here, not in kTowers. Naming them there too would give
// them two prefabs, which the factory's check refuses.
inline constexpr EntityType kLandmarks[] = {
    K::Heartstone, K::ForeignHeartStone, K::Tower, K::PremiumTower, K::Farm, K::ChickenFarm,
    K::KnightMannequin, K::ArcherMannequin, K::Lamp, K::PumpkinLamp,
};
inline constexpr EntityType kTraps[] = {
    K::Trap, K::WebTrap, K::IceTrap, K::SlimeTrap, K::CircleOfSacrifices,
};
inline constexpr EntityType kCreatures[] = {
    K::Bat, K::Skeleton, K::Werewolf, K::Bear, K::RedSpider, K::Shadow1, K::Shadow2, K::Wolf, K::WhiteBear,
    K::Penguin, K::Zombie, K::Hedgehog, K::ChristmasDeer,
};
// K::Shadow1Unit and K::Shadow2Unit are separate codes from K::Shadow1 and K::Shadow2 in
// kCreatures, so they are no duplicates.
inline constexpr EntityType kUnits[] = {
    K::Mercenary, K::Guard, K::Archer, K::GuardArcher, K::Shadow1Unit, K::Shadow2Unit, K::WolfUnit,
    K::WallBreaker,
};
inline constexpr EntityType kProjectiles[] = {
    K::Arrow, K::Fireball, K::ThrowingKnife, K::Boomerang, K::DarkBoomerang, K::DarkThrowingKnife,
    K::Snowball, K::MagicBall, K::Suriken, K::WebBall, K::Hook, K::Lollipop, K::IceBall,
    K::CopperThrowingKnife, K::BronzeThrowingKnife, K::GeistedRock, K::StickyPotion, K::NightmareSuriken,
    K::TimeriteArrow, K::PlagueBall, K::PhantomArrow, K::SpiderEgg, K::ImprovedStickyPotion, K::AcidBall,
    K::Kunai, K::Harpoon, K::CactusHook, K::ChristmasPotion, K::DaemonKnife, K::PolarBombPotion,
    K::GrenadeToxic, K::GrenadeFire, K::GrenadeSmoke, K::GrenadeSticky, K::GrenadeIce, K::LightBall,
};
inline constexpr EntityType kChests[] = {
    K::Chest, K::PrivateChest, K::FreeChest, K::VacuumChest, K::SecretChest, K::ForestChest, K::SpiderChest,
    K::BlackChest, K::SwampChest, K::DaemonChest,
};
// The plain floor comes first and shifts the decorative ones by one: K::DecorativeFloor1 is at
// index 1 and K::DecorativeFloorHalloween1 at index 7, the same places as their rows in
// kFloorEntries.
inline constexpr EntityType kFloors[] = {
    K::Floor, K::DecorativeFloor1, K::DecorativeFloor2, K::DecorativeFloor3, K::DecorativeFloor4,
    K::DecorativeFloor5, K::DecorativeFloor6, K::DecorativeFloorHalloween1, K::DecorativeFloorHalloween2,
    K::DecorativeFloorChristmas1, K::DecorativeFloorChristmas2, K::DecorativeFloorChristmas3,
    K::DecorativeFloorChristmas4,
};
// The electric door and wall are found only here. Code that walks kDoors or kWalls does not meet
// them.
inline constexpr EntityType kElectric[] = {
    K::Battery, K::ElectricSwitch, K::ConductiveFloor, K::WarmFloor, K::ElectricDoor, K::ElectricWall,
    K::ElectricSpikes, K::TravolatorUp, K::TravolatorDown, K::TravolatorLeft, K::TravolatorRight,
};
inline constexpr EntityType kGadgets[] = {
    K::Scaffold, K::Portal, K::Ball, K::ScriptableEntity, K::CircleOfReturn,
};
inline constexpr EntityType kBeasts[] = {
    K::Snowman, K::Santa, K::Moloch, K::Buffalo, K::Tortoise, K::Boar, K::Turkey, K::Deer,
};
inline constexpr EntityType kSwamp[] = {
    K::SpiderMother, K::SpiderCocoon, K::Fitosaur, K::SwampMonster, K::SwampWorm, K::Chimera, K::HermitCrab,
    K::Geist, K::Slime,
};
// K::MineToxic to K::MineIce have counterparts among the grenades of kProjectiles and in kPuddles.
// The three forms are different kinds, so a new variant that comes in all of them needs an entry
// in each of the three lists.
inline constexpr EntityType kMines[] = {
    K::GoldMine, K::RockMine, K::WoodMine, K::CopperMine, K::MineToxic, K::MineFire, K::MineSmoke,
    K::MineSticky, K::MineIce,
};
inline constexpr EntityType kPuddles[] = {
    K::PuddleToxic, K::PuddleFire, K::PuddleSmoke, K::PuddleSticky, K::PuddleIce,
};
// The player, the spectator, the vehicles and their seat, the monument, the
// slot machines, the place, the spawn point and the bag: built by their own
// builders, not from component sets.
inline constexpr EntityType kHandBuilt[] = {
    K::SpawnPoint, K::Spectator, K::Player, K::Bag, K::Car, K::Motorcycle, K::PoliceCar, K::SnowMobile,
    K::Scooter, K::MotorcycleWithCarrycot, K::Spidercycle, K::SixCar, K::Sleigh, K::HalloweenCar,
    K::DaemonMotorcycle, K::TransportSeat, K::Monument, K::SlotMachine, K::PremiumSlotMachine, K::Place,
};

}  // namespace families

// The rows of each family, in the order of its list above.
std::span<const prefab::PrefabEntry> item_prefabs();
// A span only views the rows and owns nothing. Where the rows are constexpr arrays at namespace
// scope, as in the fire, floor, gadget and hand-built sources, the view stays valid for the whole
// run and may be kept. For example, fire_prefabs()[2] is the barrel, as is families::kFire[2].
std::span<const prefab::PrefabEntry> wall_prefabs();
std::span<const prefab::PrefabEntry> door_prefabs();
std::span<const prefab::PrefabEntry> tower_prefabs();
std::span<const prefab::PrefabEntry> station_prefabs();
std::span<const prefab::PrefabEntry> crate_prefabs();
std::span<const prefab::PrefabEntry> pad_prefabs();
std::span<const prefab::PrefabEntry> fire_prefabs();
std::span<const prefab::PrefabEntry> animal_prefabs();
std::span<const prefab::PrefabEntry> monster_prefabs();
std::span<const prefab::PrefabEntry> marker_prefabs();
std::span<const prefab::PrefabEntry> resource_prefabs();
std::span<const prefab::PrefabEntry> landmark_prefabs();
std::span<const prefab::PrefabEntry> trap_prefabs();
std::span<const prefab::PrefabEntry> creature_prefabs();
std::span<const prefab::PrefabEntry> unit_prefabs();
std::span<const prefab::PrefabEntry> projectile_prefabs();
std::span<const prefab::PrefabEntry> chest_prefabs();
std::span<const prefab::PrefabEntry> floor_prefabs();
std::span<const prefab::PrefabEntry> electric_prefabs();
std::span<const prefab::PrefabEntry> gadget_prefabs();
std::span<const prefab::PrefabEntry> beast_prefabs();
std::span<const prefab::PrefabEntry> swamp_prefabs();
std::span<const prefab::PrefabEntry> mine_prefabs();
std::span<const prefab::PrefabEntry> puddle_prefabs();
// The player must stay at index 2 of kHandBuilt, because the hand-built source asserts experience
// and health on its row 2. The vehicles fill indexes 4 to 14, and their rows come from the
// VELMORAN_VEHICLE_KINDS macro, so a vehicle added or moved there has to be added or moved in the
// list as well.
std::span<const prefab::PrefabEntry> hand_built_prefabs();

}  // namespace velmoran::entities
