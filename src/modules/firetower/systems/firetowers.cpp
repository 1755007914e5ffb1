/*
 * Runs each tower as a two-state machine whose state is its target list: empty means idle, filled
 * means spraying. `run` fetches the shared resources once per tick, and both states refill the
 * list through the same `search` helper. Messages leave through `tell_viewers`; without a queue or
 * an entity table they are dropped, while fires are still put out.
 */
#include "modules/firetower/systems/firetowers.h"

#include <cmath>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::firetower {
namespace {

// The beam: cos of about 11.5 degrees.
constexpr float kBeamCosine = 0.98f;

// `about` serves twice: its table id goes into the message, and its viewers are the receivers.
template <class Message>
void tell_viewers(network::NetworkBroadcastQueue* broadcasts, const id::EntityTable* table, ecs::Entity about) {
  if (broadcasts == nullptr || table == nullptr) return;
  const auto id = table->id_of(about);
  if (!id) return;
  Message message;
  message.id = *id;
  broadcasts->push(network::BroadcastToViewers{about}, protos::make_message(std::move(message)));
}

}  // namespace

void FireTowerSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double delta = world.fetch<core::gameworld::Time>().delta;
    const auto* table = world.try_fetch<id::EntityTable>();
    auto* broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>();
    const auto* hash = world.try_fetch<spatial::SpatialHash>();
    const auto& transforms = world.read<TransformComponent>();
    const auto& fires = world.read<fire::FireComponent>();
    const auto& ids = world.read<id::IdComponent>();

    const auto search = [&](Vec2 at, environment::FireTowerComponent& tower) {
      tower.targets.clear();
      // The list was cleared first, so a missing hash leaves the tower idle. The hash gives only
      // candidates, which the filter below tests again.
      if (hash != nullptr) hash->query_into(at, tower.distance, tower.targets);
      std::erase_if(tower.targets, [&](ecs::Entity e) {
        const TransformComponent* t = transforms.get(e);
        return t == nullptr || !(distance(t->position.value, at) < tower.distance) || !fires.contains(e);
      });
    };

    ecs::join(world.entities(), world.write<environment::FireTowerComponent>(), transforms, ids)
        .each([&](ecs::Entity e, environment::FireTowerComponent& tower, const TransformComponent& transform,
                  const id::IdComponent&) {
          const Vec2 at = transform.position.value;
          if (tower.targets.empty()) {
            if (tower.has_sprayed) tell_viewers<protos::RPCPlayerStopSpraying>(broadcasts, table, e);
            // The timer counts in idle ticks only; spraying leaves it where it stood.
            tower.timer -= delta;
            if (tower.timer < 0.0) {
              tower.timer = tower.timeout;
              search(at, tower);
            }
            return;
          }

          tower.has_sprayed = true;
          tell_viewers<protos::RPCPlayerStartSpraying>(broadcasts, table, e);
          // The list still holds the fires deleted in the last tick, so it is rebuilt before use.
          // If it comes back empty, the start message has already gone out and the stop message
          // follows in the next tick.
          search(at, tower);
          if (tower.targets.empty()) return;
          tower.current_angle.set(tower.current_angle.value + tower.rotation_speed * static_cast<float>(delta));
          const Vec2 nozzle{std::cos(tower.current_angle.value), std::sin(tower.current_angle.value)};
          for (const ecs::Entity fire : tower.targets) {
            const TransformComponent* t = transforms.get(fire);
            if (t == nullptr) continue;
            const Vec2 v = t->position.value - at;
            const float length = v.length();
            // At 0.01 or less the divisor is 1, so the quotient stays near 0.01 and fails the beam
            // test instead of dividing by zero.
            const float n = length > 0.01f ? length : 1.0f;
            // With the nozzle at (1, 0), a fire at offset (10, 1) gives 10 / 10.05 = 0.995 and is
            // hit; one at (10, 3) gives 0.958 and is missed.
            if (!((nozzle.x * v.x + nozzle.y * v.y) / n > kBeamCosine)) continue;
            if (ids.contains(fire)) tell_viewers<protos::RPCObjectDeath>(broadcasts, table, fire);
            world.delete_entity(fire);
          }
        });
  });
}

}  // namespace velmoran::modules::firetower
