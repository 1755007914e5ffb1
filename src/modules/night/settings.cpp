#include "modules/night/settings.h"

#include <span>

#include "core/argconfig/finite_settings.h"

namespace velmoran::modules::night {
namespace {

constexpr settings::Key<LightComponent> kLightKeys[] = {
    settings::finite_field<&LightComponent::radius>(".light.radius"),
};

}  // namespace

void read_light_config(LightComponent& light, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kLightKeys), light, prefix, config);
}

}  // namespace velmoran::modules::night
