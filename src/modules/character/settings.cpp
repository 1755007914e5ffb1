/*
 * Fills a SpeedComponent from the config through a table that ties each member to the end of its
 * key.
 */
#include "modules/character/settings.h"

#include <span>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::character {
namespace {

// A further setting needs only another row here.
constexpr settings::Key<SpeedComponent> kSpeedKeys[] = {
    settings::field<&SpeedComponent::speed>(".speed.speed"),
};

}  // namespace

void read_speed_config(SpeedComponent& speed, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kSpeedKeys), speed, prefix, config);
}

}  // namespace velmoran::modules::character
