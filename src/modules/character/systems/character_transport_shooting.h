#pragma once
// `character_transport_shooting`: a shot from a vehicle seat with a
// "rangedweapon" (one projectile) or a "triplebulletweapon" (three in a fan),
// entered by the seat action start with a copy of the weapon's record. The
// same wind-up, release and recovery as on foot, without walking: the
// projectiles never hit the rider's own vehicle and, from a ShootForward
// seat, fly faster and farther by half the vehicle's speed. The release
// fires the weapon the shot began with; the item in the active slot wears.
// While the seat is gone or has lost its vehicle the rider is not advanced.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/buff/components.h"
#include "modules/character/components.h"
#include "modules/character/deferred_projectiles.h"
#include "modules/character/shooting_settings.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/progression/components.h"
#include "modules/stamina/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::character {

class CharacterTransportShootingSystem {
 public:
  static constexpr std::string_view name = "character_transport_shooting";
  static constexpr std::string_view timer_name = "CharacterTransportShootingSystem";
  using Reads = ecs::Types<core::gameworld::Time, TransformComponent, id::IdComponent, buff::BuffComponent,
                           progression::SkillTreeComponent, transport::TransportDriverComponent,
                           transport::TransportSeatComponent, transport::TransportComponent,
                           hierarchy::ChildComponent>;
  using Writes = ecs::Types<CharacterComponent, inventory::InventoryComponent, network::NetworkComponent,
                            stamina::StaminaComponent, ecs::EventChannel<inventory::BreakItemEvent>,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  explicit CharacterTransportShootingSystem(const Config& config)
      : settings_(read_transport_shooting_settings(config)) {}
  // Makes the projectiles with `make` instead of the entity factory.
  CharacterTransportShootingSystem(const TransportShootingSettings& settings, ProjectileMaker make)
      : settings_(settings), make_(make) {}

  void run(ecs::World& world);

 private:
  TransportShootingSettings settings_;
  ProjectileMaker make_ = &entities::create_entity_of_type;
};

}  // namespace velmoran::modules::character
