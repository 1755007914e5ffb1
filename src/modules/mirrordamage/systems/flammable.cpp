#include "modules/mirrordamage/systems/flammable.h"

#include "core/ecs/try_read.h"
#include "modules/damage/filter_chain.h"

namespace velmoran::modules::mirrordamage {

void FlammableSystem::run(ecs::World& world) {
  const auto* flammables = ecs::try_read<FlammableComponent>(world);
  auto& requests = world.fetch_mut<ecs::EventChannel<fire::RequestFireEvent>>();
  damage::run_damage_filter<damage::filter_rules("flammable")>(
      world, timer_name, pending_, [&](const damage::DamageEvent& hit) {
        if (flammables != nullptr && flammables->contains(hit.to)) requests.write(fire::RequestFireEvent{hit.to});
      });
}

}  // namespace velmoran::modules::mirrordamage
