#pragma once
// Which entities each client sees in this tick. For every client with a
// transform: the entities of the spatial hash cells around it that lie inside
// its viewport widened by the view margin, pass their replication mode and
// visibility, plus its attached entities; then the split against the previous
// tick into entered, kept and left (NetworkComponent::entered_view,
// kept_in_view, left_view). Afterwards `CullingVisibleEntities` holds every
// entity some client was shown.
#include <cstdint>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"

namespace velmoran::modules::replication {

class ViewLists {
 public:
  explicit ViewLists(float view_margin) : view_margin_(view_margin) {}

  // The lists must be empty on entry. An entity that enters a client's view
  // before it has an id is shown (it counts for culling) but is not recorded
  // as seen by that client, so that it enters again, and is announced, once it
  // has one; otherwise the client would only ever get updates for it.
  void build(ecs::World& world);

  float view_margin() const { return view_margin_; }

 private:
  float view_margin_;
  // Shown this tick before they had an id, for culling.
  std::vector<ecs::Entity> unannounced_;

  // Where each entity index stands for the client being built: in its last
  // view, seen again, or newly seen. Valid while `stamp` is the client's pass.
  enum class Mark : std::uint8_t { previous, kept, entered };
  struct Slot {
    std::uint32_t stamp = 0;
    std::int32_t generation = 0;
    Mark mark = Mark::previous;
  };
  std::vector<Slot> marks_;
  std::uint32_t stamp_ = 0;
  // The hash cells read in this build, flattened with the entities'
  // positions before the clients' passes: clients that share cells read them
  // from one contiguous list instead of the cell's set, and the flattening
  // of all of them at once lets the memory reads of many cells and entities
  // overlap instead of waiting on each other.
  struct CellEntry {
    ecs::Entity entity;
    float x = 0.0f;
    float y = 0.0f;
  };
  struct CellSpan {
    std::uint32_t build = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };
  std::vector<CellEntry> cell_entries_;
  std::vector<CellSpan> cells_;
  std::uint32_t build_ = 0;
  // The cells some client's window needs in this build, in order of first
  // need, and their hash entities, cell after cell, before the checks.
  std::vector<std::uint32_t> needed_cells_;
  std::vector<ecs::Entity> needed_entities_;

  // Newly seen entities of one client, sorted before they join the view.
  std::vector<ecs::Entity> entered_;

  // The cells around a client (x major), clamped to the hash.
  struct Window {
    std::int64_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
  };
  template <class Hash>
  static Window window_around(const Hash& hash, float cx, float cy, float w, float h);
  // Flattens every cell of `needed_cells_` into `cell_entries_`.
  template <class Hash, class Transforms>
  void flatten_needed_cells(const Hash& hash, const ecs::Entities& entities, const Transforms& transforms);

  Slot& slot(ecs::Entity e);
  void next_stamp();
  // Notes `e` as seen by the client whose pass it is; once per entity.
  void see(ecs::Entity e);
  bool seen(ecs::Entity e) const;
};

}  // namespace velmoran::modules::replication
