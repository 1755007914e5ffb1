/*
 * Files electrical parts by grid cell, joins the enabled ones in the same or side-by-side cells
 * into networks, and writes each part's `energized` and `overload`. An update collects the
 * storage's change events, then files either everything or just the changed parts; both ways fill
 * `rejoin_`, from which `join_and_settle` floods out the networks. `parts_` is indexed by entity
 * index, and the parts of a cell form a linked list from `cell_heads_` through `next_in_cell` to
 * `kNone`, which `grid.cells` mirrors as entities. Marks that hold the number of the update
 * replace flags that would need clearing each time.
 */
#include "modules/electricity/systems/electricity.h"

#include <algorithm>
#include <utility>

#include "core/argconfig/finite_settings.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::electricity {

// Without a usable timeout the period is 0, which means an update in every run.
ElectricitySystem read_electricity_config(const Config& config) {
  return ElectricitySystem(settings::get_finite_f64(config, "electricity.timeout").value_or(0.0));
}

ElectricitySystem::ElectricitySystem(const Config& config) : ElectricitySystem(read_electricity_config(config)) {}

void ElectricitySystem::setup(ecs::World& world) {
  reader_ = world.write<ElectricalComponent>().register_reader();
  // Parts inserted before the reader was registered may show no event to it, so the first update
  // goes through the whole storage.
  rebuild_ = true;
}

void ElectricitySystem::dispose(ecs::World& world) { world.write<ElectricalComponent>().unregister_reader(reader_); }

void ElectricitySystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // A period of 0 or less updates in every run, also one of no time.
    if (countdown_.period <= 0.0 || countdown_.tick(world.fetch<core::gameworld::Time>().delta)) update(world);
  });
}

void ElectricitySystem::update(ecs::World& world) {
  auto& parts = world.write<ElectricalComponent>();
  if (!reader_.valid()) {
    reader_ = parts.register_reader();
    rebuild_ = true;
  }
  // Read even when there is no usable grid below: the events are then used up, and the rebuild
  // asked for there makes up for them.
  changes_.collect(parts.read_events(reader_));
  auto* grid = world.try_fetch_mut<ElectricityTileGrid>();
  // A grid whose cells do not match its sizes is no grid either.
  if (grid == nullptr || grid->cells.size() != grid->columns * grid->rows) {
    rebuild_ = true;
    return;
  }
  if (grid->columns != grid_columns_ || grid->rows != grid_rows_) rebuild_ = true;
  // After a wrap old marks could equal a new number by chance. 0 stays reserved for "not marked",
  // so counting goes on from 1.
  if (++update_ == 0) {
    // The marks compare with the update's number: start them afresh.
    for (Part& part : parts_) part.filed_in = part.settled_in = 0;
    for (Network& network : networks_) network.touched_in = 0;
    update_ = 1;
  }
  // The step's own writes are no changes for its next update to look at.
  const bool emitted = parts.emit_modified();
  parts.set_emit_modified(false);
  if (rebuild_) {
    rebuild(world, *grid);
  } else {
    apply_changes(world, *grid);
  }
  join_and_settle(world, *grid);
  // Puts back what was found, which need not have been on.
  parts.set_emit_modified(emitted);
}

void ElectricitySystem::rebuild(ecs::World& world, ElectricityTileGrid& grid) {
  if (grid.columns != grid_columns_ || grid.rows != grid_rows_) {
    // Another grid, as map loading made it: empty, since only this step
    // files parts.
    grid_columns_ = grid.columns;
    grid_rows_ = grid.rows;
  } else {
    for (const Part& part : parts_) {
      // Empties just the cells where parts were filed, so the cost follows the parts and not the
      // size of the map.
      if (part.filed && part.cell != kNone && part.cell < grid.cells.size()) grid.cells.edit(part.cell).clear();
    }
  }
  parts_.clear();
  cell_heads_.assign(grid.cells.size(), kNone);
  networks_.clear();
  free_networks_.clear();
  touched_.clear();
  rejoin_.clear();
  const auto& storage = world.read<ElectricalComponent>();
  const auto& transforms = world.read<TransformComponent>();
  // A mask word covers 64 indices, so every index in the mask has a record before filing starts: 3
  // words give 192 records.
  parts_.resize(storage.mask().word_count() * 64);
  rejoin_.reserve(storage.size());
  storage.mask().for_each([&](std::uint32_t index) {
    const ecs::Entity entity = world.entities().at(index);
    if (!world.is_alive(entity)) return;
    file(index, entity, *storage.get_index(index), transforms, grid);
    rejoin_.push_back(index);
  });
  // The grid's cells in their order, which is much quicker than in the
  // parts' order on a large grid.
  cell_heads_.for_each_made([&](std::size_t cell, std::uint32_t head) {
    // `file` links a part in at the head, so parts filed as 3, then 7, are listed as 7, 3.
    for (std::uint32_t index = head; index != kNone; index = parts_[index].next_in_cell) {
      grid.cells.edit(cell).push_back(parts_[index].entity);
    }
  });
  rebuild_ = false;
}

// Brings the records up to date without a full rebuild. Removals go first, so an index that was
// removed and then inserted again is filed as a new part.
void ElectricitySystem::apply_changes(ecs::World& world, ElectricityTileGrid& grid) {
  changes_.removed.for_each([&](std::uint32_t index) {
    if (index < parts_.size() && parts_[index].filed) unfile(index, grid);
  });
  const auto& storage = world.read<ElectricalComponent>();
  const auto& transforms = world.read<TransformComponent>();
  const auto refile = [&](std::uint32_t index) {
    const ElectricalComponent* component = storage.get_index(index);
    if (component == nullptr) return;
    const ecs::Entity entity = world.entities().at(index);
    if (!world.is_alive(entity)) return;
    // The entity is compared as well, since an index can pass to another entity.
    const bool known = index < parts_.size() && parts_[index].filed && parts_[index].entity == entity;
    // A known part is filed again only while `state_changed` is set; changing its powers or
    // `enabled` without the flag has no effect here. The second test stops a repeat when an index
    // is both inserted and modified.
    if (known && (!component->state_changed || parts_[index].filed_in == update_)) return;
    if (index < parts_.size() && parts_[index].filed) unfile(index, grid);
    file(index, entity, *component, transforms, grid);
    // `file` links only the internal list. The rebuild fills the grid's cells in bulk, so this
    // path adds the entity itself.
    if (parts_[index].cell != kNone) grid.cells.edit(parts_[index].cell).push_back(entity);
    rejoin_.push_back(index);
    // Networks next to the part must come apart so that the flood can join them through it. A part
    // that doesn't conduct links nothing, and `unfile` has already touched its former network.
    if (parts_[index].conducts) touch_around(parts_[index], grid);
  };
  changes_.inserted.for_each(refile);
  changes_.modified.for_each(refile);
}

// The index must not be linked into a cell list at this point, or that list would be broken;
// callers unfile it first or start from cleared lists.
void ElectricitySystem::file(std::uint32_t index, ecs::Entity entity, const ElectricalComponent& component,
                             const ecs::Storage<TransformComponent>& transforms, const ElectricityTileGrid& grid) {
  if (index >= parts_.size()) parts_.resize(index + 1);
  Part& part = parts_[index];
  part.entity = entity;
  part.cell = kNone;
  part.next_in_cell = kNone;
  part.network = kNone;
  part.filed_in = update_;
  part.filed = true;
  part.conducts = component.enabled.value;
  part.produce = component.produce_power;
  part.consume = component.consume_power;
  const TransformComponent* transform = transforms.get(entity);
  // A part without a transform or outside the grid stays filed without a cell. It has no
  // neighbours, so if enabled it forms a network alone.
  if (transform == nullptr) return;
  if (const auto place = grid.place_of(transform->position.value)) {
    part.cell = static_cast<std::uint32_t>(place->cell);
    part.column = static_cast<std::uint32_t>(place->column);
    part.row = static_cast<std::uint32_t>(place->row);
    std::uint32_t& head = cell_heads_.edit(place->cell);
    part.next_in_cell = head;
    head = index;
  }
}

void ElectricitySystem::unfile(std::uint32_t index, ElectricityTileGrid& grid) {
  Part& part = parts_[index];
  if (part.cell != kNone) {
    auto& cell = grid.cells.edit(part.cell);
    if (const auto it = std::find(cell.begin(), cell.end(), part.entity); it != cell.end()) cell.erase(it);
    // Follows the links rather than the parts, so the head needs no special case: taking 3 out of
    // 7, 3, 1 makes 7 point to 1.
    for (std::uint32_t* link = &cell_heads_.edit(part.cell); *link != kNone; link = &parts_[*link].next_in_cell) {
      if (*link == index) {
        *link = part.next_in_cell;
        break;
      }
    }
  }
  // Losing a part may split its network, so the whole network is joined anew. Its member list
  // still names this index; the changed `network` tells the later loop to pass over it.
  if (part.network != kNone) touch(part.network);
  part.cell = kNone;
  part.next_in_cell = kNone;
  part.network = kNone;
  part.filed = false;
}

// Lists a network once per update. A second entry would put its id on the free list twice, and two
// networks could then share it.
void ElectricitySystem::touch(std::uint32_t network) {
  Network& n = networks_[network];
  if (n.touched_in == update_) return;
  n.touched_in = update_;
  touched_.push_back(network);
}

// Cells are numbered column by column, so the next column is `rows` away and the next row 1 away;
// diagonals don't count. The edge tests stop a step from wrapping: with 10 rows, cell 10 is column
// 1, row 0, and cell 9 is the far end of column 0.
template <class F>
void ElectricitySystem::for_each_neighbour_cell(const Part& part, const ElectricityTileGrid& grid, F&& f) const {
  const std::uint32_t cell = part.cell;
  if (cell == kNone) return;
  const auto rows = static_cast<std::uint32_t>(grid.rows);
  f(cell);
  if (part.column > 0) f(cell - rows);
  if (part.column + 1 < grid.columns) f(cell + rows);
  if (part.row > 0) f(cell - 1);
  if (part.row + 1 < grid.rows) f(cell + 1);
}

void ElectricitySystem::touch_around(const Part& part, const ElectricityTileGrid& grid) {
  for_each_neighbour_cell(part, grid, [&](std::uint32_t c) {
    for (std::uint32_t other = std::as_const(cell_heads_)[c]; other != kNone; other = parts_[other].next_in_cell) {
      if (parts_[other].network != kNone) touch(parts_[other].network);
    }
  });
}

// Hands out freed ids first. Adding one may move `networks_`, so no reference to a network may be
// held across the call.
std::uint32_t ElectricitySystem::new_network() {
  if (!free_networks_.empty()) {
    const std::uint32_t id = free_networks_.back();
    free_networks_.pop_back();
    return id;
  }
  networks_.emplace_back();
  return static_cast<std::uint32_t>(networks_.size() - 1);
}

void ElectricitySystem::join_and_settle(ecs::World& world, const ElectricityTileGrid& grid) {
  // The touched networks come apart; their parts join again below, with the
  // re-filed ones.
  for (const std::uint32_t id : touched_) {
    Network& network = networks_[id];
    for (const std::uint32_t index : network.members) {
      Part& part = parts_[index];
      if (part.network != id) continue;  // since removed or re-filed
      part.network = kNone;
      rejoin_.push_back(index);
    }
    network.members.clear();
    free_networks_.push_back(id);
  }
  touched_.clear();

  auto& parts = world.write<ElectricalComponent>();
  auto& out = world.fetch_mut<ecs::EventChannel<ElectricalPowerChangedEvent>>();
  for (const std::uint32_t seed : rejoin_) {
    // An earlier flood has often reached the seed already, in which case it is settled.
    if (!parts_[seed].filed || parts_[seed].network != kNone) continue;
    // A disabled part gets no power and joins nothing, nor does it bridge the parts on either side
    // of it.
    if (!parts_[seed].conducts) {
      settle(parts, out, seed, false, false);
      continue;
    }
    const std::uint32_t id = new_network();
    parts_[seed].network = id;
    queue_.assign(1, seed);
    // Summed in 64 bits, as the 32-bit powers of many parts could overflow together.
    std::int64_t produced = 0;
    std::int64_t consumed = 0;
    // The queue grows while it is walked, hence the index and the copied element instead of
    // iterators or references.
    for (std::size_t head = 0; head < queue_.size(); ++head) {
      const std::uint32_t index = queue_[head];
      produced += parts_[index].produce;
      consumed += parts_[index].consume;
      for_each_neighbour_cell(parts_[index], grid, [&](std::uint32_t c) {
        for (std::uint32_t next = std::as_const(cell_heads_)[c]; next != kNone; next = parts_[next].next_in_cell) {
          Part& other = parts_[next];
          // Parts are marked when queued, so each enters once. Networks beside a re-filed
          // conducting part were touched before, so the flood doesn't run into one still standing.
          if (!other.conducts || other.network != kNone) continue;
          other.network = id;
          queue_.push_back(next);
        }
      });
    }
    networks_[id].members.assign(queue_.begin(), queue_.end());
    // 10 produced and 10 consumed is energized; 10 and 12 is an overload and not energized. With
    // nothing produced both are false, whatever is consumed.
    const bool energized = produced > 0 && consumed <= produced;
    const bool overload = produced > 0 && consumed > produced;
    for (const std::uint32_t index : queue_) settle(parts, out, index, energized, overload);
  }
  rejoin_.clear();
}

// Writes a field only when its value differs, so a part that joins again with the same result
// stays quiet unless `state_changed` was set.
void ElectricitySystem::settle(ecs::Storage<ElectricalComponent>& parts,
                               ecs::EventChannel<ElectricalPowerChangedEvent>& out, std::uint32_t index,
                               bool energized, bool overload) {
  ElectricalComponent* component = parts.get_mut_index(index);
  if (component == nullptr) return;
  bool changed = component->state_changed;
  if (component->energized.value != energized) {
    component->energized.set(energized);
    changed = true;
  }
  if (component->overload.value != overload) {
    component->overload.set(overload);
    changed = true;
  }
  // Cleared once the part is settled, which lets `apply_changes` pass over it until the flag is
  // set again.
  component->state_changed = false;
  Part& part = parts_[index];
  if (changed && part.settled_in != update_) {
    part.settled_in = update_;
    out.write(ElectricalPowerChangedEvent{part.entity});
  }
}

}  // namespace velmoran::modules::electricity
