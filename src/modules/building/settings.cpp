#include "modules/building/settings.h"

#include <span>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::building {
namespace {

constexpr settings::Key<BuilderComponent> kKeys[] = {
    settings::field<&BuilderComponent::build_radius>(".build_radius"),
};

}  // namespace

void read_build_radius(BuilderComponent& builder, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kKeys), builder, prefix, config);
}

}  // namespace velmoran::modules::building
