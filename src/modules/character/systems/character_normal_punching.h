#pragma once
// `character_normal_punching`: the melee attack of a player on foot, entered
// by the action start with a copy of the weapon's record. A wind-up of the
// weapon's `pre_timeout` (a weapon with `dodge` dashes forward while nothing
// blocks it), one tick of strike (stamina, one DamageEvent per entity in the
// fan, or within reach all round for an attack angle of 359 or more), a
// recovery of `post_timeout`, then `Stay`. The character walks meanwhile as
// its hands, hat and skills allow; the held item wears with each strike that
// finds targets (and once more at the end of a dash) and breaks when it
// runs out.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/buff/components.h"
#include "modules/character/components.h"
#include "modules/character/melee_reach.h"
#include "modules/character/melee_settings.h"
#include "modules/character/bare_hand.h"
#include "modules/character/tool_actions.h"
#include "modules/damage/damage_event.h"
#include "modules/damage/relation.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/progression/components.h"
#include "modules/spatial/resources.h"
#include "modules/stamina/components.h"
#include "modules/teams/components.h"
#include "modules/tiled/tilemap.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character {

// The skill that lets a character walk while punching with full hands and
// lightens its weapon.
inline constexpr progression::Skill kSkillManeuverability = 19;
// A weapon dashes when its `dodge` is above this.
inline constexpr float kDodgeThreshold = 0.01f;

class CharacterNormalPunchingSystem {
 public:
  static constexpr std::string_view name = "character_normal_punching";
  static constexpr std::string_view timer_name = "CharacterNormalPunchingSystem";
  using Reads = ecs::Types<core::gameworld::Time, physics::PhysicsComponent, TransformComponent, InputComponent,
                           SpeedComponent, buff::BuffComponent, progression::SkillTreeComponent,
                           physics::BodyOwnerMap, tiled::TileMap, spatial::SpatialHash, hierarchy::ChildComponent,
                           id::EntityTable, teams::TeamManager>;
  using Writes = ecs::Types<CharacterComponent, inventory::InventoryComponent, physics::VelocityComponent,
                            network::NetworkComponent, stamina::StaminaComponent, damage::DamageEvents,
                            ecs::EventChannel<inventory::BreakItemEvent>, physics::PhysicsWorld,
                            core::gameworld::PerfStatistics>;
  // A skipped run does not count in the relation memo: each run still starts without the last one's lookups.
  using RunsIfAny = ecs::Types<CharacterComponent>;

  explicit CharacterNormalPunchingSystem(const Config& config) : settings_(read_punching_settings(config)) {}
  // Takes the bare hand's record from `database` instead of the process-wide one.
  CharacterNormalPunchingSystem(const PunchingSettings& settings, const inventory::ItemsDatabase& database)
      : settings_(settings), hand_(database) {}

  void run(ecs::World& world);

 private:
  PunchingSettings settings_;
  BareHand hand_;
  damage::RelationMemo relations_memo_;
  // Reused every tick: the fan's or the area's entities.
  std::vector<ecs::Entity> hits_;
};

}  // namespace velmoran::modules::character
