#pragma once
// `invasion_alert`: turns each health warden's report of this tick into one
// notice (`NotifyGeneric`) for the warden's owner: the warden itself when it
// is a connected player, else its parent when that is one. The notice counts
// the watched entities destroyed (health at 0 or below), the others that were
// hit, and the total health lost (truncated). Its colour: red when one was
// destroyed, yellow when one is left under half its maximum health, else
// green. A report whose warden has no connected owner is dropped.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/warden.h"
#include "modules/hierarchy/components.h"
#include "modules/network/components.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::damage {

inline constexpr std::uint32_t kAlertRed = 0xFF0000FFu;
inline constexpr std::uint32_t kAlertYellow = 0xFFFF00FFu;
inline constexpr std::uint32_t kAlertGreen = 0x00FF00FFu;

// The notice for one report. Lines, in order: "destroyed" with their count
// (only when any were destroyed); always the count of the others that were
// hit, as "attacked" when none was destroyed, else as "also_attacked" (0
// when nothing else was hit); "total_damage" with the whole health lost.
protos::NotifyGeneric invasion_notice(const WardenReport& report);

class InvasionAlertSystem {
 public:
  static constexpr std::string_view name = "invasion_alert";
  static constexpr std::string_view timer_name = "InvasionAlertSystem";
  using Reads = ecs::Types<HealthWardenReport, hierarchy::ChildComponent>;
  using Writes = ecs::Types<network::NetworkComponent, core::gameworld::PerfStatistics>;
  // A report reaches only a connected owner.
  using RunsIfAny = ecs::Types<network::NetworkComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::damage
