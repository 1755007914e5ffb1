#pragma once
// `sacrifices`: the circles of sacrifices. Runs after `traps`, so a hold
// made in a tick is seen in that tick.
//
// Every tick each circle without a target records the entity its trap holds
// (alive, with a kind) as its target: its kind, id and tags. The record lasts
// until the sacrifice completes, whether or not the trap lets go.
//
// On a pass (the period "sacrifices.tick" counted down; a countdown that
// falls below 0 starts the pass and is set back to the full period, the
// overshoot dropped; 0 or negative: every tick):
//   1. drain: each held target that is alive with health loses 15 % of its
//      maximum health straight from its health (no lower bound: the death
//      steps take it);
//   2. completion, circle by circle in entity order: a circle whose target is
//      no longer alive or has lost its transform draws an outcome (players of
//      the spatial-hash cells within "sacrifices.radius" of it; descriptions
//      whose requirements hold, drawn by weight; one of the description's
//      actions, drawn uniformly), is emptied and shows effect 3 to its
//      viewers;
//   3. outcomes, in the order drawn: each target of the action (mode random:
//      one of the players found; all: every player found; this: the circle)
//      is shown effect 2, and the circle's invocation of the action is queued
//      in ActionInvocations holding the first four targets (the targets go
//      in groups of four, and later groups find the first group's invocation
//      pending), unless one of that name is still pending; the action's
//      cooldown group starts now.
// All draws come from the thread's generator (utils/random.h). A weight that
// is negative or not a finite number, or weights that are all 0, draw nothing.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/deserializeable/countdown.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/actions/invocations.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/sacrifices/components.h"
#include "modules/sacrifices/config.h"
#include "modules/spatial/resources.h"
#include "modules/tags/tags.h"
#include "modules/transform/components.h"
#include "modules/traps/components.h"

namespace velmoran::modules::sacrifices {

class SacrificesSystem {
 public:
  static constexpr std::string_view name = "sacrifices";
  static constexpr std::string_view timer_name = "SacrificesSystem";
  // The most targets an outcome's invocation holds.
  static constexpr std::size_t kTargetsPerInvocation = 4;
  using Reads = ecs::Types<traps::TrapComponent, TransformComponent, tags::Tags, entities::EntityTypeComponent,
                           environment::DayTime, spatial::SpatialHash, core::gameworld::Time, id::EntityTable>;
  using Writes = ecs::Types<SacrificesComponent, health::HealthComponent, network::NetworkBroadcastQueue,
                            actions::ActionInvocations, core::gameworld::PerfStatistics>;

  // Reads "sacrifices.config", "sacrifices.radius" and "sacrifices.tick";
  // an unreadable config is logged once, as a warning with the reader's error.
  explicit SacrificesSystem(const Config& config);
  explicit SacrificesSystem(SacrificesSettings settings);

  void run(ecs::World& world);

  // Game time (Time::total) at which each cooldown group last started.
  const CooldownStarts& cooldowns() const { return cooldowns_; }
  const std::vector<SacrificesDescription>& descriptions() const { return descriptions_; }
  float radius() const { return radius_; }
  const CountdownPair& pass_timer() const { return pass_; }

 private:
  struct Outcome {
    const SacrificesAction* action = nullptr;
    ecs::Entity circle;
    std::vector<ecs::Entity> players;
  };

  std::vector<SacrificesDescription> descriptions_;
  CooldownStarts cooldowns_;
  CountdownPair pass_;
  float radius_ = 0.0f;

  // Working memory, reused from pass to pass.
  std::vector<ecs::Entity> completed_;
  std::vector<ecs::Entity> found_;
  std::vector<const SacrificesDescription*> kept_;
  std::vector<Outcome> outcomes_;
};

}  // namespace velmoran::modules::sacrifices
