#pragma once
// `character_normal_shooting`: the ranged attack on foot with a
// "rangedweapon" (one projectile a shot) or a "triplebulletweapon" (three in
// a fan of -30, 0 and +30 degrees). The shot winds up (`Pre`), fires in one
// tick (`Fire`: stamina, ammunition test, projectile launches, wear of the
// active item, one unit of ammunition) and recovers (`Post`) before the
// character stands again. A one-handed weapon lets the shooter walk
// meanwhile. The projectiles are made at the next world maintenance.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/buff/components.h"
#include "modules/character/components.h"
#include "modules/character/deferred_projectiles.h"
#include "modules/character/shooting_settings.h"
#include "modules/environment/components.h"
#include "modules/id/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/progression/components.h"
#include "modules/stamina/components.h"
#include "modules/tiled/tilemap.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character {

class CharacterNormalShootingSystem {
 public:
  static constexpr std::string_view name = "character_normal_shooting";
  static constexpr std::string_view timer_name = "CharacterNormalShootingSystem";
  using Reads = ecs::Types<core::gameworld::Time, InputComponent, SpeedComponent, TransformComponent,
                           id::IdComponent, buff::BuffComponent, progression::SkillTreeComponent,
                           environment::PlatformInstigatorComponent, tiled::TileMap>;
  using Writes = ecs::Types<CharacterComponent, inventory::InventoryComponent, physics::VelocityComponent,
                            stamina::StaminaComponent, network::NetworkComponent,
                            ecs::EventChannel<inventory::BreakItemEvent>, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  explicit CharacterNormalShootingSystem(const Config& config) : settings_(read_shooting_settings(config)) {}
  // Makes the projectiles with `make` instead of the entity factory.
  CharacterNormalShootingSystem(const ShootingSettings& settings, ProjectileMaker make)
      : settings_(settings), make_(make) {}

  void run(ecs::World& world);

 private:
  ShootingSettings settings_;
  ProjectileMaker make_ = &entities::create_entity_of_type;
};

}  // namespace velmoran::modules::character
