#pragma once
// `character_transport_grappling`: the grappling hook fired from a vehicle
// seat. The same phases as on foot (wind-up, shot, flight, rope, recovery)
// without walking, with these differences: the hook deals no damage, never
// hits the rider's own vehicle and, from a ShootForward seat, flies faster
// and farther by half the vehicle's speed; the hook item does not wear; the
// rope is tied at the target's origin with the hook's acceleration limit;
// the stamina buff lightens the rope's pulses. `grappling_system` pulls the
// vehicle along the rope later in the tick. While the seat is gone or has
// lost its vehicle the rider is not advanced. Sends no message.
#include <optional>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/event_reader.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/buff/components.h"
#include "modules/bullet/components.h"
#include "modules/character/bare_hand.h"
#include "modules/character/components.h"
#include "modules/character/deferred_throws.h"
#include "modules/character/rules.h"
#include "modules/environment/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/progression/components.h"
#include "modules/stamina/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::character {

class CharacterTransportGrapplingSystem {
 public:
  static constexpr std::string_view name = "character_transport_grappling";
  static constexpr std::string_view timer_name = "CharacterTransportGrapplingSystem";
  using Reads = ecs::Types<core::gameworld::Time, InputComponent, TransformComponent, id::IdComponent,
                           buff::BuffComponent, progression::SkillTreeComponent, transport::TransportDriverComponent,
                           transport::TransportSeatComponent, transport::TransportComponent,
                           hierarchy::ChildComponent, environment::PlatformInstigatorComponent, id::EntityTable,
                           ecs::EventChannel<bullet::BulletHitEntityEvent>,
                           ecs::EventChannel<bullet::BulletRemovedEvent>>;
  using Writes = ecs::Types<CharacterComponent, inventory::InventoryComponent, stamina::StaminaComponent,
                            GrapplingComponent, core::gameworld::PerfStatistics>;

  explicit CharacterTransportGrapplingSystem(const Config& config)
      : stamina_(read_stamina_cost_multipliers(config)) {}
  // Takes the bare hand's record from `database` and makes the hooks with
  // `make` instead of the entity factory.
  CharacterTransportGrapplingSystem(const StaminaCostMultipliers& stamina, const inventory::ItemsDatabase& database,
                                    ProjectileMaker make)
      : stamina_(stamina), hand_(database), make_(make) {}

  // Opens the readers of the hit and removal channels.
  void setup(ecs::World& world);
  void run(ecs::World& world);
  void dispose(ecs::World& world);

 private:
  StaminaCostMultipliers stamina_;
  BareHand hand_;
  ProjectileMaker make_ = &entities::create_entity_of_type;
  ecs::EventReader<bullet::BulletHitEntityEvent> hits_;
  ecs::EventReader<bullet::BulletRemovedEvent> removals_;
};

}  // namespace velmoran::modules::character
