#pragma once
// `character_normal_throwing`: a throw on foot with a "throwingweapon". The
// thrower winds up (`Pre`), releases in one tick (`Fire`: stamina, then one
// projectile and one unit of the thrown item, both only while the active
// slot still holds the stack the throw began with) and recovers (`Post`)
// before it stands again. A one-handed throw lets it walk at (1 - weight) of
// its speed. The projectile is made at the next world maintenance. Sends no
// message.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/buff/components.h"
#include "modules/character/components.h"
#include "modules/character/deferred_throws.h"
#include "modules/character/shooting_settings.h"
#include "modules/environment/components.h"
#include "modules/id/components.h"
#include "modules/inventory/components.h"
#include "modules/physics/components.h"
#include "modules/progression/components.h"
#include "modules/stamina/components.h"
#include "modules/tiled/tilemap.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character {

class CharacterNormalThrowingSystem {
 public:
  static constexpr std::string_view name = "character_normal_throwing";
  static constexpr std::string_view timer_name = "CharacterNormalThrowingSystem";
  using Reads = ecs::Types<core::gameworld::Time, InputComponent, SpeedComponent, TransformComponent,
                           id::IdComponent, buff::BuffComponent, progression::SkillTreeComponent,
                           environment::PlatformInstigatorComponent, tiled::TileMap>;
  using Writes = ecs::Types<CharacterComponent, inventory::InventoryComponent, physics::VelocityComponent,
                            stamina::StaminaComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  explicit CharacterNormalThrowingSystem(const Config& config) : settings_(read_throwing_settings(config)) {}
  // Makes the projectiles with `make` instead of the entity factory.
  CharacterNormalThrowingSystem(const ThrowingSettings& settings, ProjectileMaker make)
      : settings_(settings), make_(make) {}

  void run(ecs::World& world);

 private:
  ThrowingSettings settings_;
  ProjectileMaker make_ = &entities::create_entity_of_type;
};

}  // namespace velmoran::modules::character
