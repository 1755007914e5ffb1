#pragma once
// Turns potion uses into the drinker's InvisiblePotionComponent, runs its
// timer (attacking or building ends it early), charges its health cost once
// a second and removes the component the run after the effect ended.
#include <optional>
#include <string_view>

#include "core/deserializeable/countdown.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/building/components.h"
#include "modules/character/components.h"
#include "modules/damage/components.h"
#include "modules/health/components.h"
#include "modules/invisiblepotion/components.h"

namespace velmoran::modules::invisiblepotion {

class InvisiblePotionSystem {
 public:
  static constexpr std::string_view name = "invisiblepotionsystem";
  static constexpr std::string_view timer_name = "InvisiblePotionSystem";
  using Reads = ecs::Types<ecs::EventChannel<InvisiblePotionUseEvent>, character::InputComponent,
                           building::BuilderComponent, core::gameworld::Time>;
  using Writes = ecs::Types<InvisiblePotionComponent, health::HealthComponent, damage::DamageReceiverComponent,
                            core::gameworld::PerfStatistics>;

  void run(ecs::World& world);

 private:
  void start_or_renew(ecs::World& world);
  void run_timers(ecs::World& world, double delta);
  void charge_health(ecs::World& world, double now);

  std::optional<ecs::ReaderId> uses_;
  // The health cost is charged once a second.
  CountdownPair cost_countdown_{1.0, 1.0};
};

}  // namespace velmoran::modules::invisiblepotion
