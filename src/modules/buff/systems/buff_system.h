#pragma once
// Counts every entity's buffs down in steps of "buff.timeout" seconds and
// removes the expired ones.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/deserializeable/countdown.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/buff/components.h"

namespace velmoran::modules::buff {

class BuffSystem {
 public:
  static constexpr std::string_view name = "buff_system";
  static constexpr std::string_view timer_name = "BuffSystem";
  using Reads = ecs::Types<core::gameworld::Time>;
  using Writes = ecs::Types<BuffComponent, core::gameworld::PerfStatistics>;

  // Reads the step period "buff.timeout" (seconds).
  explicit BuffSystem(const Config& config);

  void run(ecs::World& world);

  // Whether buffs run down in whole periods; false: by every tick's delta.
  bool steps_by_period() const { return by_period_; }

 private:
  CountdownPair countdown_;
  bool by_period_ = false;
};

}  // namespace velmoran::modules::buff
