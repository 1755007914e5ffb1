#pragma once
// `character_normal_spawning`: placing an item's entity in front of the
// character. `Spawning` walks three ticks: phase 0 waits, phase 1 tries the
// placement, phase 2 returns to `Stay`. An accepted placement (spot free,
// fewer than five entities of the kind covering the point) queues the
// deferred placement (placement.h), which makes the entity and takes the
// unit at the next maintenance. Reads no settings when built; the shape of
// each placed kind is read once, on its first placement, and kept.
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/character/bare_hand.h"
#include "modules/character/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/tags/tags.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character {

// A placement is refused once this many entities of the placed kind cover the point.
inline constexpr std::size_t kMaxSameKindAtPoint = 5;
// An existing collider blocks only when the placed shape reaches deeper into it.
inline constexpr float kPlacementBlockDepth = 0.1f;
inline constexpr float kPlacementPrediction = 1.0f;

class CharacterNormalSpawningSystem {
 public:
  static constexpr std::string_view name = "character_normal_spawning";
  static constexpr std::string_view timer_name = "CharacterNormalSpawningSystem";
  using Reads = ecs::Types<Config, TransformComponent, inventory::InventoryComponent, id::IdComponent,
                           physics::PhysicsComponent, entities::EntityTypeComponent, physics::PhysicsWorld,
                           physics::BodyOwnerMap, tags::Tags, hierarchy::ChildComponent, id::EntityTable,
                           teams::TeamManager>;
  using Writes = ecs::Types<CharacterComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  CharacterNormalSpawningSystem() = default;
  explicit CharacterNormalSpawningSystem(const Config&) {}
  explicit CharacterNormalSpawningSystem(const inventory::ItemsDatabase& database) : hand_(database) {}

  void run(ecs::World& world);

 private:
  // The kind's shape, read on first use; none for a kind whose shape does
  // not read (said once, and every placement of it refused).
  const physics::CollisionShape* shape_of(entities::EntityType kind, const Config* config);

  BareHand hand_;
  std::unordered_map<entities::EntityType, std::optional<physics::CollisionShape>> shapes_;
  std::vector<physics::ColliderHandle> found_;
};

}  // namespace velmoran::modules::character
