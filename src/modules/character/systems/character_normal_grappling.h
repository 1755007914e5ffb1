#pragma once
// `character_normal_grappling`: the grappling hook on foot. The character
// winds up (`Pre`), fires a hook in one tick (`Fire`: stamina, the hook's
// launch, wear of the active item), waits while it flies (`Flying`) for the
// hook to hit something, then hangs on the rope (`Attached`) while it holds
// the primary action, the target stays within the break distance and it has
// stamina, paying for the rope in pulses; then it recovers (`Post`) and
// stands. The rope record (GrapplingComponent) names what the rope is tied
// to; `grappling_system` pulls the character along it later in the tick.
//
// Reads the hits and removals `bullet_damage` wrote earlier in the tick. A
// hit or removal counts only when it is of the character's own hook kind:
// an arrow or a knife it launched earlier does not tie or cut its rope.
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
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/progression/components.h"
#include "modules/stamina/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character {

class CharacterNormalGrapplingSystem {
 public:
  static constexpr std::string_view name = "character_normal_grappling";
  static constexpr std::string_view timer_name = "CharacterNormalGrapplingSystem";
  using Reads = ecs::Types<core::gameworld::Time, InputComponent, SpeedComponent, TransformComponent,
                           id::IdComponent, buff::BuffComponent, progression::SkillTreeComponent,
                           environment::PlatformInstigatorComponent, id::EntityTable,
                           ecs::EventChannel<bullet::BulletHitEntityEvent>,
                           ecs::EventChannel<bullet::BulletRemovedEvent>>;
  using Writes = ecs::Types<CharacterComponent, inventory::InventoryComponent, physics::VelocityComponent,
                            stamina::StaminaComponent, GrapplingComponent, network::NetworkComponent,
                            ecs::EventChannel<inventory::BreakItemEvent>, core::gameworld::PerfStatistics>;

  explicit CharacterNormalGrapplingSystem(const Config& config) : stamina_(read_stamina_cost_multipliers(config)) {}
  // Takes the bare hand's record from `database` and makes the hooks with
  // `make` instead of the entity factory.
  CharacterNormalGrapplingSystem(const StaminaCostMultipliers& stamina, const inventory::ItemsDatabase& database,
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
