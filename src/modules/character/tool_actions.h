#pragma once
// What the timed tool actions on foot (repairing, breaking, opening crates)
// share: the bare hand's record, the wind-up and recovery around the one tick
// in which the tool takes effect, the fan in front of the actor, walking
// with a one-handed tool, and wearing the tool out.
#include <string_view>
#include <vector>

#include "core/ecs/try_read.h"
#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/world.h"
#include "modules/character/components.h"
#include "modules/character/rules.h"
#include "modules/inventory/components.h"
#include "modules/inventory/item_info.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/stamina/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character {

// The recovery after the effect: `Post` with `seconds` on the timer.
void enter_recovery(NormalState& state, double seconds);

// The reach a tool adds for an actor's body: the radius of a ball, 0 for
// any other shape, 1 for an actor without a body record.
float tool_actor_radius(const physics::PhysicsComponent* physics);

// The fan of a tool: from the actor's position along its facing, rays of
// `reach` over `angle` degrees a fifth of the angle apart; the actor itself is
// removed from `out`. Nothing is met without a physics world.
void cast_tool_fan(const physics::PhysicsWorld* world, const physics::BodyOwnerMap* owners,
                   const TransformComponent& actor_transform, float reach, float angle, ecs::Entity actor,
                   std::vector<ecs::Entity>& out);

// Walking while breaking or opening: with `walks` (a one-handed tool of the
// running action) move x the base speed (its multiplier left out, no tile
// factor) / shield weight x the low-stamina slowdown; otherwise (0, 0).
Vec2 tool_walk_velocity(const InputComponent& input, const SpeedComponent& speed,
                        const inventory::InventoryComponent& inventory, const stamina::StaminaComponent* stamina,
                        bool walks);

// One wear step of the active slot's tool; a tool that wore out is reported
// to its owner and written to `broken`.
void wear_tool(ecs::Entity owner, inventory::InventoryComponent& inventory, CrownHatWear crown_hat,
               network::NetworkComponent& client, ecs::EventChannel<inventory::BreakItemEvent>& broken);

}  // namespace velmoran::modules::character
