#pragma once
// The trap kinds: the standing trap, hidden from everyone it is not related
// to, and the three traps that systems lay on a victim to hold it where it
// stands (web, ice and slime). The traps module gives the TrapComponent its
// meaning; these rows only put the entities together.
//
// The circle of sacrifices is a trap too, with the sacrifices record that
// the sacrifices module fills from what its trap holds. Nothing lays it: the
// factory makes it like the standing trap.
#include <cstdint>
#include <optional>
#include <span>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
// Whoever builds from the rows below sees the steps of their components.
#include "entities/prefab/trap_steps.h"
#include "modules/damage/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/minimap/components.h"
#include "modules/physics/components.h"
#include "modules/replication/components.h"
#include "modules/sacrifices/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"
#include "modules/traps/components.h"
#include "modules/visibility/components.h"

namespace velmoran::entities {

// WebTrap, IceTrap and SlimeTrap: only the kind tells them apart. They carry
// no minimap entry, visibility or replication mode of their own.
using LaidTrapSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::physics::PhysicsComponent, modules::traps::TrapComponent,
                modules::damage::DamageReceiverComponent, modules::tags::TagsComponent>;
using LaidTrapBundle = LaidTrapSet::Bundle;

// The standing trap: a laid trap's components, then its minimap entry, its
// replication mode and its visibility.
using TrapSet =
    prefab::SetOf<LaidTrapSet, prefab::Set<modules::minimap::MinimapComponent,
                                           modules::replication::ReplicationControllerComponent,
                                           modules::visibility::VisibilityComponent>>;
using TrapBundle = TrapSet::Bundle;

using SacrificeCircleSet = prefab::SetOf<LaidTrapSet, prefab::Set<modules::sacrifices::SacrificesComponent>>;
using SacrificeCircleBundle = SacrificeCircleSet::Bundle;

namespace traps {
// Invisible from the start (fresh), so replication shows it only to the
// players related to it.
void start_hidden(TrapBundle& bundle);

// The standing trap shows as a trap on the minimap, to those players only.
inline constexpr prefab::Kind<TrapSet> kTrap{
    .code = EntityType::Trap,
    .minimap = {.icon = entity_type_code(EntityType::Trap), .hidden_from_strangers = true},
    .preset = &start_hidden};
inline constexpr prefab::Kind<LaidTrapSet> kWebTrap{.code = EntityType::WebTrap};
inline constexpr prefab::Kind<LaidTrapSet> kIceTrap{.code = EntityType::IceTrap};
inline constexpr prefab::Kind<LaidTrapSet> kSlimeTrap{.code = EntityType::SlimeTrap};
inline constexpr prefab::Kind<SacrificeCircleSet> kCircleOfSacrifices{.code = EntityType::CircleOfSacrifices};
}  // namespace traps

// How a laid trap takes its victim's position.
enum class TrapPlacement : std::uint8_t {
  // The victim's position field as it is, flags and all (the trapping shields).
  copied,
  // The victim's position as a fresh value (the trap actions).
  fresh,
};

// Lays a trap of `kind` (Trap, WebTrap, IceTrap or SlimeTrap) on `victim`:
// built from "entities.<name>", standing at the victim's position, already
// holding it as a catch would (its resurrection count, `trapped_id` the
// victim's IdComponent value, fresh), spawned deferred and recorded in
// `TrappedEntities` as the trap that holds the victim. The trap entity is
// alive at once; its components arrive at the next world maintenance. Safe
// inside a running system, which must read Config, TransformComponent,
// IdComponent and ResurrectionComponent and write TrappedEntities (a world
// resource the traps module sets up).
//
// Gives nothing, and lays nothing, for another kind, for a victim that is
// gone or has no transform or no id, or when the kind's settings are refused.
std::optional<ecs::Entity> lay_trap(ecs::World& world, EntityType kind, ecs::Entity victim,
                                    TrapPlacement placement = TrapPlacement::fresh);

}  // namespace velmoran::entities
