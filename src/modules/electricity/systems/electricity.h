#pragma once
// The electricity network (`electricity`). Every electrical part is filed
// into the grid cell under it. Enabled parts that stand in one cell or in
// cells sharing an edge are connected, and each connected group is a
// network: its enabled parts' production and consumption are summed (in 64
// bits), and every part of it is
//   energized = production > 0 and consumption <= production,
//   overload  = production > 0 and consumption > production.
// A part that is switched off conducts nothing (so it may split its network)
// and is neither energized nor overloaded; a part outside the grid, or
// without a place, is a network of its own.
//
// The first update files every part and joins all networks. Later updates
// take the parts that were removed, added, or flagged `state_changed` since
// (from the part storage's change events), re-file them, and re-join only the
// networks they were in or now touch. Each update writes one
// ElectricalPowerChangedEvent for every part it re-filed or whose
// `energized` or `overload` it changed, and clears `state_changed`.
//
// Updates run every "electricity.timeout" seconds (every tick for 0 or
// less); without the grid nothing is filed, and the first update with it
// joins everything.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/deserializeable/countdown.h"
#include "core/ecs/change_sets.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/electricity/components.h"
#include "modules/electricity/grid.h"
#include "modules/electricity/paged_cells.h"
#include "modules/transform/components.h"

namespace velmoran::modules::electricity {

class ElectricitySystem {
 public:
  static constexpr std::string_view name = "electricity";
  static constexpr std::string_view timer_name = "ElectricitySystem";
  using Reads = ecs::Types<core::gameworld::Time, TransformComponent>;
  using Writes = ecs::Types<ElectricalComponent, ElectricityTileGrid, ecs::EventChannel<ElectricalPowerChangedEvent>,
                            core::gameworld::PerfStatistics>;

  // Updates every `period` seconds; the first one in the first run.
  explicit ElectricitySystem(double period = 0.0) : countdown_{0.0, period} {}
  explicit ElectricitySystem(const Config& config);

  double period() const { return countdown_.period; }
  // The networks the last update left, for diagnostics.
  std::size_t network_count() const { return networks_.size() - free_networks_.size(); }

  void setup(ecs::World& world);
  void dispose(ecs::World& world);
  void run(ecs::World& world);
  // One network update now, whatever the countdown.
  void update(ecs::World& world);

 private:
  static constexpr std::uint32_t kNone = 0xffffffffu;

  // What the network knows of the part at one entity index.
  struct Part {
    ecs::Entity entity{};
    std::uint32_t cell = kNone;
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    // The next part filed in the same cell.
    std::uint32_t next_in_cell = kNone;
    std::uint32_t network = kNone;
    // The update that last re-filed or settled the part.
    std::uint32_t filed_in = 0;
    std::uint32_t settled_in = 0;
    // Its power when it was filed: what it gives and draws, and whether it
    // is enabled (it conducts).
    std::int32_t produce = 0;
    std::int32_t consume = 0;
    bool conducts = false;
    bool filed = false;
  };
  struct Network {
    std::vector<std::uint32_t> members;  // entity indices
    std::uint32_t touched_in = 0;
  };

  void rebuild(ecs::World& world, ElectricityTileGrid& grid);
  void apply_changes(ecs::World& world, ElectricityTileGrid& grid);
  // Files the part in the chain of the cell under it; the caller puts it into
  // the grid's cell.
  void file(std::uint32_t index, ecs::Entity entity, const ElectricalComponent& component,
            const ecs::Storage<TransformComponent>& transforms, const ElectricityTileGrid& grid);
  void unfile(std::uint32_t index, ElectricityTileGrid& grid);
  void touch(std::uint32_t network);
  void touch_around(const Part& part, const ElectricityTileGrid& grid);
  // The part's cell and the cells sharing an edge with it.
  template <class F>
  void for_each_neighbour_cell(const Part& part, const ElectricityTileGrid& grid, F&& f) const;
  std::uint32_t new_network();
  void join_and_settle(ecs::World& world, const ElectricityTileGrid& grid);
  void settle(ecs::Storage<ElectricalComponent>& parts, ecs::EventChannel<ElectricalPowerChangedEvent>& out,
              std::uint32_t index, bool energized, bool overload);

  CountdownPair countdown_;
  ecs::ReaderId reader_;
  ecs::ChangeSets changes_;
  // Set until an update has filed every part on the current grid.
  bool rebuild_ = true;
  std::size_t grid_columns_ = 0;
  std::size_t grid_rows_ = 0;
  std::uint32_t update_ = 0;

  std::vector<Part> parts_;  // by entity index
  // The first part filed in each cell (the grid's cells hold the same parts,
  // as entities; these chains are what the joins walk, being much smaller).
  // Read through a const reference, so that looking at an empty
  // neighbourhood makes no page.
  PagedCells<std::uint32_t> cell_heads_;
  std::vector<Network> networks_;
  std::vector<std::uint32_t> free_networks_;
  // Scratch of one update.
  std::vector<std::uint32_t> touched_;
  std::vector<std::uint32_t> rejoin_;
  std::vector<std::uint32_t> queue_;
};

// "electricity.timeout" (seconds, 0 when missing, not a number or not finite).
ElectricitySystem read_electricity_config(const Config& config);

}  // namespace velmoran::modules::electricity
