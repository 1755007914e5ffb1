#pragma once
// The metric-set module: the world's handle on the shared metric set and the
// system that refreshes it.
#include "core/gameworld/system_registry.h"
#include "core/gameworld/world_module.h"
#include "modules/metricset/components.h"

namespace velmoran::modules::metricset {

void register_systems(core::gameworld::SystemRegistry& registry);

// Puts `metric_set` into the world as its `SharedMetricSet`: the same set the
// web server reads. Without one (a world with no web server) the world gets
// a set of its own.
core::gameworld::WorldModule world_module(MetricSetHandle metric_set = {});

}  // namespace velmoran::modules::metricset
