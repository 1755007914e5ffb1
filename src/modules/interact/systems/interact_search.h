#pragma once
// `interact_search`: for each player with an interaction search record, the
// nearest entity that passes the offer test becomes its current target, with
// the label its kind shows; ties keep the spatial query's order. A player
// that is dead or has no id gets no target; a seated player is offered only
// its own seat. Fields are set (and flagged) only when they change.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/interact/offer.h"
#include "modules/spatial/resources.h"

namespace velmoran::modules::interact {

// `interact.search_radius_max`; 0 (nothing offered) with a warning when
// missing, not a number or not finite. A negative radius offers nothing.
float read_search_radius(const Config& config);
// The same value without the warning, for the steps that share the search's
// radius: the search warns once for them all.
float read_search_radius_quietly(const Config& config);

class InteractSearchSystem {
 public:
  static constexpr std::string_view name = "interact_search";
  static constexpr std::string_view timer_name = "InteractSearchSystem";
  using Reads = ecs::TypesCat<OfferReads, ecs::Types<spatial::SpatialHash>>;
  using Writes = ecs::Types<interaction::InteractSearchComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<interaction::InteractSearchComponent>;

  explicit InteractSearchSystem(const Config& config) : radius_(read_search_radius(config)) {}
  explicit InteractSearchSystem(float radius) : radius_(radius) {}

  void run(ecs::World& world);

 private:
  // A player whose search reads the hash, with the chunks its reach touches.
  struct Walker {
    ecs::Entity player;
    interaction::InteractSearchComponent* search = nullptr;
    Vec2 centre;
    spatial::SpatialHash::ChunkBlock block;
  };

  float radius_ = 0.0f;
  // Scratch of run(), kept from run to run so that a warm run allocates
  // nothing.
  std::vector<Walker> walkers_;
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> chunk_starts_;
};

}  // namespace velmoran::modules::interact
