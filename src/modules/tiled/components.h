#pragma once
// Components of entities made from map objects.
#include <cstdint>
#include <string>

#include "core/ecs/component.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::tiled {

// The map object an entity was made from: the key of the map's object
// property texts, through which scripts and systems read the object's own
// settings.
struct TiledObjectComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  std::uint32_t object_id = 0;
};

// An entity drawn with one tile of the map's tilesets. The map loader gives
// it to entities made from tile objects; the scripting subsystem reads and
// changes it, and replication sends it to clients.
struct TileImageComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<std::int32_t> tileset_index;
  ReplicatedField<std::int32_t> tile_id;  // within the tileset
  ReplicatedField<bool> flip_h;
  ReplicatedField<bool> flip_v;
  ReplicatedField<bool> flip_d;
  ReplicatedField<std::string> layer;
  ReplicatedField<float> scale_x;
  ReplicatedField<float> scale_y;
};

}  // namespace velmoran::tiled
