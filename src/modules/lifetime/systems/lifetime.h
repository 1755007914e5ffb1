#pragma once
// `lifetime`: dropped items and puddles exist for a limited time. Each run,
// for every live entity with a LifetimeComponent:
//   1. one whose remaining time is already 0 or less is deleted (gone at the
//      next world maintenance);
//   2. the remaining time falls by the tick's seconds;
//   3. once it is 0 or less, the players that see the entity are told it is
//      gone (RPCObjectDeath with its id; none without an id).
// An entity is announced once: the run that deletes an entity announced by
// the run before stays quiet. An entity made with no time left, or whose
// time another system cut to 0 or less, is deleted and announced in one run.
#include <cstddef>
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/environment/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"

namespace velmoran::modules::lifetime {

class LifetimeSystem {
 public:
  static constexpr std::string_view name = "lifetime";
  static constexpr std::string_view timer_name = "LifetimeSystem";
  using Reads = ecs::Types<core::gameworld::Time, id::EntityTable>;
  using Writes =
      ecs::Types<environment::LifetimeComponent, network::NetworkBroadcastQueue, core::gameworld::PerfStatistics>;

  void run(ecs::World& world);

 private:
  // What end() needs of a run.
  struct Ending {
    ecs::World& world;
    const id::EntityTable* table;
    network::NetworkBroadcastQueue* broadcasts;
    // Cursor into `announced_`.
    std::size_t last = 0;
  };
  // The entity's time is up (`left` 0 or less) or was already (`expired`).
  [[gnu::noinline]] void end(Ending& ending, ecs::Entity e, bool expired, double left);

  // The entities announced by the last run and by this one, in entity order.
  std::vector<ecs::Entity> announced_;
  std::vector<ecs::Entity> announcing_;
};

}  // namespace velmoran::modules::lifetime
