/*
 * Expands one macro list into an enum, a table of rows and an index from code to row, all worked
 * out at compile time. A kind becomes text by going from its code through the index to its row,
 * and a raw number becomes a kind through the same index after a bounds check. Text takes the
 * other way in, by a scan of the rows in parse_entity_type. The fmt formatter at the end uses the
 * display name lookup, so a kind can be passed straight to a log call. The name lookups check
 * nothing and expect a kind that has a row.
 */
#pragma once
// The closed list of entity kinds. Each kind has a fixed 16-bit code (the form
// components, messages and requests carry), a settings name (the form settings,
// map objects, scripts and admin commands use; also the last part of the
// kind's settings section "entities.<settings name>") and a display name (the
// form written into log lines). The one table below is the source of the enum,
// the name lookups and the factory's dispatch; a new kind is a new row.
//
// Some spellings are the game's own and must stay as they are: Suriken and
// NightmareSuriken without an h, Heartstone (25) but ForeignHeartStone (158),
// Spidercycle but SnowMobile. Codes 133, 134 and 188 belong to no kind.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utils/expected.h"

// X(code, settings name, display name), in code order.
#define VELMORAN_ENTITY_KINDS(X) \
  X(1, spawnpoint, SpawnPoint) \
  X(2, spectator, Spectator) \
  X(3, player, Player) \
  X(4, item, Item) \
  X(5, tree, Tree) \
  X(6, stone, Stone) \
  X(7, goldstone, GoldStone) \
  X(8, spider, Spider) \
  X(9, spiderspawner, SpiderSpawner) \
  X(10, pigspawner, PigSpawner) \
  X(11, pig, Pig) \
  X(12, chicken, Chicken) \
  X(13, chickenspawner, ChickenSpawner) \
  X(14, cow, Cow) \
  X(15, cowspawner, CowSpawner) \
  X(16, woodwall, WoodWall) \
  X(17, rockwall, RockWall) \
  X(18, arrow, Arrow) \
  X(19, bush, Bush) \
  X(20, mercenary, Mercenary) \
  X(21, wooddoor, WoodDoor) \
  X(22, woodspikes, WoodSpikes) \
  X(23, trap, Trap) \
  X(24, tower, Tower) \
  X(25, heartstone, Heartstone) \
  X(26, guard, Guard) \
  X(27, archer, Archer) \
  X(28, batspawner, BatSpawner) \
  X(29, bat, Bat) \
  X(30, skeletonspawner, SkeletonSpawner) \
  X(31, skeleton, Skeleton) \
  X(32, werewolfspawner, WerewolfSpawner) \
  X(33, werewolf, Werewolf) \
  X(34, bearspawner, BearSpawner) \
  X(35, bear, Bear) \
  X(36, fireball, Fireball) \
  X(37, fire, Fire) \
  X(38, powder, Powder) \
  X(39, redspiderspawner, RedSpiderSpawner) \
  X(40, redspider, RedSpider) \
  X(41, barrel, Barrel) \
  X(42, farm, Farm) \
  X(43, homepigsmall, HomePigSmall) \
  X(44, homepig, HomePig) \
  X(45, chickenfarm, ChickenFarm) \
  X(46, homechickensmall, HomeChickenSmall) \
  X(47, homechicken, HomeChicken) \
  X(48, boostpad, BoostPad) \
  X(49, chest, Chest) \
  X(50, platform, Platform) \
  X(51, archertower, ArcherTower) \
  X(52, firewatchertower, FireWatcherTower) \
  X(53, goldwall, GoldWall) \
  X(54, archermannequin, ArcherMannequin) \
  X(55, knightmannequin, KnightMannequin) \
  X(56, guardarcher, GuardArcher) \
  X(57, lamp, Lamp) \
  X(58, nightmare, Nightmare) \
  X(59, privatechest, PrivateChest) \
  X(60, shadow1, Shadow1) \
  X(61, shadow2, Shadow2) \
  X(62, shadow1unit, Shadow1Unit) \
  X(63, shadow2unit, Shadow2Unit) \
  X(64, diamond, Diamond) \
  X(65, transportseat, TransportSeat) \
  X(66, car, Car) \
  X(67, carspawner, CarSpawner) \
  X(68, bonfire, Bonfire) \
  X(69, snowtree, SnowTree) \
  X(70, snowstone, SnowStone) \
  X(71, snowgoldstone, SnowGoldStone) \
  X(72, icespawner, IceSpawner) \
  X(73, ice, Ice) \
  X(74, rabbit, Rabbit) \
  X(75, rabbitspawner, RabbitSpawner) \
  X(76, wolf, Wolf) \
  X(77, wolfspawner, WolfSpawner) \
  X(78, whitebear, WhiteBear) \
  X(79, whitebearspawner, WhiteBearSpawner) \
  X(80, fireballtower, FireballTower) \
  X(81, motorcycle, Motorcycle) \
  X(82, diamondwall, DiamondWall) \
  X(83, penguinspawner, PenguinSpawner) \
  X(84, penguin, Penguin) \
  X(85, diamonddoor, DiamondDoor) \
  X(86, wolfunit, WolfUnit) \
  X(87, secretchest, SecretChest) \
  X(88, throwingknife, ThrowingKnife) \
  X(89, repairbox, RepairBox) \
  X(90, boomerang, Boomerang) \
  X(91, place, Place) \
  X(92, pumpkinlamp, PumpkinLamp) \
  X(93, zombie, Zombie) \
  X(94, darkboomerang, DarkBoomerang) \
  X(95, darkthrowingknife, DarkThrowingKnife) \
  X(96, hedgehogspawner, HedgehogSpawner) \
  X(97, hedgehog, Hedgehog) \
  X(98, policecar, PoliceCar) \
  X(99, snowmobile, SnowMobile) \
  X(100, scooter, Scooter) \
  X(101, motorcyclewithcarrycot, MotorcycleWithCarrycot) \
  X(102, goldmine, GoldMine) \
  X(103, rockmine, RockMine) \
  X(104, woodmine, WoodMine) \
  X(105, floor, Floor) \
  X(106, goldendoor, GoldenDoor) \
  X(107, snowball, Snowball) \
  X(108, snowman, Snowman) \
  X(109, santa, Santa) \
  X(110, magicball, MagicBall) \
  X(111, snowballtower, SnowballTower) \
  X(112, decorativefloor1, DecorativeFloor1) \
  X(113, giftbox, GiftBox) \
  X(114, holidaytree, HolidayTree) \
  X(115, bigholidaytree, BigHolidayTree) \
  X(116, santaspawner, SantaSpawner) \
  X(117, giftboxspawner, GiftBoxSpawner) \
  X(118, snowmanspawner, SnowmanSpawner) \
  X(119, holidaytreebuilding, HolidayTreeBuilding) \
  X(120, decorativefloor2, DecorativeFloor2) \
  X(121, decorativefloor3, DecorativeFloor3) \
  X(122, decorativefloor4, DecorativeFloor4) \
  X(123, decorativefloor5, DecorativeFloor5) \
  X(124, cactus, Cactus) \
  X(125, desertbush, DesertBush) \
  X(126, furnace, Furnace) \
  X(127, desertbushspawner, DesertBushSpawner) \
  X(128, policecarspawner, PoliceCarSpawner) \
  X(129, freechest, FreeChest) \
  X(130, freezer, Freezer) \
  X(131, cactuswall, CactusWall) \
  X(132, suriken, Suriken) \
  X(135, moloch, Moloch) \
  X(136, buffalo, Buffalo) \
  X(137, tortoise, Tortoise) \
  X(138, molochspawner, MolochSpawner) \
  X(139, buffalospawner, BuffaloSpawner) \
  X(140, tortoisespawner, TortoiseSpawner) \
  X(141, blackchest, BlackChest) \
  X(142, webtrap, WebTrap) \
  X(143, webball, WebBall) \
  X(144, spiderchest, SpiderChest) \
  X(145, spidertower, SpiderTower) \
  X(146, fortspiderspawner, FortSpiderSpawner) \
  X(147, spidercycle, Spidercycle) \
  X(148, spidermother, SpiderMother) \
  X(149, spidercocoon, SpiderCocoon) \
  X(150, scaffold, Scaffold) \
  X(151, wallbreaker, WallBreaker) \
  X(152, smelter, Smelter) \
  X(153, portal, Portal) \
  X(154, stonearchertower, StoneArcherTower) \
  X(155, hook, Hook) \
  X(156, sixcar, SixCar) \
  X(157, premiumrepairbox, PremiumRepairBox) \
  X(158, foreignheartstone, ForeignHeartStone) \
  X(159, ball, Ball) \
  X(160, spawner, Spawner) \
  X(161, bag, Bag) \
  X(162, decorativefloorhalloween1, DecorativeFloorHalloween1) \
  X(163, decorativefloorhalloween2, DecorativeFloorHalloween2) \
  X(164, lollipop, Lollipop) \
  X(165, sleigh, Sleigh) \
  X(166, decorativefloorchristmas1, DecorativeFloorChristmas1) \
  X(167, decorativefloorchristmas2, DecorativeFloorChristmas2) \
  X(168, decorativefloorchristmas3, DecorativeFloorChristmas3) \
  X(169, decorativefloorchristmas4, DecorativeFloorChristmas4) \
  X(170, christmasdeer, ChristmasDeer) \
  X(171, christmasgnome1, ChristmasGnome1) \
  X(172, christmasgnome2, ChristmasGnome2) \
  X(173, christmasgnome3, ChristmasGnome3) \
  X(174, icetrap, IceTrap) \
  X(175, battery, Battery) \
  X(176, conductivefloor, ConductiveFloor) \
  X(177, electricswitch, ElectricSwitch) \
  X(178, electricdoor, ElectricDoor) \
  X(179, electricwall, ElectricWall) \
  X(180, electricspikes, ElectricSpikes) \
  X(181, warmfloor, WarmFloor) \
  X(182, travolatorup, TravolatorUp) \
  X(183, travolatordown, TravolatorDown) \
  X(184, travolatorleft, TravolatorLeft) \
  X(185, travolatorright, TravolatorRight) \
  X(186, woodenplate, WoodenPlate) \
  X(187, iceball, IceBall) \
  X(189, scriptableentity, ScriptableEntity) \
  X(190, boar, Boar) \
  X(191, boarspawner, BoarSpawner) \
  X(192, turkey, Turkey) \
  X(193, turkeyspawner, TurkeySpawner) \
  X(194, deer, Deer) \
  X(195, deerspawner, DeerSpawner) \
  X(196, circleofreturn, CircleOfReturn) \
  X(197, timeritestone, TimeriteStone) \
  X(198, deadtree, DeadTree) \
  X(199, deadwall, DeadWall) \
  X(200, deaddoor, DeadDoor) \
  X(201, copperstone, CopperStone) \
  X(202, tinstone, TinStone) \
  X(203, decorativefloor6, DecorativeFloor6) \
  X(204, swampworm, SwampWorm) \
  X(205, chimera, Chimera) \
  X(206, swampmonster, SwampMonster) \
  X(207, fitosaur, Fitosaur) \
  X(208, copperthrowingknife, CopperThrowingKnife) \
  X(209, bronzethrowingknife, BronzeThrowingKnife) \
  X(210, geist, Geist) \
  X(211, slime, Slime) \
  X(212, phantomtower, PhantomTower) \
  X(213, geistedrock, GeistedRock) \
  X(214, slimetrap, SlimeTrap) \
  X(215, stickypotion, StickyPotion) \
  X(216, blackfern, BlackFern) \
  X(217, nightmaresuriken, NightmareSuriken) \
  X(218, timeritearrow, TimeriteArrow) \
  X(219, plagueball, PlagueBall) \
  X(220, hermitcrab, HermitCrab) \
  X(221, swampchest, SwampChest) \
  X(222, goldencow, GoldenCow) \
  X(223, phantomarrow, PhantomArrow) \
  X(224, coppermine, CopperMine) \
  X(225, spideregg, SpiderEgg) \
  X(226, improvedstickypotion, ImprovedStickyPotion) \
  X(227, acidball, AcidBall) \
  X(228, kunai, Kunai) \
  X(229, circleofsacrifices, CircleOfSacrifices) \
  X(230, harpoon, Harpoon) \
  X(231, forestchest, ForestChest) \
  X(232, areamarker, AreaMarker) \
  X(233, reflectwall, ReflectWall) \
  X(234, cactushook, CactusHook) \
  X(235, monument, Monument) \
  X(236, bronzecrate, BronzeCrate) \
  X(237, silvercrate, SilverCrate) \
  X(238, goldencrate, GoldenCrate) \
  X(239, premiumtower, PremiumTower) \
  X(240, halloweencar, HalloweenCar) \
  X(241, christmaspotion, ChristmasPotion) \
  X(242, premiumwall, PremiumWall) \
  X(243, daemonchest, DaemonChest) \
  X(244, daemonmotorcycle, DaemonMotorcycle) \
  X(245, daemonknife, DaemonKnife) \
  X(246, polarbombpotion, PolarBombPotion) \
  X(247, slotmachine, SlotMachine) \
  X(248, puddletoxic, PuddleToxic) \
  X(249, puddlefire, PuddleFire) \
  X(250, puddlesmoke, PuddleSmoke) \
  X(251, puddlesticky, PuddleSticky) \
  X(252, puddleice, PuddleIce) \
  X(253, minetoxic, MineToxic) \
  X(254, minefire, MineFire) \
  X(255, minesmoke, MineSmoke) \
  X(256, minesticky, MineSticky) \
  X(257, mineice, MineIce) \
  X(258, grenadetoxic, GrenadeToxic) \
  X(259, grenadefire, GrenadeFire) \
  X(260, grenadesmoke, GrenadeSmoke) \
  X(261, grenadesticky, GrenadeSticky) \
  X(262, grenadeice, GrenadeIce) \
  X(263, easteregg1, EasterEgg1) \
  X(264, easteregg2, EasterEgg2) \
  X(265, easteregg3, EasterEgg3) \
  X(266, vacuumchest, VacuumChest) \
  X(267, lightball, LightBall) \
  X(268, deadwoodspikes, DeadWoodSpikes) \
  X(269, holidaycrate, HolidayCrate) \
  X(270, icewall, IceWall) \
  X(271, snowtree2, SnowTree2) \
  X(272, itemplatform, ItemPlatform) \
  X(273, timeritewall, TimeriteWall) \
  X(274, timeritedoor, TimeriteDoor) \
  X(275, premiumslotmachine, PremiumSlotMachine)

namespace velmoran::entities {

// The underlying type is fixed at 16 bits, so a cast from std::uint16_t accepts every number,
// including those that name no kind. A value-initialised EntityType is 0, which has no row either.
// Use entity_type_from_u16 to turn a raw code into a kind.
enum class EntityType : std::uint16_t {
// Uses the code and the display name and drops the settings name: X(16, woodwall, WoodWall)
// becomes WoodWall = 16. Display names must therefore be distinct, valid identifiers. The enum
// itself accepts two names with the same code, so keeping codes unique is up to whoever edits the
// table.
#define VELMORAN_ENTITY_KIND_ENUMERATOR(code, settings, display) display = code,
  VELMORAN_ENTITY_KINDS(VELMORAN_ENTITY_KIND_ENUMERATOR)
#undef VELMORAN_ENTITY_KIND_ENUMERATOR
};

// Both names view string literals made from the macro arguments, so they last as long as the
// program and can be handed out without a copy.
struct EntityKindRow {
  EntityType type;
  // Must be lower case in the table: parse_entity_type lower-cases only the text it is given, so a
  // capital letter here would make the kind impossible to find by name.
  std::string_view settings_name;
  // Comes from the same token as the enumerator, so changing the spelling in log lines also
  // renames the enumerator in code.
  std::string_view display_name;
};

// The array's size is deduced from the rows, and each expansion ends in its own comma so that they
// join into one initialiser list. A row's position is not its code: positions start at 0 and fall
// further behind after each gap. Suriken (132) is row 131, Moloch (135) is row 132 and
// PremiumSlotMachine (275) is row 271.
inline constexpr std::array kEntityKinds = {
#define VELMORAN_ENTITY_KIND_ROW(code, settings, display) EntityKindRow{EntityType::display, #settings, #display},
    VELMORAN_ENTITY_KINDS(VELMORAN_ENTITY_KIND_ROW)
#undef VELMORAN_ENTITY_KIND_ROW
};

inline constexpr std::size_t kEntityKindCount = kEntityKinds.size();
// The highest code in the table, kept by hand. It sizes the index below and bounds the check on
// raw codes, so it must rise with a new highest code. If it did not, filling the index would write
// past its end during constant evaluation, which does not compile.
inline constexpr std::uint16_t kMaxEntityTypeCode = 275;
// Codes 1 to 275 without the three unused ones make 272. Adding or removing a row stops the build
// until this number is changed too, so the table cannot change size unnoticed.
static_assert(kEntityKindCount == 272);

// Loses nothing, because the enum's underlying type is the same 16-bit type. Being constexpr, it
// can be used while the row index is built at compile time.
constexpr std::uint16_t entity_type_code(EntityType type) { return static_cast<std::uint16_t>(type); }

namespace detail {

// Marks a code that has no row. It cannot be mistaken for a position, since rows run from 0 to
// 271.
inline constexpr std::uint16_t kNoRow = 0xffff;

// Row of each code, so that every lookup by kind or code is one index.
inline constexpr std::array<std::uint16_t, kMaxEntityTypeCode + 1> kRowByCode = [] {
  // One slot for each code from 0 to 275, which is why the size has the + 1.
  std::array<std::uint16_t, kMaxEntityTypeCode + 1> rows{};
  // This pass has to come before the rows are entered. The braces above leave zeros, and 0 is a
  // real position, that of SpawnPoint, so without it the slots for 0, 133, 134 and 188 would point
  // at SpawnPoint.
  for (auto& r : rows) r = kNoRow;
  // For Moloch, i = 132 and the code is 135, so rows[135] becomes 132. If two rows shared a code,
  // the later one would overwrite the earlier, which lookups by code would then no longer reach.
  for (std::size_t i = 0; i < kEntityKinds.size(); ++i) rows[entity_type_code(kEntityKinds[i].type)] = std::uint16_t(i);
  return rows;
}();

// Precondition: the kind has a row. Neither index is checked, and a kind cast from 133 would use
// kNoRow, 65535, as a position in a table of 272 rows. Kinds that come from the enumerators,
// entity_type_from_u16 or parse_entity_type meet this.
constexpr const EntityKindRow& row_of(EntityType type) { return kEntityKinds[kRowByCode[entity_type_code(type)]]; }

}  // namespace detail

// The settings name ("woodwall"); constant text, no copy.
constexpr std::string_view entity_type_name(EntityType type) { return detail::row_of(type).settings_name; }

// The display name ("WoodWall"), the text form of a kind in log lines and reports.
constexpr std::string_view entity_type_display_name(EntityType type) { return detail::row_of(type).display_name; }

// The kind with this code; none for 0, 133, 134, 188 and every code above 275.
constexpr std::optional<EntityType> entity_type_from_u16(std::uint16_t code) {
  // The upper bound must be tested before the index is read, as its last slot is 275.
  if (code == 0 || code > kMaxEntityTypeCode) return std::nullopt;
  const std::uint16_t row = detail::kRowByCode[code];
  // Catches the gaps inside the range: 133 passes the bounds check, but its slot still holds
  // kNoRow.
  if (row == detail::kNoRow) return std::nullopt;
  // For code 135 the slot holds 132, and row 132 gives Moloch.
  return kEntityKinds[row].type;
}

// The kind whose settings name equals the text lower-cased (Unicode lower-case
// mapping), compared over the whole text: nothing is trimmed and no prefix is
// accepted. Fails with "no match"; it neither logs nor stops anything.
Expected<EntityType> parse_entity_type(std::string_view text);

// "entities." followed by the settings name: the kind's default settings prefix.
std::string entity_config_prefix(EntityType type);

}  // namespace velmoran::entities

// Writes the display name as it is: a requested width, fill or alignment is
// not applied.
template <>
struct fmt::formatter<velmoran::entities::EntityType> {
  // Has to return the position of the closing brace, or the end of the text, as fmt requires.
  // Anything before it is skipped without an error: for "{:>10}" the loop passes over ">10" and
  // stops at the brace, and WoodWall is then written as 8 characters with no padding.
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    while (it != ctx.end() && *it != '}') ++it;
    return it;
  }
  template <class FormatContext>
  auto format(velmoran::entities::EntityType type, FormatContext& ctx) const {
    // Looks the row up unchecked, so only a kind that has a row may be formatted.
    const std::string_view name = velmoran::entities::entity_type_display_name(type);
    // Returns the iterator past the last character written, which fmt needs in order to continue
    // with the rest of the message.
    return std::copy(name.begin(), name.end(), ctx.out());
  }
};
