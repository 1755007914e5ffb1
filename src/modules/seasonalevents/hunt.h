#pragma once
// The hunt that the easter and the treasure hunt systems both run while
// their game event is active: now and then one live entity of the target
// kinds is chosen to carry a prize. Its death then always leaves one entity of
// the prize kind (a death-spawn entry that cannot fail, tied to no event, in
// place of whatever death spawn it had), and an area marker stands at a
// random point of a square around it until its health drops to zero. A hunt
// has at most one carrier at a time; the next one is chosen `timeout`
// seconds of active, carrier-free time after the last one died or vanished.
//
// A carrier that reaches zero health but stays in the world (or is revived)
// loses the prize on the next run, so it cannot drop a second one. Nothing is
// undone when the event ends: the carrier keeps its prize and marker. In the
// modes "pvp" and "battleroyale" a hunt does nothing at all.
#include <bitset>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "entities/kinds.h"
#include "modules/deathspawn/components.h"
#include "modules/gameevents/components.h"
#include "modules/gamemode/components.h"
#include "modules/health/components.h"
#include "modules/seasonalevents/settings.h"
#include "modules/spawner/spawn_at.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/components.h"

namespace velmoran::modules::seasonalevents {

// Entity kinds as a set over their codes.
using KindSet = std::bitset<entities::kMaxEntityTypeCode + 1>;
KindSet kind_set(std::span<const entities::EntityType> kinds);

// One entity that may be chosen as a carrier.
struct HuntCandidate {
  ecs::Entity entity;
  entities::EntityType kind{};
  std::optional<float> health;  // none for an entity without health
  Vec2 position;
};

// Into `out` (emptied first), in entity order: every entity with an entity
// kind in `kinds` and a transform that has no health or health above 0.
void collect_alive_entities_of_types(const ecs::World& world, const KindSet& kinds, std::vector<HuntCandidate>& out);

// "[x, y]": each coordinate in the shortest form that reads back as the same
// float, whole numbers with ".0" ("[12.0, 0.5]"); magnitudes below 1e-4 (0
// aside) and from 1e16 up in exponent form ("1e-5", "2.5e16").
std::string hunt_point_text(Vec2 point);

// The death-spawn rule a carrier gets: one entry that is certain (the draw
// runs from 0 to 100) and makes one `prize`, whatever event runs.
deathspawn::DeathSpawnComponent prize_rule(entities::EntityType prize);

// What tells the two hunts apart besides their settings.
struct HuntKind {
  std::string_view timer_name;
  std::string_view event_name;    // the game event kind's display name
  std::string_view announcement;  // the standard-output line's lead, before the point
};

// The data both hunt systems declare.
using HuntReads = ecs::Types<gamemode::GameModeResource, gameevents::EventManager, core::gameworld::Time,
                             tiled::WorldBorders, entities::EntityTypeComponent, TransformComponent,
                             health::HealthComponent>;
using HuntWrites = ecs::Types<core::gameworld::PerfStatistics, deathspawn::DeathSpawnComponent>;

class Hunt {
 public:
  Hunt(HuntKind kind, HuntSettings settings, spawner::EntityMaker make);

  void run(ecs::World& world);

  const HuntSettings& settings() const { return settings_; }
  std::span<const ecs::Entity> carriers() const { return carriers_; }
  double countdown() const { return countdown_; }

 private:
  // The prize of a new carrier: drawn uniformly from the list when it holds
  // more than one kind, none when it is empty.
  std::optional<entities::EntityType> choose_prize() const;
  void drop_dead_carriers(ecs::World& world);
  void mark(ecs::World& world, const HuntCandidate& carrier, entities::EntityType prize);

  HuntKind kind_;
  HuntSettings settings_;
  KindSet targets_;
  spawner::EntityMaker make_;
  std::vector<ecs::Entity> carriers_;
  double countdown_ = 0.0;
  std::vector<HuntCandidate> candidates_;
};

}  // namespace velmoran::modules::seasonalevents
