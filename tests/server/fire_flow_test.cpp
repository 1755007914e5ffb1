// Fire end to end in the server's own world (bundled settings and map): a
// fire asked for on a barrel, the way a hit on the flammable barrel asks for
// one, burns the barrel down and spreads to the powder lying in the next
// cell. Barrels, powder and fires are all static bodies, which the physics
// step never pairs.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "connection_flow.h"
#include "map_clearing.h"
#include "core/ecs/join.h"
#include "entities/factory.h"
#include "entities/kinds.h"
#include "modules/fire/components.h"
#include "modules/fire/request_fire_event.h"
#include "modules/health/components.h"
#include "modules/tiled/world_borders.h"

namespace velmoran::server {
namespace fire_flow {
namespace {

using entities::EntityType;

class FireFlow : public ConnectionFlow {
 protected:
  // The bundled section of the kind, placed at `at`.
  static ecs::Entity bundled(ecs::World& w, EntityType type, Vec2 at) {
    const ecs::Entity e =
        entities::create_entity_of_type_with_config(type, w, entities::entity_config_prefix(type), w.fetch<Config>());
    auto* transform = w.write<TransformComponent>().get_mut(e);
    transform->position.set(at);
    transform->position_changed = true;
    return e;
  }

  // A spot of the map with no collider within 6 units, so that nothing but
  // the barrel and the powder can burn or be hit.
  static std::optional<Vec2> quiet_spot(const ecs::World& w) {
    const auto& borders = w.fetch<tiled::WorldBorders>();
    return clearing(w, ClearingQuery{{borders.min_x, borders.min_y}, 6.0f, 13.0f, std::nullopt, true});
  }
};

TEST_F(FireFlow, AFireOnABarrelBurnsItDownAndSpreadsToThePowderBeside) {
  tick_once();  // the fire system starts reading requests
  ecs::Entity barrel;
  ecs::Entity powder;
  Vec2 powder_at;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    const std::optional<Vec2> spot = quiet_spot(w);
    ASSERT_TRUE(spot) << "the bundled map has an empty spot";
    barrel = bundled(w, EntityType::Barrel, *spot);
    // In the cell a fire on the barrel spreads to (1.28 units over), out of
    // the barrel fire's own square.
    powder_at = {spot->x + 1.28f, spot->y};
    powder = bundled(w, EntityType::Powder, powder_at);
    w.fetch_mut<ecs::EventChannel<modules::fire::RequestFireEvent>>().write({barrel});
  }

  float barrel_health_left = 0.0f;
  std::optional<float> barrel_health_when_powder_went;
  bool fire_on_powder = false;
  const bool burned_down = tick_until(
      [&](ecs::World& w) {
        ecs::join(w.entities(), w.read<modules::fire::FireComponent>(), w.read<TransformComponent>())
            .each([&](ecs::Entity, const modules::fire::FireComponent&, const TransformComponent& at) {
              if (distance(at.position.value, powder_at) < 0.1f) fire_on_powder = true;
            });
        if (const auto* health = w.get<modules::health::HealthComponent>(barrel)) {
          barrel_health_left = health->health.value;
        }
        if (!w.is_alive(powder) && !barrel_health_when_powder_went && w.is_alive(barrel)) {
          barrel_health_when_powder_went = barrel_health_left;
        }
        return !w.is_alive(barrel);
      },
      600);

  ASSERT_TRUE(burned_down) << "the barrel burns down within 30 s of game time; it has "
                           << barrel_health_left << " health left";
  EXPECT_TRUE(fire_on_powder) << "the fire spread into the powder's cell";
  ASSERT_TRUE(barrel_health_when_powder_went) << "the powder burned while the barrel still stood";
  EXPECT_LT(*barrel_health_when_powder_went, 50.0f) << "the barrel was burning by then";
  EXPECT_GT(*barrel_health_when_powder_went, 0.0f);
}

}  // namespace
}  // namespace fire_flow
}  // namespace velmoran::server
