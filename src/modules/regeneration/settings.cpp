/*
 * Fills a RegenerationComponent through a table that pairs each field with a key suffix; the
 * prefix picks the entity kind, so "boar" reads "boar.regeneration.timeout" and
 * "boar.regeneration.speed".
 */
#include "modules/regeneration/settings.h"

#include <span>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::regeneration {
namespace {

constexpr settings::Key<RegenerationComponent> kRegenerationKeys[] = {
    settings::field<&RegenerationComponent::timeout>(".regeneration.timeout"),
    settings::field<&RegenerationComponent::speed>(".regeneration.speed"),
};

}  // namespace

void read_regeneration_component(RegenerationComponent& regeneration, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kRegenerationKeys), regeneration, prefix, config);
}

}  // namespace velmoran::modules::regeneration
