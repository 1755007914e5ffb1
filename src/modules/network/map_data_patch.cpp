#include "modules/network/map_data_patch.h"

#include "modules/network/protos/main.msg.h"
#include "modules/tiled/tilemap.h"

namespace velmoran::modules::network {

Bytes build_map_data_patch(const minimap::MapDataHolder& holder, const protos::FrameCodec& codec) {
  protos::MapDataPatch patch;
  patch.patchType = protos::MapDataPatch_PatchType::ADDED;
  patch.id.reserve(holder.points.size());
  patch.x.reserve(holder.points.size());
  patch.y.reserve(holder.points.size());
  patch.ty.reserve(holder.points.size());
  for (const auto& [id, point] : holder.points) {
    patch.id.push_back(id);
    patch.x.push_back(tiled::saturate_i32(point.x));
    patch.y.push_back(tiled::saturate_i32(point.y));
    patch.ty.push_back(point.kind);
  }
  return codec.encode_frame(patch);
}

}  // namespace velmoran::modules::network
