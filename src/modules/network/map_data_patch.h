#pragma once
// The minimap points as one MapDataPatch frame.
#include "modules/minimap/components.h"
#include "modules/network/client_connection.h"
#include "modules/network/protos/codec.h"

namespace velmoran::modules::network {

// One encoded MapDataPatch frame, patch type ADDED, listing every point of
// the holder: ids, positions truncated toward zero (NaN 0, saturated) and
// kinds, the four lists in the table's one iteration order.
Bytes build_map_data_patch(const minimap::MapDataHolder& holder, const protos::FrameCodec& codec);

}  // namespace velmoran::modules::network
