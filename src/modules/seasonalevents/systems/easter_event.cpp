/*
 * Gives the shared Hunt its Easter labels and its settings, which are read from the configuration
 * with defaults to fall back on, or passed in ready-made with an entity maker.
 */
#include "modules/seasonalevents/systems/easter_event.h"

namespace velmoran::modules::seasonalevents {
namespace {

constexpr HuntKind kEaster{EasterEventSystem::timer_name, "Easter", "Spawn easter egg: "};

}  // namespace

EasterEventSystem::EasterEventSystem(const Config& config)
    : hunt_(kEaster, settings_or_defaults(&read_easter_config, config), spawner::factory_maker()) {}

EasterEventSystem::EasterEventSystem(HuntSettings settings, spawner::EntityMaker make)
    : hunt_(kEaster, std::move(settings), make) {}

}  // namespace velmoran::modules::seasonalevents
