#pragma once
// `targetsearch`: keeps every AI entity's TargetSearchComponent up to date,
// once per tick, in three timed phases.
//
// 1. "TargetSearchSystem_ProcessDamageEvents": for each hit on the damage
//    list (as it stands when the system runs), unless the entity hurt itself,
//    cannot be hurt or is related to the attacker: the attacker becomes a
//    hostile of the victim and of the victim's children, and the victim a
//    hostile of the attacker's children. A new hostile goes first and zeroes
//    the search timer, so the entity searches in this tick.
// 2. "TargetSearchSystem_ProcessNormalSearch": the target is dropped when it
//    lost its transform or became related (unless it carries
//    "allowfriendlyfire"); hostiles are thinned by the target candidate test
//    within vision_radius_high; when the search timer runs out (reset to
//    target_search.timeout plus a random second) the nearest visible entity of
//    an attacked kind or tag within vision_radius_low, or hostile within
//    vision_radius_high, becomes the target (a seated player: its vehicle).
// 3. "TargetSearchSystem_ProcessScarySearch": the first hostile is the threat;
//    otherwise, for an entity with feared kinds, the feared entities strictly
//    within vision_radius_low (queried when the scary timer runs out) and the
//    ones that touched it in the last physics step are ranked by the tag
//    priorities, then by distance; a threat beyond vision_radius_high is
//    dropped.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/ai/components.h"
#include "modules/character/components.h"
#include "modules/culling/components.h"
#include "modules/damage/components.h"
#include "modules/damage/damage_event.h"
#include "modules/damage/relation.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/spatial/resources.h"
#include "modules/tags/tags.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"
#include "modules/visibility/components.h"

namespace velmoran::modules::ai {

class TargetSearchSystem {
 public:
  static constexpr std::string_view name = "targetsearch";
  static constexpr std::string_view timer_name = "TargetSearchSystem";
  using Reads = ecs::Types<core::gameworld::Time, damage::DamageEvents, damage::DamageReceiverComponent,
                           TransformComponent, hierarchy::ParentComponent, hierarchy::ChildComponent,
                           entities::EntityTypeComponent, character::CharacterComponent,
                           visibility::VisibilityComponent, culling::CullingMarker, tags::Tags, spatial::SpatialHash,
                           physics::PhysicsWorld, physics::BodyOwnerMap, id::EntityTable, teams::TeamManager,
                           transport::TransportComponent, transport::TransportSeatComponent>;
  using Writes = ecs::Types<TargetSearchComponent, core::gameworld::PerfStatistics>;

  TargetSearchSystem() = default;
  // "target_search.timeout": seconds between searches before the random
  // part; 0 when missing or not a number.
  explicit TargetSearchSystem(const Config& config);

  void run(ecs::World& world);

  double timeout() const { return timeout_; }

 private:
  double timeout_ = 0.0;
  // Overwritten by every area query; emptied, never shrunk.
  std::vector<ecs::Entity> candidate_scratch_;
  // {distance, entity} of the search at hand.
  std::vector<std::pair<float, ecs::Entity>> candidates_;
  // The last physics step's started contacts, each entity with the other
  // one, by entity index then event order.
  struct Touch {
    std::uint32_t index = 0;
    std::uint32_t order = 0;
    ecs::Entity self;
    ecs::Entity other;
  };
  std::vector<Touch> touches_;
  damage::RelationMemo relation_memo_;
};

}  // namespace velmoran::modules::ai
