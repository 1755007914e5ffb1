#include "modules/stamina/settings.h"

#include "core/deserializeable/component_settings.h"

namespace velmoran::modules::stamina {
namespace {

using S = StaminaComponent;
// `max_stamina` is read twice so that a new character starts with full stamina.
constexpr ComponentSettingKey<S> kStaminaKeys[] = {
    {".stamina.max_stamina", &S::stamina},
    {".stamina.max_stamina", &S::max_stamina},
    {".stamina.restore_timeout", &S::restore_timeout},
    {".stamina.low_mode_restore_timeout", &S::low_mode_restore_timeout},
    {".stamina.restore_speed", &S::restore_speed},
    {".stamina.low_threshold", &S::low_threshold},
    {".stamina.move_decrease_speed", &S::move_decrease_speed},
    {".stamina.movement_slowdown", &S::movement_slowdown},
    {".stamina.weapon_slowdown", &S::weapon_slowdown},
};

}  // namespace

void read_stamina_component(StaminaComponent& stamina, std::string_view prefix, const Config& config) {
  read_component_settings<StaminaComponent>(stamina, prefix, config, kStaminaKeys);
}

}  // namespace velmoran::modules::stamina
