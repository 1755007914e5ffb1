#pragma once
// Rank levels into unlocks: a newly reached level unlocks its entry's recipes
// and buildings as news; a login unlocks again every entry up to the
// account's rank (quietly), so an unlock the store missed is repeated.
#include <optional>
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/authentication/unlocks.h"

namespace velmoran::modules::authentication {

class RankUnlockedRecipesSystem {
 public:
  static constexpr std::string_view name = "unlocked";
  static constexpr std::string_view timer_name = "RankUnlockedRecipesSystem";
  using Reads = ecs::Types<UnlockedRecipesConfiguration, ecs::EventChannel<UnlockedRecipesEvent>,
                           ecs::EventChannel<CheckUnlockedRecipesEvent>>;
  using Writes = ecs::Types<ecs::EventChannel<UnlockEvent>, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ecs::EventChannel<UnlockedRecipesEvent>, ecs::EventChannel<CheckUnlockedRecipesEvent>>;

  void setup(ecs::World& world);
  void run(ecs::World& world);

 private:
  std::optional<ecs::ReaderId> reached_;
  std::optional<ecs::ReaderId> checks_;
};

}  // namespace velmoran::modules::authentication
