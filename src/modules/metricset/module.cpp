#include "modules/metricset/module.h"

#include <utility>

#include "modules/metricset/systems/metricset.h"

namespace velmoran::modules::metricset {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<MetricSetSystem>(registry);
}

core::gameworld::WorldModule world_module(MetricSetHandle metric_set) {
  if (!metric_set) metric_set = new_metric_set();
  return {.name = "metricset",
          .register_systems = register_systems,
          .set_up_world = [metric_set = std::move(metric_set)](ecs::World& world,
                                                               const core::gameworld::WorldSetupContext&) -> Expected<bool> {
            world.insert_resource(SharedMetricSet{metric_set});
            return true;
          }};
}

}  // namespace velmoran::modules::metricset
