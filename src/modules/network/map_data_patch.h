#pragma once
// The static minimap layer as MapDataPatch frames: the whole layer for a new
// client, and the change patches the static-minimap system broadcasts.
#include <cstdint>
#include <set>

#include "modules/minimap/components.h"
#include "modules/network/client_connection.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::network {

// One encoded MapDataPatch frame, patch type ADDED, listing every entry of
// the holder: ids, positions truncated toward zero (NaN 0, saturated) and
// kinds, the four lists in the table's one iteration order.
Bytes build_map_data_patch(const minimap::MapDataHolder& holder, const protos::FrameCodec& codec);

// One encoded MapDataPatch frame of `type` for the ids of `ids`, ascending.
// ADDED and UPDATED list the ids that have an entry (with position and kind,
// as above) and skip the others; REMOVED lists every id, nothing else.
Bytes build_map_data_patch(const minimap::MapDataHolder& holder, protos::MapDataPatch_PatchType type,
                           const std::set<std::uint64_t>& ids, const protos::FrameCodec& codec);

}  // namespace velmoran::modules::network
