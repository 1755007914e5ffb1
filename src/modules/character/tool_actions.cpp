#include "modules/character/tool_actions.h"

#include <algorithm>
#include <cmath>

#include "modules/physics/hit_geometry.h"
#include "utils/random.h"

namespace velmoran::modules::character {

void enter_recovery(NormalState& state, double seconds) {
  state.phase = phase::kPost;
  state.timer = seconds;
}

float tool_actor_radius(const physics::PhysicsComponent* physics) {
  return physics != nullptr ? physics::physics_shape_radius(*physics) : 1.0f;
}

void cast_tool_fan(const physics::PhysicsWorld* world, const physics::BodyOwnerMap* owners,
                   const TransformComponent& actor_transform, float reach, float angle, ecs::Entity actor,
                   std::vector<ecs::Entity>& out) {
  out.clear();
  if (world == nullptr || owners == nullptr) return;
  const float r = actor_transform.rotation.value;
  physics::cast_hit_fan(*world, *owners,
                        {.origin = actor_transform.position.value,
                         .direction = {std::cos(r), std::sin(r)},
                         .distance = reach,
                         .angle = angle,
                         .step = angle / 5.0f},
                        out);
  out.erase(std::remove(out.begin(), out.end(), actor), out.end());
}

Vec2 tool_walk_velocity(const InputComponent& input, const SpeedComponent& speed,
                        const inventory::InventoryComponent& inventory, const stamina::StaminaComponent* stamina,
                        bool walks) {
  if (!walks) return {};
  return walk_velocity(input, SpeedComponent{.speed = speed.speed, .multiplier = 1.0f}, &inventory, stamina);
}

void wear_tool(ecs::Entity owner, inventory::InventoryComponent& inventory, CrownHatWear crown_hat,
               network::NetworkComponent& client, ecs::EventChannel<inventory::BreakItemEvent>& broken) {
  const auto worn_out = wear_held_item(owner, inventory, inventory::kNoItem, WearSearch::ActiveSlot,
                                       random::thread_generator(), crown_hat);
  if (worn_out) report_broken_item(*worn_out, &client, broken);
}

}  // namespace velmoran::modules::character
