#include "entities/markers.h"

#include "entities/factory.h"
#include "entities/prefab/steps.h"
#include "modules/spawner/defaults.h"
#include "modules/spawner/settings.h"

namespace velmoran::entities {

namespace prefab {

// The marker kind's preset (what it spawns, its timeout, first attempt,
// radius, modes and levels; nothing spawned yet), then ".spawner.*". Level
// lists no level can be drawn from, for a kind that has levels, refuse the
// marker naming the key.
template <>
struct Step<modules::spawner::SpawnerComponent> {
  static void preset(modules::spawner::SpawnerComponent& spawner, const BuildContext& context) {
    spawner = modules::spawner::preset_spawner_component(context.kind).value_or(modules::spawner::SpawnerComponent{});
  }
  static void read(modules::spawner::SpawnerComponent& spawner, const BuildContext& context) {
    modules::spawner::read_spawner_mode_settings(spawner, context.prefix, context.config, &prefab_carries_experience);
    modules::spawner::check_spawner_levels(spawner, context.prefix, &prefab_carries_experience);
  }
};

}  // namespace prefab

namespace {

// Every marker is the same procedure; its kind picks its preset.
constexpr prefab::Kind<SpawnerMarkerSet> kSpiderSpawner{.code = EntityType::SpiderSpawner};
constexpr prefab::Kind<SpawnerMarkerSet> kFortSpiderSpawner{.code = EntityType::FortSpiderSpawner};
constexpr prefab::Kind<SpawnerMarkerSet> kPigSpawner{.code = EntityType::PigSpawner};
constexpr prefab::Kind<SpawnerMarkerSet> kChickenSpawner{.code = EntityType::ChickenSpawner};
constexpr prefab::Kind<SpawnerMarkerSet> kCowSpawner{.code = EntityType::CowSpawner};
constexpr prefab::Kind<SpawnerMarkerSet> kRabbitSpawner{.code = EntityType::RabbitSpawner};
constexpr prefab::Kind<SpawnerMarkerSet> kCarSpawner{.code = EntityType::CarSpawner};
constexpr prefab::Kind<SpawnerMarkerSet> kPoliceCarSpawner{.code = EntityType::PoliceCarSpawner};
constexpr prefab::Kind<SpawnerMarkerSet> kIceSpawner{.code = EntityType::IceSpawner};
constexpr prefab::Kind<SpawnerMarkerSet> kDesertBushSpawner{.code = EntityType::DesertBushSpawner};
// The markers of the wild, winter and forest creatures and of the gift box.
template <EntityType code>
constexpr prefab::Kind<SpawnerMarkerSet> kCreatureSpawner{.code = code};

// Listed on its own under its own code, so it reaches every player.
constexpr prefab::Kind<AreaMarkerSet> kAreaMarker{
    .code = EntityType::AreaMarker,
    .minimap = {.icon = entity_type_code(EntityType::AreaMarker), .global = true},
};

constexpr prefab::PrefabEntry kMarkerEntries[] = {
    prefab::entry<kSpiderSpawner>(),  prefab::entry<kFortSpiderSpawner>(), prefab::entry<kPigSpawner>(),
    prefab::entry<kChickenSpawner>(), prefab::entry<kCowSpawner>(),        prefab::entry<kRabbitSpawner>(),
    prefab::entry<kCarSpawner>(),     prefab::entry<kPoliceCarSpawner>(),  prefab::entry<kIceSpawner>(),
    prefab::entry<kDesertBushSpawner>(),
    prefab::entry<kCreatureSpawner<EntityType::BatSpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::SkeletonSpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::WerewolfSpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::BearSpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::RedSpiderSpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::WolfSpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::WhiteBearSpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::PenguinSpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::HedgehogSpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::SantaSpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::GiftBoxSpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::SnowmanSpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::MolochSpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::BuffaloSpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::TortoiseSpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::Spawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::BoarSpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::TurkeySpawner>>(),
    prefab::entry<kCreatureSpawner<EntityType::DeerSpawner>>(),
    prefab::entry<kAreaMarker>(),
};
static_assert(prefab::rows_make(kMarkerEntries, families::kMarkers),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

std::span<const prefab::PrefabEntry> marker_prefabs() { return kMarkerEntries; }

}  // namespace velmoran::entities
