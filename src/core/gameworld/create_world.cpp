#include "core/gameworld/create_world.h"

#include "core/gameworld/resources.h"
#include "core/gameworld/shared_world.h"
#include "modules/grouploader/group_loader.h"
#include "modules/guid/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "utils/log.h"

namespace velmoran::core::gameworld {
namespace {

constexpr std::string_view kLogTarget = "velmoran::core::gameworld";

template <ecs::Component T>
void register_kind(ecs::World& world) {
  world.register_component<T>();
}

// The component kinds of the game in registration order. A kind whose
// module is not part of this build has no registration yet; systems that use
// other kinds get their storages when the dispatcher is set up on the world.
constexpr ComponentKind kComponentKinds[] = {
    {"AnticheatComponent", nullptr},
    {"ReflectBulletComponent", nullptr},
    {"FortComponent", nullptr},
    {"TransformComponent", nullptr},
    {"NetworkComponent", nullptr},
    {"IdComponent", &register_kind<modules::id::IdComponent>},
    {"PhysicsComponent", nullptr},
    {"DamageToSpeedComponent", nullptr},
    {"EntityTypeComponent", nullptr},
    {"CharacterComponent", nullptr},
    {"NameComponent", nullptr},
    {"StaminaComponent", nullptr},
    {"DropComponent", nullptr},
    {"HealthComponent", nullptr},
    {"DamageReceiverComponent", nullptr},
    {"SpeedComponent", nullptr},
    {"ScoreComponent", nullptr},
    {"InteractComponent", nullptr},
    {"InteractSearchComponent", nullptr},
    {"ExperienceComponent", nullptr},
    {"ParentComponent", &register_kind<modules::hierarchy::ParentComponent>},
    {"ChildComponent", &register_kind<modules::hierarchy::ChildComponent>},
    {"LifetimeComponent", nullptr},
    {"GatheringComponent", nullptr},
    {"BorderControllerComponent", nullptr},
    {"BehaviorComponent", nullptr},
    {"BehaviorDataComponent", nullptr},
    {"UnitBehaviorComponent", nullptr},
    {"UnitBehaviorDataComponent", nullptr},
    {"TargetSearchComponent", nullptr},
    {"SpawnerComponent", nullptr},
    {"InitialPositionComponent", nullptr},
    {"DropSetComponent", nullptr},
    {"BulletComponent", nullptr},
    {"CraftComponent", nullptr},
    {"RepairItemsComponent", nullptr},
    {"ActionSpawnMarker", nullptr},
    {"MinimapComponent", nullptr},
    {"StaticMinimapComponent", nullptr},
    {"RegenerationComponent", nullptr},
    {"DoorComponent", nullptr},
    {"TagsComponent", nullptr},
    {"GrapplingComponent", nullptr},
    {"CollisionDamageComponent", nullptr},
    {"MirrorDamageComponent", nullptr},
    {"TrapComponent", nullptr},
    {"SacrificesComponent", nullptr},
    {"SmelterComponent", nullptr},
    {"ScoreGeneratorComponent", nullptr},
    {"TeamComponent", nullptr},
    {"SensorComponent", nullptr},
    {"VelocityComponent", nullptr},
    {"FlammableComponent", nullptr},
    {"ExplosionComponent", nullptr},
    {"FarmSpawnerComponent", nullptr},
    {"GrowingComponent", nullptr},
    {"BoostPadComponent", nullptr},
    {"AppearanceComponent", nullptr},
    {"BadgeComponent", nullptr},
    {"AuthenticationComponent", nullptr},
    {"ChestComponent", nullptr},
    {"BagComponent", nullptr},
    {"PlatformComponent", nullptr},
    {"PortalComponent", nullptr},
    {"PlatformInstigatorComponent", nullptr},
    {"TowerComponent", nullptr},
    {"FireTowerComponent", nullptr},
    {"AdditionalExpirienceComponent", nullptr},
    {"PathAgent", nullptr},
    {"PathInput", nullptr},
    {"StorageChestComponent", nullptr},
    {"BuiltInShieldComponent", nullptr},
    {"DayDamageComponent", nullptr},
    {"LightDamageComponent", nullptr},
    {"LightComponent", nullptr},
    {"PredictedTransformComponent", nullptr},
    {"TransportSeatComponent", nullptr},
    {"TransportComponent", nullptr},
    {"ParentAttachedComponent", nullptr},
    {"TransportDriverComponent", nullptr},
    {"ConsumerComponent", nullptr},
    {"StatisticsCollectorComponent", nullptr},
    {"TemperatureComponent", nullptr},
    {"HeatComponent", nullptr},
    {"ColdComponent", nullptr},
    {"AutomaticDoorComponent", nullptr},
    {"GodMarkerComponent", nullptr},
    {"PlaceComponent", nullptr},
    {"ProducerComponent", nullptr},
    {"KillCounterComponent", nullptr},
    {"ActivityComponent", nullptr},
    {"CullingComponent", nullptr},
    {"CullingMarker", nullptr},
    {"ReplicationControllerComponent", nullptr},
    {"BuildZoneComponent", nullptr},
    {"BuildZoneSensorComponent", nullptr},
    {"ExpirienceReward", nullptr},
    {"ScoreReward", nullptr},
    {"OneShotMarkerComponent", nullptr},
    {"FastBuildMarkerComponent", nullptr},
    {"ProgressBarComponent", nullptr},
    {"IllusionHatComponent", nullptr},
    {"TransportPushOnMountComponent", nullptr},
    {"ElectricalComponent", nullptr},
    {"HideWhenPowerOffComponent", nullptr},
    {"VisibilityComponent", nullptr},
    {"InventoryComponent", nullptr},
    {"ScriptComponent", nullptr},
    {"ImageComponent", nullptr},
    {"TileImageComponent", nullptr},
    {"TiledObjectComponent", nullptr},
    {"GUIDComponent", &register_kind<modules::guid::GUIDComponent>},
    {"AOEEmitter", nullptr},
    {"InvisiblePotionComponent", nullptr},
    {"RadiationComponent", nullptr},
    {"BuffComponent", nullptr},
    {"SkillTreeComponent", nullptr},
    {"AliveAnchor", nullptr},
    {"MonumentComponent", nullptr},
    {"CrateComponent", nullptr},
    {"AutoSaveComponent", nullptr},
    {"MineDeathOnCollisionComponent", nullptr},
    {"VacuumComponent", nullptr},
    {"IceObjectComponent", nullptr},
    {"BattleRoyaleComponent", nullptr},
    {"ItemPlatformComponent", nullptr},
};

}  // namespace

std::span<const ComponentKind> component_kinds() { return kComponentKinds; }

Expected<SharedWorld> create_world(const CommandLine& cmd, const Config& config, std::string_view group_directory) {
  auto cell = std::make_shared<WorldCell>();
  ecs::World& world = cell->world;
  std::size_t registered = 0;
  for (const ComponentKind& kind : kComponentKinds) {
    if (!kind.register_kind) continue;
    kind.register_kind(world);
    ++registered;
  }
  VLOG_DEBUG(kLogTarget, "[STARTUP] {} of {} component kinds registered", registered, std::size(kComponentKinds));

  auto backend = read_backend_connection(config);
  if (!backend) return fail(backend.error());
  world.insert_resource(std::move(backend).value());
  world.insert_resource(ScriptExecutionQueue{});
  world.insert_resource(Health{});
  world.insert_resource(Time{});
  world.insert_resource(read_config_dir(cmd));
  world.insert_resource(read_debug_mode(cmd));
  world.insert_resource(read_custom_mode(cmd));
  world.insert_resource(read_secret_auth_key(config));
  world.insert_resource(MemoryStatistics{});
  auto groups = load_group_directory(std::string(group_directory));
  if (!groups) return fail(groups.error());
  world.insert_resource(std::move(groups).value());
  world.insert_resource(read_admin_list(cmd));
  return cell;
}

}  // namespace velmoran::core::gameworld
