#pragma once
// At every death of an entity with death-spawn entries, one entry may be
// drawn; its entities are created where the entity died, after the dispatch.
// An entry tied to a game event spawns only while that event runs.
#include <optional>
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/death/components.h"
#include "modules/deathspawn/components.h"
#include "modules/gameevents/components.h"

namespace velmoran::modules::deathspawn {

class DeathSpawnSystem {
 public:
  static constexpr std::string_view name = "deathspawn";
  static constexpr std::string_view timer_name = "DeathSpawnSystem";
  using Reads = ecs::Types<ecs::EventChannel<death::DeathEvent>, DeathSpawnComponent, gameevents::EventManager>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ecs::EventChannel<death::DeathEvent>>;

  // Registers the reader of the deaths here, with the world to itself: the
  // other readers of the channel may run beside this system.
  void setup(ecs::World& world);
  void run(ecs::World& world);

 private:
  std::optional<ecs::ReaderId> deaths_;
};

}  // namespace velmoran::modules::deathspawn
