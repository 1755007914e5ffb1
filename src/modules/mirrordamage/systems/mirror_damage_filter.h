#pragma once
// `mirror_damage_filter`: every hit on an entity with a MirrorDamageComponent
// (spikes, cactuses, hedgehogs, electric walls) sends `value` of its damage
// back to the attacker, without push. Hits marked never to be mirrored, hits
// between related entities (self-hits included) and hits on an electrical
// entity without power (switched off, not energized or overloaded) send
// nothing back. The hits it makes are not mirrored again.
#include <string_view>
#include <vector>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/components.h"
#include "modules/damage/damage_event.h"
#include "modules/damage/relation.h"
#include "modules/environment/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/teams/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::mirrordamage {

class MirrorDamageFilterSystem {
 public:
  static constexpr std::string_view name = "mirror_damage_filter";
  static constexpr std::string_view timer_name = "MirrorDamageFilterSystem";
  using Reads = ecs::Types<damage::MirrorDamageComponent, environment::ElectricalComponent, hierarchy::ChildComponent,
                           id::EntityTable, teams::TeamManager, transport::TransportComponent,
                           transport::TransportSeatComponent>;
  using Writes = ecs::Types<damage::DamageEvents, core::gameworld::PerfStatistics>;
  // Only hits on mirroring entities answer.
  using RunsIfAny = ecs::Types<damage::MirrorDamageComponent>;

  void run(ecs::World& world);

 private:
  std::vector<damage::DamageEvent> pending_;
  damage::RelationMemo memo_;
};

}  // namespace velmoran::modules::mirrordamage
