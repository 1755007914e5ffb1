#include "entities/settings_check.h"

#include <algorithm>
#include <span>

#include "core/argconfig/settings_reader.h"
#include "entities/factory.h"
#include "entities/kinds.h"
#include "modules/actions/components.h"
#include "modules/actions/settings.h"
#include "modules/collisiondamage/components.h"
#include "modules/collisiondamage/settings.h"
#include "modules/ai/components.h"
#include "modules/ai/settings.h"
#include "modules/damage/components.h"
#include "modules/damage/settings.h"
#include "modules/deathoncollision/components.h"
#include "modules/deathoncollision/settings.h"
#include "modules/physics/settings.h"
#include "modules/tags/settings.h"

namespace velmoran::entities {
namespace {

using K = EntityType;

// The readers that can refuse a value outside a closed set (or, for an
// emitter's period, outside its range), each with the
// kinds whose builder calls it; a reader without kinds serves every section
// (the physics shape and the tag list, which nearly every kind reads and the
// seat sections too). A value only the builders of other kinds would read is
// never met, so it is not checked.
struct ClosedSetReader {
  void (*read)(std::string_view prefix, const Config& config);
  std::span<const EntityType> kinds;
};

template <class Component, auto reader, auto make = [] { return Component{}; }>
void run_reader(std::string_view prefix, const Config& config) {
  Component component = make();  // a scratch component: only the refusal matters
  reader(component, prefix, config);
}

constexpr EntityType kSensorKinds[] = {K::DiamondDoor};
constexpr EntityType kExplosionKinds[] = {K::Barrel, K::ChristmasGnome1, K::ChristmasGnome2, K::ChristmasGnome3};
constexpr EntityType kBehaviorKinds[] = {
    K::Nightmare, K::Spider,       K::ChristmasGnome1, K::ChristmasGnome2,  K::ChristmasGnome3, K::Pig,
    K::Chicken,   K::Rabbit,       K::Cow,             K::GoldenCow,        K::Bat,             K::RedSpider,
    K::Shadow1,   K::Shadow2,      K::Skeleton,        K::ChristmasDeer,    K::Werewolf,        K::Bear,
    K::HomePig,   K::HomePigSmall, K::HomeChicken,     K::HomeChickenSmall, K::Wolf,            K::WhiteBear,
    K::Penguin,   K::Zombie,       K::Hedgehog,        K::Snowman,          K::Santa,           K::Moloch,
    K::Buffalo,   K::Tortoise,     K::SpiderMother,    K::Boar,             K::Turkey,          K::Deer,
    K::Fitosaur,  K::SwampMonster, K::SwampWorm,       K::Chimera,          K::Geist,           K::Slime,
    K::HermitCrab};
// The AI units and the shooting towers: besides the mobs, the kinds that search for targets.
constexpr EntityType kUnitAndTowerKinds[] = {
    K::Mercenary,   K::WallBreaker, K::WolfUnit,         K::Shadow1Unit, K::Shadow2Unit,   K::Archer,
    K::GuardArcher, K::Guard,       K::ArcherTower,      K::StoneArcherTower, K::SpiderTower, K::SnowballTower,
    K::FireballTower, K::PhantomTower};
constexpr EntityType kContactDamageKinds[] = {
    K::WoodSpikes,  K::DeadWoodSpikes, K::Cactus,      K::DesertBush,  K::CactusWall,
    K::ElectricWall, K::ElectricSpikes, K::Moloch,     K::Buffalo,     K::Boar,
    K::PuddleToxic, K::PuddleFire,     K::PuddleSmoke, K::PuddleIce,   K::PuddleSticky};
// The creatures that act on everything around them.
constexpr EntityType kEmitterKinds[] = {K::Geist, K::Slime};
constexpr EntityType kMineKinds[] = {K::MineToxic, K::MineFire, K::MineSmoke, K::MineSticky, K::MineIce};

// The two hazard readers take the configuration before the prefix.
void read_contact_damage(modules::collisiondamage::CollisionDamageComponent& component, std::string_view prefix,
                         const Config& config) {
  modules::collisiondamage::read_collision_damage_settings(component, config, prefix);
}
void read_mine(modules::deathoncollision::MineDeathOnCollisionComponent& component, std::string_view prefix,
               const Config& config) {
  modules::deathoncollision::read_mine_ignore_tags(component, config, prefix);
}

const ClosedSetReader kReaders[] = {
    {&run_reader<modules::physics::PhysicsComponent, modules::physics::read_physics_settings,
                 modules::physics::new_physics_component>,
     {}},
    {&run_reader<modules::tags::TagsComponent, modules::tags::read_tags_component>, {}},
    {&run_reader<modules::physics::SensorComponent, modules::physics::read_sensor_component,
                 modules::physics::new_sensor_component>,
     kSensorKinds},
    {&run_reader<modules::damage::ExplosionComponent, modules::damage::read_explosion_component>, kExplosionKinds},
    {&run_reader<modules::ai::BehaviorDataComponent, modules::ai::read_behavior_component>, kBehaviorKinds},
    {&run_reader<modules::ai::TargetSearchComponent, modules::ai::read_behavior_priorities>, kBehaviorKinds},
    {&run_reader<modules::ai::TargetSearchComponent, modules::ai::read_behavior_priorities>, kUnitAndTowerKinds},
    {&run_reader<modules::collisiondamage::CollisionDamageComponent, read_contact_damage>, kContactDamageKinds},
    {&run_reader<modules::deathoncollision::MineDeathOnCollisionComponent, read_mine>, kMineKinds},
    {&run_reader<modules::actions::AOEEmitter, modules::actions::read_aoe_emitter_component>, kEmitterKinds},
};

}  // namespace

std::optional<std::string> check_entity_settings(const Config& config) {
  const auto sections = config.get_table_keys("entities");
  if (!sections) return std::nullopt;
  for (const std::string& section : *sections) {
    const std::string prefix = "entities." + section;
    const auto kind = parse_entity_type(section);
    try {
      for (const ClosedSetReader& reader : kReaders) {
        const bool reads = reader.kinds.empty() ||
                           (kind && std::find(reader.kinds.begin(), reader.kinds.end(), *kind) != reader.kinds.end());
        if (reads) reader.read(prefix, config);
      }
      // Every kind that reads settings is built once (a hand-built kind only
      // reads them), with no id.
      if (kind) check_prefab_settings(*kind, prefix, config);
      // A player (or vehicle, slot machine) without a start value would die
      // on its first tick, and respawn only to die again.
      if (kind && prefab_requires_start_health(*kind)) {
        std::string key = prefix + ".health.start_health";
        if (config.node(key) == nullptr) {
          throw settings::SettingsError(std::move(key), "missing: every " +
                                                            std::string(entity_type_display_name(*kind)) +
                                                            " would die on its first tick");
        }
      }
    } catch (const settings::SettingsError& e) {
      return std::string(e.what());
    }
  }
  return std::nullopt;
}

std::vector<std::string> entity_settings_warnings(const Config& config) {
  std::vector<std::string> warnings;
  const auto lifetime = config.get_f64("entities.item.lifetime");
  if (!lifetime || !(*lifetime > 0.0)) {
    warnings.push_back("Setting entities.item.lifetime is missing or not above 0: dropped items vanish at once");
  }
  for (std::uint16_t code = 0; code <= kMaxEntityTypeCode; ++code) {
    const auto kind = entity_type_from_u16(code);
    if (!kind || !prefab_carries_health(*kind)) continue;
    const std::string key = entity_config_prefix(*kind) + ".health.start_health";
    if (!config.get_f64(key)) {
      warnings.push_back("Setting " + key + " is missing: every " + std::string(entity_type_display_name(*kind)) +
                         " dies on its first tick");
    }
  }
  return warnings;
}

}  // namespace velmoran::entities
