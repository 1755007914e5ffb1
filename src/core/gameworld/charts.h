#pragma once
// The seven status charts of the server and the world resources through
// which systems feed four of them.
#include <array>
#include <chrono>

#include "charter/charter.h"

namespace velmoran::core::gameworld {

struct NetworkCountsChart { charter::ChartHandle chart; };
struct NetworkSizesChart { charter::ChartHandle chart; };
struct NetworkPlayerChart { charter::ChartHandle chart; };
struct PerfChart { charter::ChartHandle chart; };
struct MemoryChart { charter::ChartHandle chart; };
struct AuthChart { charter::ChartHandle chart; };

inline constexpr std::size_t kChartFrames = 240;

// In creation order: four 30-second charts, then three 10-second ones.
struct StatusCharts {
  charter::ChartHandle counts;
  charter::ChartHandle sizes;
  charter::ChartHandle players;
  charter::ChartHandle requests;
  charter::ChartHandle performance;
  charter::ChartHandle memory;
  charter::ChartHandle auth;

  std::array<charter::ChartHandle*, 7> all() {
    return {&counts, &sizes, &players, &requests, &performance, &memory, &auth};
  }
};

inline StatusCharts create_status_charts(charter::WallClock clock = {}) {
  using namespace std::chrono_literals;
  StatusCharts c;
  c.counts = charter::charter_new(30s, kChartFrames, clock);
  c.sizes = charter::charter_new(30s, kChartFrames, clock);
  c.players = charter::charter_new(30s, kChartFrames, clock);
  c.requests = charter::charter_new(30s, kChartFrames, clock);
  c.performance = charter::charter_new(10s, kChartFrames, clock);
  c.memory = charter::charter_new(10s, kChartFrames, clock);
  c.auth = charter::charter_new(10s, kChartFrames, clock);
  return c;
}

}  // namespace velmoran::core::gameworld
