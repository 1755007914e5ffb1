#include "modules/interaction/settings.h"

#include <span>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::interaction {
namespace {

constexpr settings::Key<CasinoComponent> kCasinoKeys[] = {
    settings::field<&CasinoComponent::is_premium>(".casino.is_premium"),
};

constexpr settings::Key<PlaceComponent> kPlaceKeys[] = {
    settings::field<&PlaceComponent::name>(".place.name"),
};

}  // namespace

void read_casino_premium_flag(CasinoComponent& casino, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kCasinoKeys), casino, prefix, config);
}

void read_place_config(PlaceComponent& place, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kPlaceKeys), place, prefix, config);
}

}  // namespace velmoran::modules::interaction
