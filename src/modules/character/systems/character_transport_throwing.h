#pragma once
// `character_transport_throwing`: a throw from a vehicle seat with a
// "throwingweapon", entered by the seat action start with a copy of the
// item's record. The same wind-up, release and recovery as on foot, without
// walking: one projectile and one unit of the thrown item, both only while
// the active slot still holds the stack the throw began with; the projectile
// never hits the rider's own vehicle and, from a ShootForward seat, flies
// faster and farther by half the vehicle's speed. Only the shooter hats
// change its damage. The release always leads through the recovery. While
// the seat is gone or has lost its vehicle the rider is not advanced. Sends
// no message.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/buff/components.h"
#include "modules/character/components.h"
#include "modules/character/deferred_throws.h"
#include "modules/character/shooting_settings.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/inventory/components.h"
#include "modules/progression/components.h"
#include "modules/stamina/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::character {

class CharacterTransportThrowingSystem {
 public:
  static constexpr std::string_view name = "character_transport_throwing";
  static constexpr std::string_view timer_name = "CharacterTransportThrowingSystem";
  using Reads = ecs::Types<core::gameworld::Time, TransformComponent, id::IdComponent, buff::BuffComponent,
                           progression::SkillTreeComponent, transport::TransportDriverComponent,
                           transport::TransportSeatComponent, transport::TransportComponent,
                           hierarchy::ChildComponent>;
  using Writes = ecs::Types<CharacterComponent, inventory::InventoryComponent, stamina::StaminaComponent,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  explicit CharacterTransportThrowingSystem(const Config& config)
      : settings_(read_transport_shooting_settings(config)) {}
  // Makes the projectiles with `make` instead of the entity factory.
  CharacterTransportThrowingSystem(const TransportShootingSettings& settings, ProjectileMaker make)
      : settings_(settings), make_(make) {}

  void run(ecs::World& world);

 private:
  TransportShootingSettings settings_;
  ProjectileMaker make_ = &entities::create_entity_of_type;
};

}  // namespace velmoran::modules::character
