#pragma once
// The trap kinds: the standing trap, hidden from everyone it is not related
// to, and the three traps that systems lay on a victim to hold it where it
// stands (web, ice and slime). The traps module gives the TrapComponent its
// meaning; these prefabs only put the entities together.
//
// A system that lays a trap builds the bundle with the kind's builder and the
// kind's own section ("entities.webtrap"), writes the victim's position into
// `transform` and the victim into `trap.held` and `trap.trapped_id`, then
// spawns it with the kind's `_lazy` spawner, which is safe inside a running
// system. The factory builds and spawns all four kinds like any other.
//
// The circle of sacrifices is a trap too, with the sacrifices record that
// the sacrifices module fills from what its trap holds. Nothing lays it: the
// factory makes it like the standing trap.
#include <string_view>
#include <tuple>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/components.h"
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

// The standing trap. It starts invisible, so replication shows it only to the
// players related to it; on the minimap it shows as a trap, to them only.
struct TrapBundle {
  EntityTypeComponent type{EntityType::Trap};
  TransformComponent transform = new_transform_component();
  modules::id::IdComponent id;
  modules::health::HealthComponent health;
  modules::physics::PhysicsComponent physics;
  modules::traps::TrapComponent trap;
  modules::damage::DamageReceiverComponent damage_receiver;
  modules::tags::TagsComponent tags;
  modules::minimap::MinimapComponent minimap{.icon = entity_type_code(EntityType::Trap),
                                             .hidden_from_strangers = true};
  modules::replication::ReplicationControllerComponent replication;
  // Fresh, as every replicated value a builder sets: flagged to go out with
  // the next update, not marked set.
  modules::visibility::VisibilityComponent visibility{.visibility = {.value = 0.0f, .dirty = true}};

  auto components() {
    return std::tie(type, transform, id, health, physics, trap, damage_receiver, tags, minimap, replication,
                    visibility);
  }
};

// WebTrap, IceTrap and SlimeTrap: only the kind tells them apart. They carry
// no minimap entry, visibility or replication mode of their own.
struct LaidTrapBundle {
  EntityTypeComponent type{EntityType::WebTrap};
  TransformComponent transform = new_transform_component();
  modules::id::IdComponent id;
  modules::health::HealthComponent health;
  modules::physics::PhysicsComponent physics;
  modules::traps::TrapComponent trap;
  modules::damage::DamageReceiverComponent damage_receiver;
  modules::tags::TagsComponent tags;

  auto components() { return std::tie(type, transform, id, health, physics, trap, damage_receiver, tags); }
};

// The circle of sacrifices: a laid trap's components and an empty sacrifices
// record, whose empty target id goes out with the circle's first update.
struct SacrificeCircleBundle {
  EntityTypeComponent type{EntityType::CircleOfSacrifices};
  TransformComponent transform = new_transform_component();
  modules::id::IdComponent id;
  modules::health::HealthComponent health;
  modules::physics::PhysicsComponent physics;
  modules::traps::TrapComponent trap;
  modules::damage::DamageReceiverComponent damage_receiver;
  modules::tags::TagsComponent tags;
  modules::sacrifices::SacrificesComponent sacrifices;

  auto components() {
    return std::tie(type, transform, id, health, physics, trap, damage_receiver, tags, sacrifices);
  }
};

// Each draws a new entity id; the trap starts free.
TrapBundle build_trap(std::string_view prefix, const Config& config);
LaidTrapBundle build_web_trap(std::string_view prefix, const Config& config);
LaidTrapBundle build_ice_trap(std::string_view prefix, const Config& config);
LaidTrapBundle build_slime_trap(std::string_view prefix, const Config& config);
SacrificeCircleBundle build_circle_of_sacrifices(std::string_view prefix, const Config& config);

// Each creates its entity now and needs the world exclusively.
ecs::Entity spawn_trap(ecs::World& world, TrapBundle bundle);
ecs::Entity spawn_web_trap(ecs::World& world, LaidTrapBundle bundle);
ecs::Entity spawn_ice_trap(ecs::World& world, LaidTrapBundle bundle);
ecs::Entity spawn_slime_trap(ecs::World& world, LaidTrapBundle bundle);
ecs::Entity spawn_circle_of_sacrifices(ecs::World& world, SacrificeCircleBundle bundle);

// Each creates its entity now, alive at once, and queues its components for
// the next world maintenance: safe inside a running system. Until then no
// join sees the trap.
ecs::Entity spawn_trap_lazy(ecs::World& world, TrapBundle bundle);
ecs::Entity spawn_web_trap_lazy(ecs::World& world, LaidTrapBundle bundle);
ecs::Entity spawn_ice_trap_lazy(ecs::World& world, LaidTrapBundle bundle);
ecs::Entity spawn_slime_trap_lazy(ecs::World& world, LaidTrapBundle bundle);

}  // namespace velmoran::entities
