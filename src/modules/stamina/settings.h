#pragma once
// The stamina reader of the player builder.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/stamina/components.h"

namespace velmoran::modules::stamina {

// Reads the eight "<prefix>.stamina." keys: `max_stamina` into both `stamina`
// and `max_stamina` (set, clean), the two timeouts as 64-bit floats and the
// rest rounded to 32 bits. `last_spend_time` and `low_mode` are not read.
// Absent or unreadable keys leave their field unchanged.
void read_stamina_component(StaminaComponent& stamina, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::stamina
