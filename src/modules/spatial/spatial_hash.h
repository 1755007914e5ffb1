#pragma once
// The spatial hash: a fixed square grid of chunks over the world plane, each
// holding the entities whose position falls into it in a flat array, so that
// reading a chunk touches one contiguous block. Area queries return the
// entities of the chunks around a point; callers filter by exact distance.
//
// Chunk coordinate of a position component p on an axis of n chunks:
// ceil(p / cell_size), saturated into a signed 32-bit integer (NaN gives 0),
// then clamped into [0, n - 1]. With cell size 20 chunk 0 holds everything up
// to and including 0, chunk k holds (20(k - 1), 20k], and the last chunk
// everything beyond.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modules/transform/vec2.h"
#include "utils/log.h"

namespace velmoran::modules::spatial {

inline constexpr const char* kHashLogTarget = "velmoran::modules::spatial::hash";

struct ChunkCoord {
  std::size_t x = 0;
  std::size_t y = 0;
  friend constexpr bool operator==(ChunkCoord, ChunkCoord) = default;
};

// ceil(value) as a signed 32-bit integer, saturating; NaN gives 0.
inline std::int32_t saturating_ceil_i32(float value) {
  const float q = std::ceil(value);
  if (std::isnan(q)) return 0;
  if (q >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (q <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(q);
}

inline std::size_t chunk_coordinate(float p, std::size_t cell_size, std::size_t chunks) {
  const std::int32_t q = saturating_ceil_i32(p / static_cast<float>(cell_size));
  if (q < 0 || chunks == 0) return 0;
  return std::min(static_cast<std::size_t>(q), chunks - 1);
}

// The entities of one chunk, read-only: a contiguous run, in no particular
// order (a removal moves the chunk's last entity into the freed place).
template <class EntityT>
class ChunkEntities {
 public:
  ChunkEntities() = default;
  explicit ChunkEntities(const std::vector<EntityT>& entities)
      : first_(entities.data()), last_(entities.data() + entities.size()) {}

  const EntityT* begin() const { return first_; }
  const EntityT* end() const { return last_; }
  std::size_t size() const { return static_cast<std::size_t>(last_ - first_); }
  bool empty() const { return first_ == last_; }
  // 1 when the chunk holds `e`, else 0: an entity sits in one chunk at most.
  std::size_t count(const EntityT& e) const { return std::find(first_, last_, e) != last_ ? 1 : 0; }

 private:
  const EntityT* first_ = nullptr;
  const EntityT* last_ = nullptr;
};

template <class EntityT, class Hash = std::hash<EntityT>>
class SpatialHashGenericFlatten {
 public:
  SpatialHashGenericFlatten(std::size_t cell_size, std::size_t entity_capacity, std::size_t chunk_capacity,
                            std::size_t width, std::size_t height)
      : cell_size_(cell_size), width_(width), height_(height) {
    map_.resize(width * height);
    for (auto& chunk : map_) chunk.reserve(chunk_capacity);
    entity_to_chunk_.reserve(entity_capacity);
  }

  std::size_t cell_size() const { return cell_size_; }
  std::size_t width() const { return width_; }
  std::size_t height() const { return height_; }

  ChunkCoord chunk_of(Vec2 p) const {
    return {chunk_coordinate(p.x, cell_size_, width_), chunk_coordinate(p.y, cell_size_, height_)};
  }

  // The chunk an entity is registered in, if it is.
  std::optional<ChunkCoord> registered_chunk(const EntityT& e) const {
    auto it = entity_to_chunk_.find(e);
    if (it == entity_to_chunk_.end()) return std::nullopt;
    return coord_of(it->second.chunk);
  }

  // Only valid until the next insert, update or remove.
  ChunkEntities<EntityT> chunk(ChunkCoord c) const { return ChunkEntities<EntityT>(map_[c.x * height_ + c.y]); }

  void insert(const EntityT& e, Vec2 position) {
    const std::size_t c = chunk_index(chunk_of(position));
    auto [it, fresh] = entity_to_chunk_.try_emplace(e);
    if (!fresh) {
      // A second registration moves the entity: it must stay in one chunk only.
      if (it->second.chunk != c) move_to(it->second, e, c);
    } else {
      it->second = append(e, c);
    }
    // The entity's text is made only for a line that is written.
    if (log::enabled(kHashLogTarget, log::Level::trace)) {
      VLOG_TRACE(kHashLogTarget, "Entity registered in the hash: {}", debug_text(e));
    }
  }

  void update(const EntityT& e, Vec2 position) {
    auto it = entity_to_chunk_.find(e);
    if (it == entity_to_chunk_.end()) return;
    const std::size_t c = chunk_index(chunk_of(position));
    if (c == it->second.chunk) return;
    move_to(it->second, e, c);
  }

  void remove(const EntityT& e) {
    auto it = entity_to_chunk_.find(e);
    if (it == entity_to_chunk_.end()) {
      VLOG_WARN(kHashLogTarget, "Try to remove unexisting entity: {}", debug_text(e));
      return;
    }
    take_out(it->second);
    entity_to_chunk_.erase(it);
    // The entity's text is made only for a line that is written.
    if (log::enabled(kHashLogTarget, log::Level::trace)) {
      VLOG_TRACE(kHashLogTarget, "Entity removed from the hash: {}", debug_text(e));
    }
  }

  // Entities of the square of chunks within ceil(radius / cell_size) chunks
  // of the center's chunk, x major then y, each chunk in its own order.
  std::vector<EntityT> query(Vec2 center, float radius) const {
    std::vector<EntityT> out;
    query_into(center, radius, out);
    return out;
  }

  void query_into(Vec2 center, float radius, std::vector<EntityT>& out) const {
    const ChunkBlock b = query_block(center, radius);
    for (std::size_t x = b.x0; x < b.x1; ++x) {
      for (std::size_t y = b.y0; y < b.y1; ++y) {
        const auto& cell = map_[x * height_ + y];
        out.insert(out.end(), cell.begin(), cell.end());
      }
    }
  }

  // The chunks an area query reads: x in [x0, x1), y in [y0, y1); empty for
  // a negative radius or an empty grid.
  struct ChunkBlock {
    std::size_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  };
  ChunkBlock query_block(Vec2 center, float radius) const {
    // A negative radius covers nothing; NaN counts as radius 0 (the centre chunk).
    if (radius < 0.0f || width_ == 0 || height_ == 0) return {};
    const std::int64_t r = saturating_ceil_i32(radius / static_cast<float>(cell_size_));
    const ChunkCoord c = chunk_of(center);
    const auto w = static_cast<std::int64_t>(width_);
    const auto h = static_cast<std::int64_t>(height_);
    return {static_cast<std::size_t>(std::max<std::int64_t>(static_cast<std::int64_t>(c.x) - r, 0)),
            static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(c.x) + r, w - 1) + 1),
            static_cast<std::size_t>(std::max<std::int64_t>(static_cast<std::int64_t>(c.y) - r, 0)),
            static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(c.y) + r, h - 1) + 1)};
  }
  // The chunks that positions in the box [low, high] fall into (each bound
  // included); empty when low lies above high on an axis or a bound is NaN.
  ChunkBlock box_block(Vec2 low, Vec2 high) const {
    if (!(low.x <= high.x) || !(low.y <= high.y) || width_ == 0 || height_ == 0) return {};
    return {chunk_coordinate(low.x, cell_size_, width_), chunk_coordinate(high.x, cell_size_, width_) + 1,
            chunk_coordinate(low.y, cell_size_, height_), chunk_coordinate(high.y, cell_size_, height_) + 1};
  }

  // Sizes for the memory statistics.
  std::size_t chunk_count() const { return map_.size(); }
  std::size_t registered_count() const { return entity_to_chunk_.size(); }
  // The entities of all chunks together, counted as they come and go (the
  // memory statistics read it every tick; walking the chunks would touch them all).
  std::size_t chunk_entries() const { return chunk_entries_; }

 private:
  // Where an entity sits: its chunk (x * height + y) and its place in it.
  struct Place {
    std::size_t chunk = 0;
    std::size_t slot = 0;
  };

  std::size_t chunk_index(ChunkCoord c) const { return c.x * height_ + c.y; }
  ChunkCoord coord_of(std::size_t chunk) const { return {chunk / height_, chunk % height_}; }

  Place append(const EntityT& e, std::size_t chunk) {
    map_[chunk].push_back(e);
    ++chunk_entries_;
    return {chunk, map_[chunk].size() - 1};
  }

  // Frees the entity's place: the chunk's last entity moves into it, so the
  // chunk stays contiguous without shifting the others.
  void take_out(const Place& place) {
    auto& cell = map_[place.chunk];
    if (place.slot + 1 != cell.size()) {
      cell[place.slot] = cell.back();
      entity_to_chunk_.find(cell[place.slot])->second.slot = place.slot;
    }
    cell.pop_back();
    --chunk_entries_;
  }

  void move_to(Place& place, const EntityT& e, std::size_t chunk) {
    take_out(place);
    place = append(e, chunk);
  }

  static std::string debug_text(const EntityT& e) {
    if constexpr (requires { debug_string(e); }) {
      return debug_string(e);
    } else {
      return fmt::format("{}", e);
    }
  }

  std::vector<std::vector<EntityT>> map_;
  std::size_t chunk_entries_ = 0;
  std::unordered_map<EntityT, Place, Hash> entity_to_chunk_;
  std::size_t cell_size_;
  std::size_t width_;
  std::size_t height_;
};

template <class EntityT, class Hash = std::hash<EntityT>>
SpatialHashGenericFlatten<EntityT, Hash> spatial_hash_new(std::size_t cell_size, std::size_t entity_capacity,
                                                          std::size_t chunk_capacity, std::size_t width,
                                                          std::size_t height) {
  return SpatialHashGenericFlatten<EntityT, Hash>(cell_size, entity_capacity, chunk_capacity, width, height);
}

// The distance filter: keeps, in order, the entities for which `position_of`
// gives a position (alive, with a transform) strictly closer than `radius`.
template <class EntityT, class PositionOf>
void collect_spatial_pairs(std::vector<EntityT>& entities, Vec2 center, float radius, PositionOf&& position_of) {
  std::erase_if(entities, [&](const EntityT& e) {
    const std::optional<Vec2> p = position_of(e);
    return !p || !(distance(*p, center) < radius);
  });
}

}  // namespace velmoran::modules::spatial
