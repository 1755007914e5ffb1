#include "modules/replication/view_lists.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/gameworld/entity_relation.h"
#include "modules/culling/components.h"
#include "modules/hierarchy/relation_data.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/replication/components.h"
#include "modules/spatial/resources.h"
#include "modules/spatial/spatial_hash.h"
#include "modules/teams/team_relations.h"
#include "modules/transform/components.h"
#include "modules/visibility/components.h"

namespace velmoran::modules::replication {
namespace {

using network::NetworkComponent;

constexpr std::uint8_t kFamilyLinks = core::gameworld::relation::first_is_parent |
                                      core::gameworld::relation::second_is_parent |
                                      core::gameworld::relation::same_parent | core::gameworld::relation::same_entity;

}  // namespace

ViewLists::Slot& ViewLists::slot(ecs::Entity e) {
  if (e.index >= marks_.size()) marks_.resize(static_cast<std::size_t>(e.index) + 1);
  return marks_[e.index];
}

void ViewLists::next_stamp() {
  if (++stamp_ == 0) {  // wrapped: no old stamp may look current
    marks_.assign(marks_.size(), Slot{});
    stamp_ = 1;
  }
}

void ViewLists::see(ecs::Entity e) {
  Slot& s = slot(e);
  if (s.stamp == stamp_ && s.generation == e.generation) {
    if (s.mark == Mark::previous) s.mark = Mark::kept;
    return;  // kept, or met twice
  }
  // Not in the last view. A dead entity of the last view at the same index
  // loses its mark here and so counts as left, as it should.
  s = Slot{stamp_, e.generation, Mark::entered};
  entered_.push_back(e);
}

bool ViewLists::seen(ecs::Entity e) const {
  if (e.index >= marks_.size()) return false;
  const Slot& s = marks_[e.index];
  return s.stamp == stamp_ && s.generation == e.generation && s.mark != Mark::previous;
}

template <class Hash>
ViewLists::Window ViewLists::window_around(const Hash& hash, float cx, float cy, float w, float h) {
  // The cell window around the client's cell; the view margin widens the
  // view rectangle, not the window.
  Window win;
  const std::int64_t last_column = static_cast<std::int64_t>(hash.width()) - 1;
  const std::int64_t last_row = static_cast<std::int64_t>(hash.height()) - 1;
  if (last_column < 0 || last_row < 0) return win;
  const float cell = static_cast<float>(hash.cell_size());
  const std::int64_t r = spatial::saturating_ceil_i32(std::max(w, h) * 0.5f / cell);
  const auto ix = static_cast<std::int64_t>(spatial::chunk_coordinate(cx, hash.cell_size(), hash.width()));
  const auto iy = static_cast<std::int64_t>(spatial::chunk_coordinate(cy, hash.cell_size(), hash.height()));
  win.x0 = std::max<std::int64_t>(ix - r, 0);
  win.x1 = std::min(ix + r, last_column);
  win.y0 = std::max<std::int64_t>(iy - r, 0);
  win.y1 = std::min(iy + r, last_row);
  return win;
}

template <class Hash, class Transforms>
void ViewLists::flatten_needed_cells(const Hash& hash, const ecs::Entities& entities, const Transforms& transforms) {
  // First every needed cell's entities, asking for what the checks read;
  // then the checks, cell by cell in the same order, with that at hand.
  needed_entities_.clear();
  for (const std::uint32_t c : needed_cells_) {
    const std::size_t before = needed_entities_.size();
    for (const ecs::Entity e : hash.chunk({c / hash.height(), c % hash.height()})) {
      needed_entities_.push_back(e);
      entities.prefetch(e);
      transforms.prefetch_index(e.index);
    }
    cells_[c].count = static_cast<std::uint32_t>(needed_entities_.size() - before);
  }
  std::size_t next = 0;
  for (const std::uint32_t c : needed_cells_) {
    CellSpan& span = cells_[c];
    const std::size_t end = next + span.count;
    span.first = static_cast<std::uint32_t>(cell_entries_.size());
    // The hash holds live entities with a transform; the lookup skips any
    // other all the same.
    for (; next < end; ++next) {
      const ecs::Entity e = needed_entities_[next];
      if (const auto* transform = transforms.get(e)) {
        cell_entries_.push_back({e, transform->position.value.x, transform->position.value.y});
      }
    }
    span.count = static_cast<std::uint32_t>(cell_entries_.size()) - span.first;
  }
}

void ViewLists::build(ecs::World& world) {
  const auto& hash = world.fetch<spatial::SpatialHash>();
  const auto& transforms = world.read<TransformComponent>();
  const auto& controllers = world.read<ReplicationControllerComponent>();
  const auto& visibilities = world.read<visibility::VisibilityComponent>();
  const auto& table = world.fetch<id::EntityTable>();
  const auto& ids = world.read<id::IdComponent>();
  const teams::TeamManagerRelations teams(world.try_fetch<teams::TeamManager>());
  const hierarchy::EntityRelationData relations{world.read<hierarchy::ChildComponent>(), table, &teams};
  auto& networks = world.write<NetworkComponent>();

  const float m = view_margin_;
  unannounced_.clear();
  cell_entries_.clear();
  cells_.resize(hash.width() * hash.height());
  if (++build_ == 0) {  // wrapped: no old stamp may look current
    cells_.assign(cells_.size(), CellSpan{});
    build_ = 1;
  }

  needed_cells_.clear();
  ecs::join(world.entities(), std::as_const(networks), transforms)
      .each([&](ecs::Entity, const NetworkComponent& network, const TransformComponent& client_transform) {
        const Window win = window_around(hash, client_transform.position.value.x, client_transform.position.value.y,
                                         network.viewport.width, network.viewport.height);
        for (std::int64_t x = win.x0; x <= win.x1; ++x) {
          for (std::int64_t y = win.y0; y <= win.y1; ++y) {
            const auto c = static_cast<std::uint32_t>(static_cast<std::size_t>(x) * hash.height() +
                                                      static_cast<std::size_t>(y));
            if (cells_[c].build == build_) continue;
            cells_[c] = CellSpan{build_, 0, 0};
            needed_cells_.push_back(c);
          }
        }
      });
  flatten_needed_cells(hash, world.entities(), transforms);

  ecs::join(world.entities(), networks, transforms)
      .each([&](ecs::Entity client, NetworkComponent& network, const TransformComponent& client_transform) {
        // The last view stays in `previous_in_view`; `in_view` is rebuilt.
        network.previous_in_view.swap(network.in_view);
        network.in_view.clear();
        next_stamp();
        entered_.clear();
        for (const ecs::Entity e : network.previous_in_view) slot(e) = Slot{stamp_, e.generation, Mark::previous};

        const float cx = client_transform.position.value.x;
        const float cy = client_transform.position.value.y;
        const float w = network.viewport.width;
        const float h = network.viewport.height;

        const float left = cx - w * 0.5f;
        const float top = cy - h * 0.5f;
        const Window win = window_around(hash, cx, cy, w, h);

        const auto consider = [&](const CellEntry& entry) {
          const ecs::Entity e = entry.entity;
          if (!(entry.x > left - m && entry.x < (left + w) + m && entry.y > top - m && entry.y < (top + h) + m)) {
            return;
          }

          std::optional<std::uint8_t> relation;
          const auto related = [&] {
            if (!relation) relation = core::gameworld::entity_relation(relations, e, client);
            return *relation;
          };
          // `e` is alive: index lookups from here.
          const ReplicationControllerComponent* controller = controllers.get_index(e.index);
          const ReplicationMode mode = controller ? controller->mode : ReplicationMode::All;
          bool gate = true;
          if (mode == ReplicationMode::Noone) gate = false;
          if (mode == ReplicationMode::Owner) gate = (related() & kFamilyLinks) != 0;
          if (mode == ReplicationMode::Team) gate = related() != 0;
          if (!gate) return;

          if (const visibility::VisibilityComponent* visibility = visibilities.get_index(e.index)) {
            if (visibility->hidden) {
              if (e != client) return;
            } else if (!(visibility->visibility.value > 0.01f)) {
              if (e != client && related() == 0) return;
            }
          }
          see(e);
        };
        for (std::int64_t x = win.x0; x <= win.x1; ++x) {
          for (std::int64_t y = win.y0; y <= win.y1; ++y) {
            const CellSpan& span = cells_[static_cast<std::size_t>(x) * hash.height() + static_cast<std::size_t>(y)];
            for (std::uint32_t i = span.first; i < span.first + span.count; ++i) consider(cell_entries_[i]);
          }
        }

        // Attached entities: an entry lives while its shown entity is alive
        // and its anchor is in view and near the client; once dropped it is
        // gone for good.
        std::erase_if(network.attached, [&](const network::AttachedView& entry) {
          if (!world.is_alive(entry.shown) || !seen(entry.anchor)) return true;
          const TransformComponent* anchor = transforms.get(entry.anchor);
          if (!anchor) return true;
          const float dx = anchor->position.value.x - cx;
          const float dy = anchor->position.value.y - cy;
          return !(std::sqrt(dx * dx + dy * dy) <= entry.radius);
        });
        for (const network::AttachedView& entry : network.attached) see(entry.shown);

        // An entity without an id cannot be announced: it counts as shown
        // (culling) but not as seen by this client, so that it enters again
        // once it has one instead of being taken as already known.
        std::erase_if(entered_, [&](ecs::Entity e) {
          if (ids.get(e)) return false;
          unannounced_.push_back(e);
          return true;
        });
        std::sort(entered_.begin(), entered_.end(), network::EntityOrder{});

        // The last view split into kept and left keeps its order; the new
        // view is the ordered merge of the kept and the entered.
        for (const ecs::Entity e : network.previous_in_view) {
          const Slot& s = marks_[e.index];
          const bool kept = s.stamp == stamp_ && s.generation == e.generation && s.mark == Mark::kept;
          (kept ? network.kept_in_view : network.left_view).push_back(e);
        }
        network.entered_view.assign(entered_.begin(), entered_.end());
        const network::EntityOrder less;
        auto k = network.kept_in_view.begin();
        auto n = entered_.begin();
        while (k != network.kept_in_view.end() || n != entered_.end()) {
          if (n == entered_.end() || (k != network.kept_in_view.end() && less(*k, *n))) {
            network.in_view.append_in_order(*k++);
          } else {
            network.in_view.append_in_order(*n++);
          }
        }
      });

  if (auto* culling = world.try_fetch_mut<culling::CullingVisibleEntities>()) {
    culling->clear();
    ecs::join(std::as_const(networks)).each([&](const NetworkComponent& network) {
      for (const ecs::Entity e : network.in_view) culling->insert(e);
    });
    for (const ecs::Entity e : unannounced_) culling->insert(e);
  }
}

}  // namespace velmoran::modules::replication
