#include "modules/regeneration/settings.h"

#include "core/deserializeable/component_settings.h"

namespace velmoran::modules::regeneration {
namespace {

constexpr ComponentSettingKey<RegenerationComponent> kRegenerationKeys[] = {
    {".regeneration.timeout", &RegenerationComponent::timeout},
    {".regeneration.speed", &RegenerationComponent::speed},
};

}  // namespace

void read_regeneration_component(RegenerationComponent& regeneration, std::string_view prefix, const Config& config) {
  read_component_settings<RegenerationComponent>(regeneration, prefix, config, kRegenerationKeys);
}

}  // namespace velmoran::modules::regeneration
