#pragma once
// The common ground of the interaction tests: a world with the search and
// input steps and the spatial hash, ids, players able to interact and
// interactables registered in the hash in creation order. Each test file's
// fixture adds the handlers it exercises.
#include <cstdint>

#include "core/ecs/system.h"
#include "modules/interact/systems/interact_input.h"
#include "modules/interact/systems/interact_search.h"
#include "modules/spatial/resources.h"

namespace velmoran::modules::interact::testing {

inline constexpr float kReach = 2.5f;

struct InteractTestWorld {
  ecs::World world;
  std::uint64_t next_id = 1;
  InteractSearchSystem search{kReach};
  InteractInputSystem input{kReach};

  InteractTestWorld() {
    ecs::ensure_access<InteractSearchSystem>(world);
    ecs::ensure_access<InteractInputSystem>(world);
    world.insert_resource(spatial::make_game_spatial_hash());
  }

  // Runs one step after a maintenance, as in a tick: joins see new entities
  // and deleted ones are dead.
  template <class S>
  void step(S& system) {
    world.maintain();
    system.run(world);
  }

  ecs::Entity with_id(ecs::Entity e) {
    const std::uint64_t id = next_id++;
    world.insert(e, id::IdComponent{id});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
    return e;
  }
  std::uint64_t id_of(ecs::Entity e) const { return world.get<id::IdComponent>(e)->id; }

  // A connected player with an id, a position, health and a search record.
  ecs::Entity make_player(Vec2 at, float health = 100.0f, float rotation = 0.0f) {
    const ecs::Entity e = with_id(world.create_entity());
    world.insert(e, TransformComponent(at, rotation));
    health::HealthComponent hp;
    hp.health.value = health;
    world.insert(e, hp);
    world.insert(e, interaction::InteractSearchComponent{});
    world.insert(e, network::NetworkComponent{});
    return e;
  }

  ecs::Entity interactable(Vec2 at, interaction::InteractKind kind,
                           interaction::InteractAccess access = interaction::InteractAccess::Anyone) {
    const ecs::Entity e = with_id(world.create_entity());
    world.insert(e, TransformComponent(at, 0.0f));
    world.insert(e, interaction::InteractComponent{1, access, kind, 0});
    world.fetch_mut<spatial::SpatialHash>().insert(e, at);
    return e;
  }
};

}  // namespace velmoran::modules::interact::testing
