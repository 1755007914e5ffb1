/*
 * Sets up the shared Hunt for treasure chests: a fixed set of labels is joined with settings read
 * from the configuration, or with settings and an entity maker that the caller passes in.
 */
#include "modules/seasonalevents/systems/treasurehunt_event.h"

namespace velmoran::modules::seasonalevents {
namespace {

constexpr HuntKind kTreasureHunt{TreasureHuntEventSystem::timer_name, "TreasureHunt", "Spawn treasure chest: "};

}  // namespace

TreasureHuntEventSystem::TreasureHuntEventSystem(const Config& config)
    : hunt_(kTreasureHunt, settings_or_defaults(&read_treasurehunt_config, config), spawner::factory_maker()) {}

TreasureHuntEventSystem::TreasureHuntEventSystem(HuntSettings settings, spawner::EntityMaker make)
    : hunt_(kTreasureHunt, std::move(settings), make) {}

}  // namespace velmoran::modules::seasonalevents
