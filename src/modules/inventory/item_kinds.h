/*
 * Expands one macro list twice, once into an array of rows and once into named constants, then
 * builds at compile time an index from kind number back to array row. A lookup by number first
 * passes is_item_kind, then goes through that index to the row and its names. The opposite way,
 * from text to number, is declared at the end and implemented in item_kinds.cpp, which lower-cases
 * the text and scans the same rows in order. The tables are constants, so lookups need no setup
 * call and share no state that can change.
 */
#pragma once
// The closed list of item kinds. Each kind has a fixed 16-bit number (what
// messages, saved inventories and in-memory records carry), a lower-case
// settings name (what settings, JSON records and scripts use) and a CamelCase
// display name (what log lines write). Lower-casing a display name gives its
// settings name. Number 27 belongs to no kind; 345 is "no item" in a field that
// holds an optional kind. The one table below is the source of every lookup.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/argconfig/config.h"
#include "utils/expected.h"

// X(number, settings name, display name), in number order.
#define VELMORAN_ITEM_KINDS(X) \
  X(0, hand, Hand) \
  X(1, sword, Sword) \
  X(2, log, Log) \
  X(3, rock, Rock) \
  X(4, goldore, GoldOre) \
  X(5, arrow, Arrow) \
  X(6, bow, Bow) \
  X(7, spiderweapon, SpiderWeapon) \
  X(8, meat, Meat) \
  X(9, axe, Axe) \
  X(10, club, Club) \
  X(11, hammer, Hammer) \
  X(12, feather, Feather) \
  X(13, archerweapon, ArcherWeapon) \
  X(14, mercenaryweapon, MercenaryWeapon) \
  X(15, guardweapon, GuardWeapon) \
  X(16, propellerhat, PropellerHat) \
  X(17, batweapon, BatWeapon) \
  X(18, werewolfweapon, WerewolfWeapon) \
  X(19, skeletonweapon, SkeletonWeapon) \
  X(20, bearweapon, BearWeapon) \
  X(21, fireball, Fireball) \
  X(22, powder, Powder) \
  X(23, bone, Bone) \
  X(24, redspiderweapon, RedSpiderWeapon) \
  X(25, bushhat, BushHat) \
  X(26, web, Web) \
  X(28, boneclub, Boneclub) \
  X(29, dust, Dust) \
  X(30, tool, Tool) \
  X(31, boostpad, BoostPad) \
  X(32, goldenbow, GoldenBow) \
  X(33, katana, Katana) \
  X(34, speedhat, SpeedHat) \
  X(35, extinguisher, Extinguisher) \
  X(36, archertowerweapon, ArcherTowerWeapon) \
  X(37, goldenaxe, GoldenAxe) \
  X(38, guardarcherweapon, GuardArcherWeapon) \
  X(39, lamphat, LampHat) \
  X(40, nightmareweapon, NightmareWeapon) \
  X(41, shadowweapon, ShadowWeapon) \
  X(42, darkmatter, DarkMatter) \
  X(43, darksword, DarkSword) \
  X(44, nightmarehat, NightmareHat) \
  X(45, diamond, Diamond) \
  X(46, fireballweapon, FireballWeapon) \
  X(47, furhat, FurHat) \
  X(48, fur, Fur) \
  X(49, wolfweapon, WolfWeapon) \
  X(50, whitebearweapon, WhiteBearWeapon) \
  X(51, goldenhammer, GoldenHammer) \
  X(52, fireballtowerweapon, FireballTowerWeapon) \
  X(53, bonehat, BoneHat) \
  X(54, spikehat, SpikeHat) \
  X(55, crownhat, CrownHat) \
  X(56, druidhat, DruidHat) \
  X(57, vampirehat, VampireHat) \
  X(58, bearhat, BearHat) \
  X(59, techhat, TechHat) \
  X(60, touristhat, TouristHat) \
  X(61, throwingknife, ThrowingKnife) \
  X(62, thiefhat, ThiefHat) \
  X(63, vikingaxe, VikingAxe) \
  X(64, boomerang, Boomerang) \
  X(65, machete, Machete) \
  X(66, fryingpane, FryingPane) \
  X(67, batwithnails, BatWithNails) \
  X(68, simpleshield, SimpleShield) \
  X(69, goldenshield, GoldenShield) \
  X(70, jasonhat, JasonHat) \
  X(71, darkshield, DarkShield) \
  X(72, spikeshield, SpikeShield) \
  X(73, diamondshield, DiamondShield) \
  X(74, crowbar, CrowBar) \
  X(75, lasersword, LaserSword) \
  X(76, spit, Spit) \
  X(77, pumpkinhat, PumpkinHat) \
  X(78, candy, Candy) \
  X(79, zombieweapon, ZombieWeapon) \
  X(80, spear, Spear) \
  X(81, pickaxe, Pickaxe) \
  X(82, goldenpickaxe, GoldenPickaxe) \
  X(83, goldensword, GoldenSword) \
  X(84, darkboomerang, DarkBoomerang) \
  X(85, darkthrowingknife, DarkThrowingKnife) \
  X(86, shooterhat, ShooterHat) \
  X(87, sonichat, SonicHat) \
  X(88, rockethat, RocketHat) \
  X(89, reflectshield, ReflectShield) \
  X(90, medicinehat, MedicineHat) \
  X(91, snowball, Snowball) \
  X(92, snowmanweapon, SnowmanWeapon) \
  X(93, santahat, SantaHat) \
  X(94, santaweapon, SantaWeapon) \
  X(95, darkspear, DarkSpear) \
  X(96, diamondaxe, DiamondAxe) \
  X(97, diamondpickaxe, DiamondPickaxe) \
  X(98, magichat, MagicHat) \
  X(99, magicball, MagicBall) \
  X(100, magicwand, MagicWand) \
  X(101, snowballtowerweapon, SnowballTowerWeapon) \
  X(102, cactus, Cactus) \
  X(103, baseballhat, BaseballHat) \
  X(104, pilothat, PilotHat) \
  X(105, cactusweapon, CactusWeapon) \
  X(106, goldenkatana, GoldenKatana) \
  X(107, cactushat, CactusHat) \
  X(108, suriken, Suriken) \
  X(109, healwand, HealWand) \
  X(110, deathshield, DeathShield) \
  X(111, molochweapon, MolochWeapon) \
  X(112, tortoiseweapon, TortoiseWeapon) \
  X(113, buffaloweapon, BuffaloWeapon) \
  X(114, webball, WebBall) \
  X(115, spidersword, SpiderSword) \
  X(116, spiderwand, SpiderWand) \
  X(117, spiderhat, SpiderHat) \
  X(118, spidertowerweapon, SpiderTowerWeapon) \
  X(119, spidershield, SpiderShield) \
  X(120, spidermotherweapon, SpiderMotherWeapon) \
  X(121, coin, Coin) \
  X(122, happyclub, HappyClub) \
  X(123, dirtyfryingpane, DirtyFryingPane) \
  X(124, redsword, RedSword) \
  X(125, rubysword, RubySword) \
  X(126, chromeboneclub, ChromeBoneClub) \
  X(127, electricitykatana, ElectricityKatana) \
  X(128, goldenspear, GoldenSpear) \
  X(129, pinkshooterhat, PinkShooterHat) \
  X(130, goldenvikingaxe, GoldenVikingAxe) \
  X(131, wallbreakerweapon, WallBreakerWeapon) \
  X(132, wallbreakershield, WallBreakerShield) \
  X(133, stonearchertowerweapon, StoneArcherTowerWeapon) \
  X(134, grapplinghook, GrapplingHook) \
  X(135, premiumlongsword, PremiumLongSword) \
  X(136, cowhat, CowHat) \
  X(137, ball, Ball) \
  X(138, lollipop, Lollipop) \
  X(139, disguisehat, DisguiseHat) \
  X(140, illusionhat, IllusionHat) \
  X(141, christmasdeerweapon, ChristmasDeerWeapon) \
  X(142, christmasgnomeweapon, ChristmasGnomeWeapon) \
  X(143, premiumkopis, PremiumKopis) \
  X(144, iceshield, IceShield) \
  X(145, harleywig, HarleyWig) \
  X(146, mace, Mace) \
  X(147, ironclub, IronClub) \
  X(148, woodenhammer, WoodenHammer) \
  X(149, claws, Claws) \
  X(150, eaglehat, EagleHat) \
  X(151, goldenhelmet, GoldenHelmet) \
  X(152, icewand, IceWand) \
  X(153, iceball, IceBall) \
  X(154, boarweapon, BoarWeapon) \
  X(155, charmofreturn, CharmOfReturn) \
  X(156, timeriteore, TimeriteOre) \
  X(157, deadlog, DeadLog) \
  X(158, chitin, Chitin) \
  X(159, oil, Oil) \
  X(160, pumpkin, Pumpkin) \
  X(161, copperore, CopperOre) \
  X(162, timeriteaxe, TimeriteAxe) \
  X(163, timeritepickaxe, TimeritePickaxe) \
  X(164, timeritespear, TimeriteSpear) \
  X(165, timeritesword, TimeriteSword) \
  X(166, copperaxe, CopperAxe) \
  X(167, copperpickaxe, CopperPickaxe) \
  X(168, copperspear, CopperSpear) \
  X(169, copperthrowingknife, CopperThrowingKnife) \
  X(170, bronzeaxe, BronzeAxe) \
  X(171, bronzepickaxe, BronzePickaxe) \
  X(172, bronzespear, BronzeSpear) \
  X(173, bronzethrowingknife, BronzeThrowingKnife) \
  X(174, tinore, TinOre) \
  X(175, leather, Leather) \
  X(176, magickdust, MagickDust) \
  X(177, swampmonsterweapon, SwampMonsterWeapon) \
  X(178, swampwormweapon, SwampWormWeapon) \
  X(179, chimeraweapon, ChimeraWeapon) \
  X(180, fitosaurweapon, FitosaurWeapon) \
  X(181, nightmarescythe, NightmareScythe) \
  X(182, monsterhunterhat, MonsterHunterHat) \
  X(183, chitinshield, ChitinShield) \
  X(184, timeriteshield, TimeriteShield) \
  X(185, ghostthread, GhostThread) \
  X(186, phantomtowerweapon, PhantomTowerWeapon) \
  X(187, slimeweapon, SlimeWeapon) \
  X(188, geistweapon, GeistWeapon) \
  X(189, stickypotion, StickyPotion) \
  X(190, blackfern, BlackFern) \
  X(191, recipe, Recipe) \
  X(192, nightmaresuriken, NightmareSuriken) \
  X(193, voidaxepickaxe, VoidAxePickaxe) \
  X(194, voidspear, VoidSpear) \
  X(195, inquisitorhat, InquisitorHat) \
  X(196, ragehat, RageHat) \
  X(197, nightmareshield, NightmareShield) \
  X(198, heraldicshield, HeraldicShield) \
  X(199, chitinbow, ChitinBow) \
  X(200, phantombow, PhantomBow) \
  X(201, staffofplague, StaffOfPlague) \
  X(202, murderer, Murderer) \
  X(203, swamppotion, SwampPotion) \
  X(204, hermitcrabweapon, HermitCrabWeapon) \
  X(205, invisiblepotion, InvisiblePotion) \
  X(206, iodinepotion, IodinePotion) \
  X(207, firepotion, FirePotion) \
  X(208, phantomarrow, PhantomArrow) \
  X(209, buildingpotion, BuildingPotion) \
  X(210, experiencepotion, ExperiencePotion) \
  X(211, staminapotion, StaminaPotion) \
  X(212, droppotion, DropPotion) \
  X(213, gatherpotion, GatherPotion) \
  X(214, regenerationpotion, RegenerationPotion) \
  X(215, polarcoin, PolarCoin) \
  X(216, polarsword, PolarSword) \
  X(217, polarshield, PolarShield) \
  X(218, polarbow, PolarBow) \
  X(219, polarpotion, PolarPotion) \
  X(220, polarhat, PolarHat) \
  X(221, polarswordrecipe, PolarSwordRecipe) \
  X(222, polarshieldrecipe, PolarShieldRecipe) \
  X(223, polarbowrecipe, PolarBowRecipe) \
  X(224, polarhatrecipe, PolarHatRecipe) \
  X(225, polarpotionrecipe, PolarPotionRecipe) \
  X(226, harpoon, Harpoon) \
  X(227, kunai, Kunai) \
  X(228, thunderwand, Thunderwand) \
  X(229, boxinggloves, BoxingGloves) \
  X(230, spideregg, SpiderEgg) \
  X(231, moneyhat, MoneyHat) \
  X(232, improvedstickypotion, ImprovedStickyPotion) \
  X(233, acidwand, AcidWand) \
  X(234, acidball, AcidBall) \
  X(235, axepickaxe, AxePickaxe) \
  X(236, harlequinhat, HarlequinHat) \
  X(237, phantomshield, PhantomShield) \
  X(238, scorehat, ScoreHat) \
  X(239, coppershield, CopperShield) \
  X(240, cactushook, CactusHook) \
  X(241, flowercactushat, FlowerCactusHat) \
  X(242, flowercactushatrecipe, FlowerCactusHatRecipe) \
  X(243, cactussword, CactusSword) \
  X(244, cactusswordrecipe, CactusSwordRecipe) \
  X(245, cactusshield, CactusShield) \
  X(246, cactusshieldrecipe, CactusShieldRecipe) \
  X(247, cactuspotion, CactusPotion) \
  X(248, cactuspotionrecipe, CactusPotionRecipe) \
  X(249, voidshield, VoidShield) \
  X(250, premiumcharmofreturn, PremiumCharmOfReturn) \
  X(251, cactushookrecipe, CactusHookRecipe) \
  X(252, bronzecrate, BronzeCrate) \
  X(253, silvercrate, SilverCrate) \
  X(254, goldencrate, GoldenCrate) \
  X(255, bronzekey, BronzeKey) \
  X(256, silverkey, SilverKey) \
  X(257, goldenkey, GoldenKey) \
  X(258, premiumshield, PremiumShield) \
  X(259, moonward, MoonWard) \
  X(260, deathscythe, DeathScythe) \
  X(261, battlefan, BattleFan) \
  X(262, halloweencoin, HalloweenCoin) \
  X(263, halloweensword, HalloweenSword) \
  X(264, halloweenshield, HalloweenShield) \
  X(265, halloweenhat, HalloweenHat) \
  X(266, halloweenpotion, HalloweenPotion) \
  X(267, halloweencoinrecipe, HalloweenCoinRecipe) \
  X(268, halloweenswordrecipe, HalloweenSwordRecipe) \
  X(269, halloweenshieldrecipe, HalloweenShieldRecipe) \
  X(270, halloweenhatrecipe, HalloweenHatRecipe) \
  X(271, halloweenpotionrecipe, HalloweenPotionRecipe) \
  X(272, halloweencarrecipe, HalloweenCarRecipe) \
  X(273, christmascoinred, ChristmasCoinRed) \
  X(274, christmascoinblue, ChristmasCoinBlue) \
  X(275, christmascoingreen, ChristmasCoinGreen) \
  X(276, christmaspotion, ChristmasPotion) \
  X(277, christmaspotionrecipe, ChristmasPotionRecipe) \
  X(278, christmashat, ChristmasHat) \
  X(279, christmashatrecipe, ChristmasHatRecipe) \
  X(280, christmasshield, ChristmasShield) \
  X(281, christmasshieldrecipe, ChristmasShieldRecipe) \
  X(282, christmaswand, ChristmasWand) \
  X(283, christmaswandrecipe, ChristmasWandRecipe) \
  X(284, premiumbow, PremiumBow) \
  X(285, daemonsword, DaemonSword) \
  X(286, daemonshield, DaemonShield) \
  X(287, daemonknife, DaemonKnife) \
  X(288, daemonpotion, DaemonPotion) \
  X(289, polarbombpotion, PolarBombPotion) \
  X(290, polarbombpotionrecipe, PolarBombPotionRecipe) \
  X(291, skinswitcher_premiumdarkknight, SkinSwitcher_PremiumDarkKnight) \
  X(292, skinswitcher_halloween, SkinSwitcher_Halloween) \
  X(293, skinswitcher_anime, SkinSwitcher_Anime) \
  X(294, skinswitcher_robot, SkinSwitcher_Robot) \
  X(295, skinswitcher_soldier, SkinSwitcher_Soldier) \
  X(296, skinswitcher_cube, SkinSwitcher_Cube) \
  X(297, skinswitcher_steamwarrior, SkinSwitcher_SteamWarrior) \
  X(298, skinswitcher_banshee, SkinSwitcher_Banshee) \
  X(299, skinswitcher_chosenbynightmare, SkinSwitcher_ChosenbyNightmare) \
  X(300, skinswitcher_mascot, SkinSwitcher_Mascot) \
  X(301, skinswitcher_berserk, SkinSwitcher_Berserk) \
  X(302, skinswitcher_swamppioneer, SkinSwitcher_SwampPioneer) \
  X(303, skinswitcher_voidknight, SkinSwitcher_VoidKnight) \
  X(304, skinswitcher_harlequin, SkinSwitcher_Harlequin) \
  X(305, skinswitcher_mussurian, SkinSwitcher_Mussurian) \
  X(306, skinswitcher_ninja, SkinSwitcher_Ninja) \
  X(307, skinswitcher_kitsune, SkinSwitcher_Kitsune) \
  X(308, skinswitcher_polarwalker, SkinSwitcher_Polarwalker) \
  X(309, skinswitcher_xenomorph, SkinSwitcher_Xenomorph) \
  X(310, skinswitcher_symbiont, SkinSwitcher_Symbiont) \
  X(311, skinswitcher_shrek, SkinSwitcher_Shrek) \
  X(312, skinswitcher_heavenknight, SkinSwitcher_HeavenKnight) \
  X(313, skinswitcher_mascotwoman, SkinSwitcher_MascotWoman) \
  X(314, skinswitcher_plaguedoctor, SkinSwitcher_PlagueDoctor) \
  X(315, skinswitcher_daemon, SkinSwitcher_Daemon) \
  X(316, skinswitcher_catgirl, SkinSwitcher_Catgirl) \
  X(317, skinswitcher_random, SkinSwitcher_Random) \
  X(318, nothing, Nothing) \
  X(319, grenadetoxic, GrenadeToxic) \
  X(320, grenadesmoke, GrenadeSmoke) \
  X(321, grenadeice, GrenadeIce) \
  X(322, grenadefire, GrenadeFire) \
  X(323, grenadesticky, GrenadeSticky) \
  X(324, skinswitcher_cernianshieldmaiden, SkinSwitcher_CernianShieldMaiden) \
  X(325, skinswitcher_rabbit, SkinSwitcher_Rabbit) \
  X(326, ignorepushshield, IgnorePushShield) \
  X(327, sniperhat, SniperHat) \
  X(328, buffalohat, BuffaloHat) \
  X(329, lightwand, LightWand) \
  X(330, bandage, Bandage) \
  X(331, fiber, Fiber) \
  X(332, lightball, LightBall) \
  X(333, scissors, Scissors) \
  X(334, holidaycrate, HolidayCrate) \
  X(335, icespear, IceSpear) \
  X(336, timeriteblock, TimeriteBlock) \
  X(337, nails, Nails) \
  X(338, magma, Magma) \
  X(339, astralite, Astralite) \
  X(340, infecteddiamond, InfectedDiamond) \
  X(341, spidercore, SpiderCore) \
  X(342, crystalthreads, CrystalThreads) \
  X(343, astrasword, AstraSword) \
  X(344, astraspear, AstraSpear)

namespace velmoran::modules::inventory {

using ItemType = std::uint16_t;

// The value of an optional kind that holds no kind.
inline constexpr ItemType kNoItem = 345;
// The highest number in the list, and so the bound of the lookup below: kItemRowByNumber has one
// slot for each number from 0 to this value, 345 slots in all. A kind added after 344 needs this
// bound raised and kNoItem moved, because 345 already means that an optional field is empty. A row
// numbered above the bound would index past the end of the table while it is being built, which
// stops compilation.
inline constexpr ItemType kMaxItemType = 344;

// One line of the list as data. The row macro fills the members by position (number, settings
// name, display name), so their order here must match it; swapping the two names would still
// compile and would exchange what the name lookups return. Both views point at string literals,
// which live as long as the program, so rows and the views taken from them can be copied and kept
// freely.
struct ItemKindRow {
  // The kind's number, not its place in the array: the two agree up to 26 and differ by one from
  // 28 on. Each number may appear in one row only, since the index built below keeps a single row
  // per number and a repeat would replace the earlier one.
  ItemType type;
  // Must be written in lower case: parse_item_type lowers the incoming text and then compares for
  // exact equality, so a capital letter here would never match. The longest of these names also
  // sets the size of the buffer that parsing uses. Names must differ from each other, as the scan
  // stops at the first equal one.
  std::string_view settings_name;
  // The same token also becomes the name of a constant in namespace item, so it has to be a valid
  // C++ identifier. Because parsing ignores letter case, a display name is accepted as input too:
  // "GoldOre" is lowered to "goldore" and gives 4.
  std::string_view display_name;
};

// The element type and the length are deduced from the expanded rows, so a new line in the list
// lengthens the array by itself. The # operator turns the name tokens into string literals exactly
// as they are spelled, underscores included. Brace initialization also rejects a number that does
// not fit in 16 bits, because that would be a narrowing conversion.
inline constexpr std::array kItemKinds = {
#define VELMORAN_ITEM_KIND_ROW(number, settings, display) ItemKindRow{number, #settings, #display},
    VELMORAN_ITEM_KINDS(VELMORAN_ITEM_KIND_ROW)
#undef VELMORAN_ITEM_KIND_ROW
};
// Numbers 0 to 344 make 345 values, less the unused 27, which leaves 344 rows. That this equals
// kMaxItemType comes from there being exactly one gap, so the two are not interchangeable. Adding
// or dropping a line in the list stops compilation here until the count is updated too.
static_assert(kItemKinds.size() == 344);

// Named constants for the kinds the code refers to by name: item::Sword, ...
namespace item {
// Turns a line such as 1, sword, Sword into a constant Sword with value 1. The settings name is
// unused in this expansion. The constants are plain 16-bit numbers rather than members of an
// enumeration, so they compare directly with stored item types, and the compiler does not tell
// them apart from other integers.
#define VELMORAN_ITEM_KIND_CONSTANT(number, settings, display) inline constexpr ItemType display = number;
// The enclosing namespace keeps short names such as Log, Tool and Ball out of the inventory
// namespace. Two lines with the same display name would define one constant twice and fail to
// compile here.
VELMORAN_ITEM_KINDS(VELMORAN_ITEM_KIND_CONSTANT)
#undef VELMORAN_ITEM_KIND_CONSTANT
}  // namespace item

namespace detail {
// Marks a number without a row. It has to lie outside the real row positions, which run from 0 to
// 343; 0 could not serve, as that is the row of hand.
inline constexpr std::uint16_t kNoRow = 0xffff;
// Finds a row by number without scanning the list. The lambda is called on the spot and its result
// initializes a constexpr variable, so the whole table is computed by the compiler and a bad index
// inside it is a compile error. Read it only with a number no greater than kMaxItemType;
// is_item_kind makes that check for the functions below.
inline constexpr std::array<std::uint16_t, kMaxItemType + 1> kItemRowByNumber = [] {
  std::array<std::uint16_t, kMaxItemType + 1> rows{};
  // The braces above set every slot to 0, which is a valid row. Without this pass the slot for 27
  // would stay 0, and 27 would be taken for a kind and named "hand".
  for (auto& r : rows) r = kNoRow;
  // Stores positions under numbers: row 26 is web with number 26, row 27 is boneclub with number
  // 28, and the last row, 343, has number 344. Slot 27 is never written and keeps kNoRow. The cast
  // to 16 bits loses nothing, since positions stop at 343.
  for (std::size_t i = 0; i < kItemKinds.size(); ++i) rows[kItemKinds[i].type] = std::uint16_t(i);
  return rows;
}();
}  // namespace detail

// True for the 344 numbers that name a kind.
constexpr bool is_item_kind(ItemType type) {
  // The range test must come first: && skips the table read when it fails, so kNoItem (345) and
  // larger values never index past the end. In-range numbers are then decided by the table, which
  // turns down 27.
  return type <= kMaxItemType && detail::kItemRowByNumber[type] != detail::kNoRow;
}

// The settings name ("goldore"); empty for 27 and for numbers above 344.
constexpr std::string_view item_type_name(ItemType type) {
  // The check guards both array reads, as kNoRow would be far outside kItemKinds. For 28 the index
  // gives row 27, whose name is "boneclub". An unknown number is no error but a default view whose
  // data pointer is null, so test for emptiness before handing data() to code that expects a C
  // string.
  return is_item_kind(type) ? kItemKinds[detail::kItemRowByNumber[type]].settings_name : std::string_view{};
}
// Makes an owning copy for callers that need a std::string. A number without a kind gives an empty
// string.
inline std::string item_type_name_string(ItemType type) { return std::string(item_type_name(type)); }

// The display name ("GoldOre"); empty for 27 and for numbers above 344.
constexpr std::string_view item_type_display_name(ItemType type) {
  // Takes the same path as item_type_name and differs only in the member it reads, so the two are
  // empty for exactly the same numbers.
  return is_item_kind(type) ? kItemKinds[detail::kItemRowByNumber[type]].display_name : std::string_view{};
}

// The kind with this number; no item for 27 and every number above 344. Numbers
// from messages and saved records become kinds only through this.
constexpr ItemType item_type_from_index(std::uint32_t index) {
  // The comparison is made on the full 32-bit value before any cast. Casting first would drop the
  // high bits: 65537 would become 1 and pass for sword, whereas here it gives kNoItem. The &&
  // binds tighter than the ?:, so both tests must hold before the number is returned. The result
  // is therefore either a number with a row or 345, and callers can detect a refusal by comparing
  // with kNoItem.
  return index <= kMaxItemType && is_item_kind(static_cast<ItemType>(index)) ? static_cast<ItemType>(index) : kNoItem;
}

// The kind whose settings name equals the whole text lower-cased (Unicode
// lower-case mapping); nothing is trimmed. Fails with "no match".
Expected<ItemType> parse_item_type(std::string_view text);

// A kind named by the value at `key`, read as text. A missing key or a table
// or list fails with the configuration reader's error (which names the key);
// a value whose text names no kind fails with the key as message.
Expected<ItemType> get_item_type_setting(const Config& config, std::string_view key);

// An optional kind at `key`: a missing key, a null value or an empty text give
// no item (345). A text naming no kind fails with the key as message; a table
// or a list fails with the configuration's type error.
Expected<ItemType> read_optional_item_type(const Config& config, std::string_view key);

// A kind named by a configuration value read as text; a name that is no kind
// fails with "unknown variant `<text>`, there are no variants".
Expected<ItemType> deserialize_item_type(const Config& config, std::string_view key);

}  // namespace velmoran::modules::inventory
