/*
 * Pairs each settings key suffix with the trap member it fills, and hands that table to the shared
 * key reader together with the caller's prefix.
 */
#include "modules/traps/settings.h"

#include <span>

#include "core/argconfig/settings_reader.h"
#include "modules/tags/settings.h"

namespace velmoran::modules::traps {
namespace {

// A member without an entry here is not filled by read_trap_component. The suffixes begin with a
// dot because the caller's prefix stands before them.
constexpr settings::Key<TrapComponent> kKeys[] = {
    settings::field<&TrapComponent::tags>(".trap.tags"),
    settings::field<&TrapComponent::damage>(".trap.damage"),
    settings::field<&TrapComponent::auto_destroy>(".trap.auto_destroy"),
};

}  // namespace

void read_trap_component(TrapComponent& trap, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kKeys), trap, prefix, config);
}

}  // namespace velmoran::modules::traps
