/*
 * Holds one constant table with a row per spawner kind and turns a row into a fresh spawner
 * component on request. Callers either walk the whole table as a span or ask for one kind; both
 * read the same rows, so a changed row shows up in both.
 */
#include "modules/spawner/defaults.h"

#include <algorithm>

namespace velmoran::modules::spawner {
namespace {

using K = entities::EntityType;
constexpr SpawnMode kFree = SpawnMode::Free;
constexpr SpawnMode kInvisible = SpawnMode::Invisible;
// The three position modes the table uses; no preset puts its entity at the spawner regardless of
// what stands there.
constexpr SpawnPositionMode kAnywhere = SpawnPositionMode::Free;
constexpr SpawnPositionMode kNear = SpawnPositionMode::FreeNotImportant;
constexpr SpawnPositionMode kAtSpawner = SpawnPositionMode::LockedNotImportant;

// Rows are filled by position, so their order must follow the fields of SpawnerPreset. Timeout and
// first timer are both doubles, and swapping them would still compile. The car row reads: first
// attempt after 1 second, 900 seconds of waiting once the car is lost, and a free square 4 units
// wide (radius 2 on each side).
constexpr SpawnerPreset kPresets[] = {
    // spawner kind, what it makes, timeout, first timer, radius, mode, position mode, levels
    {K::SpiderSpawner, K::Spider, 300.0, 0.0, 1.0f, kFree, kNear, true},
    {K::FortSpiderSpawner, K::Spider, 5.0, 0.0, 1.0f, kFree, kNear, true},
    {K::Spawner, K::Spider, 300.0, 0.0, 1.0f, kFree, kNear, true},
    {K::BatSpawner, K::Bat, 300.0, 0.0, 1.0f, kFree, kNear, true},
    {K::RedSpiderSpawner, K::RedSpider, 300.0, 0.0, 1.0f, kFree, kNear, true},
    {K::SkeletonSpawner, K::Skeleton, 300.0, 0.0, 1.0f, kFree, kNear, true},
    {K::WerewolfSpawner, K::Werewolf, 300.0, 0.0, 1.0f, kFree, kNear, true},
    {K::BearSpawner, K::Bear, 300.0, 0.0, 2.0f, kFree, kNear, true},
    {K::WhiteBearSpawner, K::WhiteBear, 300.0, 0.0, 2.0f, kFree, kNear, true},
    {K::WolfSpawner, K::Wolf, 600.0, 0.0, 1.0f, kFree, kNear, true},
    {K::SnowmanSpawner, K::Snowman, 300.0, 0.0, 1.0f, kFree, kNear, true},
    {K::MolochSpawner, K::Moloch, 300.0, 0.0, 1.0f, kFree, kNear, true},
    {K::TortoiseSpawner, K::Tortoise, 300.0, 0.0, 1.0f, kFree, kNear, true},
    {K::PigSpawner, K::Pig, 300.0, 0.0, 1.0f, kFree, kNear, false},
    {K::ChickenSpawner, K::Chicken, 300.0, 0.0, 1.0f, kFree, kNear, false},
    {K::CowSpawner, K::Cow, 300.0, 0.0, 1.0f, kFree, kNear, false},
    {K::RabbitSpawner, K::Rabbit, 300.0, 0.0, 1.0f, kFree, kNear, false},
    {K::PenguinSpawner, K::Penguin, 300.0, 0.0, 1.0f, kFree, kNear, false},
    {K::HedgehogSpawner, K::Hedgehog, 300.0, 0.0, 1.0f, kFree, kNear, false},
    {K::BuffaloSpawner, K::Buffalo, 300.0, 0.0, 1.0f, kFree, kNear, false},
    {K::BoarSpawner, K::Boar, 300.0, 0.0, 1.0f, kFree, kNear, false},
    {K::TurkeySpawner, K::Turkey, 300.0, 0.0, 1.0f, kFree, kNear, false},
    {K::DeerSpawner, K::Deer, 300.0, 0.0, 1.0f, kFree, kNear, false},
    {K::IceSpawner, K::Ice, 900.0, 0.0, 1.0f, kInvisible, kAtSpawner, false},
    {K::DesertBushSpawner, K::DesertBush, 1800.0, 0.0, 1.0f, kInvisible, kAtSpawner, false},
    {K::GiftBoxSpawner, K::GiftBox, 600.0, 0.0, 1.0f, kFree, kAtSpawner, false},
    {K::SantaSpawner, K::Santa, 600.0, 0.0, 1.0f, kFree, kAnywhere, false},
    {K::CarSpawner, K::Car, 900.0, 1.0, 2.0f, kFree, kAnywhere, false},
    {K::PoliceCarSpawner, K::PoliceCar, 2700.0, 1.0, 2.0f, kFree, kAnywhere, false},
};
// Stops the build when a row is added or dropped without changing this count; it does not notice
// two rows for one kind.
static_assert(std::size(kPresets) == 29);

}  // namespace

std::span<const SpawnerPreset> spawner_presets() { return kPresets; }

std::optional<SpawnerComponent> preset_spawner_component(entities::EntityType spawner_kind) {
  // The search takes the first matching row, so a second row for the same spawner kind would never
  // be used.
  const auto* preset = std::find_if(std::begin(kPresets), std::end(kPresets),
                                    [&](const SpawnerPreset& p) { return p.spawner == spawner_kind; });
  if (preset == std::end(kPresets)) return std::nullopt;
  SpawnerComponent component;
  component.ty = preset->ty;
  component.timeout = preset->timeout;
  component.timer = preset->timer;
  component.radius = preset->radius;
  component.mode = preset->mode;
  component.position_mode = preset->position_mode;
  // Both lists have three entries that pair up by place. The weights add up to 100, so level 1
  // comes with 75 in 100, level 2 with 15 and level 3 with 10. Without levels both lists stay
  // empty and draw_level returns none.
  if (preset->levels) {
    component.level = {1, 2, 3};
    component.level_chances = {75, 15, 10};
  }
  return component;
}

}  // namespace velmoran::modules::spawner
