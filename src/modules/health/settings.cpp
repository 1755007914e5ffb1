#include "modules/health/settings.h"

#include "core/deserializeable/component_settings.h"

namespace velmoran::modules::health {
namespace {

// One key read twice: the entity starts with health equal to its maximum.
constexpr ComponentSettingKey<HealthComponent> kHealthKeys[] = {
    {".health.start_health", &HealthComponent::health},
    {".health.start_health", &HealthComponent::max_health},
};

}  // namespace

void read_health_component(HealthComponent& health, std::string_view prefix, const Config& config) {
  read_component_settings<HealthComponent>(health, prefix, config, kHealthKeys);
}

}  // namespace velmoran::modules::health
