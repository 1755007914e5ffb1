#include "modules/health/settings.h"

#include <span>

#include "core/argconfig/settings_reader.h"
#include "modules/transform/replicated_field_setting.h"

namespace velmoran::modules::health {
namespace {

// One key read twice: the entity starts with health equal to its maximum.
constexpr settings::Key<HealthComponent> kHealthKeys[] = {
    settings::field<&HealthComponent::health>(".health.start_health"),
    settings::field<&HealthComponent::max_health>(".health.start_health"),
};

}  // namespace

void read_health_component(HealthComponent& health, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kHealthKeys), health, prefix, config);
}

HealthComponent read_script_health_component(const Config& config, std::string_view prefix) {
  HealthComponent health;
  health.health = {0.0f, true, false};
  health.max_health = {0.0f, true, false};
  read_health_component(health, prefix, config);
  return health;
}

}  // namespace velmoran::modules::health
