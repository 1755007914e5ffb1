#pragma once
// `static_minimap`: keeps the static layer of the minimap (MapDataHolder) in
// step with the entities that carry a StaticMinimapComponent, and broadcasts
// each tick's changes to every connection as MapDataPatch frames: ADDED for
// new entries, UPDATED for entries whose position was refreshed, REMOVED for
// entries that left the layer.
//
// Entries are keyed by the entity's 64-bit id. The system remembers which
// entity (index and generation) each entry was made for: when an entity index
// is reused, the earlier entity's entry is removed and the new entity gets an
// entry of its own, whatever order the change events came in.
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "core/argconfig/config.h"
#include "core/ecs/change_sets.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/id/components.h"
#include "modules/minimap/components.h"
#include "modules/network/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::minimap {

class StaticMinimapSystem {
 public:
  static constexpr std::string_view name = "static_minimap";
  static constexpr std::string_view timer_name = "StaticMinimapSystem";
  // The change readers are registered at set-up; reading through them is a read.
  using Reads = ecs::Types<StaticMinimapComponent, TransformComponent, entities::EntityTypeComponent, id::IdComponent,
                           network::NetworkCodec>;
  using Writes = ecs::Types<MapDataHolder, network::NetworkBroadcastQueue, core::gameworld::PerfStatistics>;

  StaticMinimapSystem() = default;
  explicit StaticMinimapSystem(const Config&) {}

  void setup(ecs::World& world);
  void run(ecs::World& world);
  void dispose(ecs::World& world);

 private:
  struct Recorded {
    ecs::Entity entity;
    std::uint64_t id = 0;
  };

  // Takes the entry out of the layer and records its removal.
  void retire(MapDataHolder& holder, std::uint64_t id);
  // Refreshes the entry of the entity at `index`, if it has one.
  void refresh(ecs::World& world, MapDataHolder& holder, std::uint32_t index, bool require_move);

  ecs::ReaderId static_reader_;
  ecs::ReaderId transform_reader_;
  ecs::ChangeSets static_changes_;
  ecs::ChangeSets transform_changes_;
  // The entity each entry was made for, by entity index.
  std::unordered_map<std::uint32_t, Recorded> ids_;
};

}  // namespace velmoran::modules::minimap
