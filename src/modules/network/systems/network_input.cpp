#include "modules/network/systems/network_input.h"

#include <cmath>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::network {
namespace {

// Below this length a direction counts as none.
constexpr float kMinDirectionLength = 0.01f;
// A move that differs from the stored one by more than this on an axis is a
// deliberate change and counts as activity.
constexpr float kActivityThreshold = 0.01f;
// A player with an unclean client walks a little slower.
constexpr float kCheaterMoveScale = 0.9f;
// Steady movement: changes below this on both axes keep it steady ...
constexpr float kSteadyTolerance = 0.1f;
// ... while the movement is not near zero.
constexpr float kMovingX = 0.1f;
constexpr float kMovingY = 0.05f;

bool finite(const protos::Vector2Msg& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The unit vector along (x, y), or (0, 0) for a vector too short to have a direction.
Vec2 direction(float x, float y) {
  const float length = std::sqrt(x * x + y * y);
  if (length > kMinDirectionLength) return {x / length, y / length};
  return {};
}

void apply_input(const protos::InputMsg& message, bool cheater, bool drunk, double now,
                 character::InputComponent& input, activity::ActivityComponent& activity) {
  if (message.move && finite(*message.move)) {
    float x = message.move->x;
    float y = message.move->y;
    if (std::abs(x - input.move.x) > kActivityThreshold || std::abs(y - input.move.y) > kActivityThreshold) {
      activity.last_activity_time = now;
    }
    if (drunk) {
      x = -x;
      y = -y;
    }
    input.move = direction(x, y);
    if (cheater) input.move = input.move * kCheaterMoveScale;
  }
  if (message.look && finite(*message.look)) {
    input.look = direction(message.look->x, message.look->y);
  }
  if (message.primary_action_changed) {
    input.primary_action = message.primary_action;
    if (message.primary_action) activity.last_activity_time = now;
  }
}

void update_steady_movement(character::InputComponent& input, double delta) {
  const bool steady = std::abs(input.move.x - input.previous_move.x) < kSteadyTolerance &&
                      std::abs(input.move.y - input.previous_move.y) < kSteadyTolerance;
  const bool moving = std::abs(input.move.x) > kMovingX || std::abs(input.move.y) > kMovingY;
  input.steady_move_time = steady && moving ? input.steady_move_time + delta : 0.0;
  input.previous_move = input.move;
}

}  // namespace

void NetworkInputSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& time = world.fetch<core::gameworld::Time>();
    const auto& networks = world.read<NetworkComponent>();
    const auto& buffs = world.read<buff::BuffComponent>();
    auto& inputs = world.write<character::InputComponent>();
    auto& activities = world.write<activity::ActivityComponent>();
    ecs::join(networks, inputs, activities, buffs)
        .each([&](const NetworkComponent& network, character::InputComponent& input,
                  activity::ActivityComponent& activity, const buff::BuffComponent& buff) {
          const bool drunk = buff::has_buff(buff, buff::BuffKind::Drunk);
          for (const AnyMessage& received : network.received) {
            if (const auto* message = received.as<protos::InputMsg>()) {
              apply_input(*message, network.cheater, drunk, time.total, input, activity);
            }
          }
          update_steady_movement(input, time.delta);
        });
  });
}

}  // namespace velmoran::modules::network
