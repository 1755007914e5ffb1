/*
 * Fills a stamina component from the settings by way of a constant table that pairs each field
 * with a key suffix, so that the one function here only hands the table, the component and the
 * caller's prefix to the shared reader.
 */
#include "modules/stamina/settings.h"

#include <span>

#include "core/argconfig/settings_reader.h"
#include "modules/transform/replicated_field_setting.h"

namespace velmoran::modules::stamina {
namespace {

using S = StaminaComponent;
// `max_stamina` is read twice so that a new character starts with full stamina.
constexpr settings::Key<S> kStaminaKeys[] = {
    settings::field<&S::stamina>(".stamina.max_stamina"),
    settings::field<&S::max_stamina>(".stamina.max_stamina"),
    settings::field<&S::restore_timeout>(".stamina.restore_timeout"),
    settings::field<&S::low_mode_restore_timeout>(".stamina.low_mode_restore_timeout"),
    settings::field<&S::restore_speed>(".stamina.restore_speed"),
    settings::field<&S::low_threshold>(".stamina.low_threshold"),
    settings::field<&S::move_decrease_speed>(".stamina.move_decrease_speed"),
    settings::field<&S::movement_slowdown>(".stamina.movement_slowdown"),
    settings::field<&S::weapon_slowdown>(".stamina.weapon_slowdown"),
};

}  // namespace

// A further setting needs just a row in the table. With the prefix "player", the row
// ".stamina.restore_speed" reads the key "player.stamina.restore_speed".
void read_stamina_component(StaminaComponent& stamina, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kStaminaKeys), stamina, prefix, config);
}

}  // namespace velmoran::modules::stamina
