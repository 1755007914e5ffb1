#pragma once
// The one place where the damage list turns into health. Walks the list in
// order; for each hit it decides whether the hit counts, tells the clients
// that see the target, takes health and starts what follows from the hit:
// health-loss records, fire, the target's statistics, the hit's chance
// action, knock-back, the target's last-hit record and experience. It removes
// no hits and decides no deaths (the death step picks up health at 0).
#include <optional>
#include <string_view>

#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/actions/invocations.h"
#include "modules/damage/components.h"
#include "modules/damage/damage_event.h"
#include "modules/damage/relation.h"
#include "modules/damage/systems/entity_marks.h"
#include "modules/death/components.h"
#include "modules/experience/components.h"
#include "modules/fire/request_fire_event.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/progression/components.h"
#include "modules/regeneration/components.h"
#include "modules/tags/tags.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::damage {

// Weapon hits a player's statistics remember, in seconds.
inline constexpr double kRecentHitSeconds = 20.0;

class DamageReceiveSystem {
 public:
  static constexpr std::string_view name = "damage_receive";
  static constexpr std::string_view timer_name = "DamageReceiveSystem";
  using Reads = ecs::Types<DamageEvents, hierarchy::ChildComponent, id::EntityTable, teams::TeamManager,
                           transport::TransportComponent, transport::TransportSeatComponent, tags::Tags,
                           id::IdComponent, TransformComponent, physics::PhysicsComponent,
                           GodMarkerComponent, OneShotMarkerComponent, death::DeadComponent,
                           experience::ExperienceComponent, experience::AdditionalExpirienceComponent,
                           core::gameworld::Time>;
  using Writes = ecs::Types<health::HealthComponent, DamageReceiverComponent, physics::VelocityComponent,
                            progression::StatisticsCollectorComponent, HealthLossEvents,
                            ecs::EventChannel<regeneration::HealthRestoredEvent>,
                            ecs::EventChannel<fire::RequestFireEvent>, ecs::EventChannel<experience::ExperienceEvent>,
                            network::NetworkBroadcastQueue, actions::ActionInvocations,
                            core::gameworld::PerfStatistics>;

  void run(ecs::World& world);

 private:
  std::optional<ecs::ReaderId> restored_reader_;
  // Attackers that earned damage experience in the current run; emptied at
  // the start of every run, its memory kept.
  EntityMarks earned_experience_;
  RelationMemo memo_;
};

// Remembers a weapon hit in a player's statistics for kRecentHitSeconds,
// first forgetting the hits that expired. Hits without any item kind are not
// kept.
void record_recent_hit(progression::StatisticsCollectorComponent& collector, double now,
                       inventory::ItemType item, inventory::ItemType second_item, float damage);

}  // namespace velmoran::modules::damage
