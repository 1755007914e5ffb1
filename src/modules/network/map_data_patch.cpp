/*
 * Turns minimap entries into one encoded patch frame, for either the whole table or a chosen set
 * of ids. Both builders fill a MapDataPatch and pass it to the codec.
 */
#include "modules/network/map_data_patch.h"

#include "utils/saturating.h"

namespace velmoran::modules::network {
namespace {

// Pushes to all four lists in one go, which keeps them parallel: index i in each describes the
// same entry.
void append_entry(protos::MapDataPatch& patch, std::uint64_t id, const minimap::MapPoint& point) {
  patch.id.push_back(id);
  patch.x.push_back(saturate_i32(point.x));
  patch.y.push_back(saturate_i32(point.y));
  patch.ty.push_back(point.kind);
}

}  // namespace

Bytes build_map_data_patch(const minimap::MapDataHolder& holder, const protos::FrameCodec& codec) {
  protos::MapDataPatch patch;
  patch.patchType = protos::MapDataPatch_PatchType::ADDED;
  patch.id.reserve(holder.entries.size());
  patch.x.reserve(holder.entries.size());
  patch.y.reserve(holder.entries.size());
  patch.ty.reserve(holder.entries.size());
  for (const auto& [id, point] : holder.entries) append_entry(patch, id, point);
  return codec.encode_frame(patch);
}

Bytes build_map_data_patch(const minimap::MapDataHolder& holder, protos::MapDataPatch_PatchType type,
                           const std::set<std::uint64_t>& ids, const protos::FrameCodec& codec) {
  protos::MapDataPatch patch;
  patch.patchType = type;
  // Ids are copied without a lookup, so one already erased from the holder is still listed. The
  // position and kind lists stay empty.
  if (type == protos::MapDataPatch_PatchType::REMOVED) {
    patch.id.assign(ids.begin(), ids.end());
    return codec.encode_frame(patch);
  }
  // The change sets are small next to the layer: walk the ids, not the table.
  for (std::uint64_t id : ids) {
    if (auto it = holder.entries.find(id); it != holder.entries.end()) append_entry(patch, id, it->second);
  }
  return codec.encode_frame(patch);
}

}  // namespace velmoran::modules::network
