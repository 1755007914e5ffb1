#pragma once
// `anchor_system`: deletes every entity whose Anchor is the last holder of its
// token (the container that used it is gone). `anchor_alive_system`: deletes
// every entity whose AliveAnchor target lives with its health at or below 0.
// Neither records a run time.
#include <string_view>

#include "core/ecs/system.h"
#include "modules/environment/anchor.h"
#include "modules/health/components.h"

namespace velmoran::modules::environment {

class AnchorSystem {
 public:
  static constexpr std::string_view name = "anchor_system";
  static constexpr std::string_view timer_name = "";
  using Reads = ecs::Types<Anchor>;
  using Writes = ecs::Types<>;
  using RunsIfAny = ecs::Types<Anchor>;

  void run(ecs::World& world);
};

class AnchorAliveSystem {
 public:
  static constexpr std::string_view name = "anchor_alive_system";
  static constexpr std::string_view timer_name = "";
  using Reads = ecs::Types<AliveAnchor, health::HealthComponent>;
  using Writes = ecs::Types<>;
  using RunsIfAny = ecs::Types<AliveAnchor>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::environment
