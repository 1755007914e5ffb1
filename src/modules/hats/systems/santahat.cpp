#include "modules/hats/systems/santahat.h"

#include "core/gameworld/system_registry.h"
#include "modules/hats/systems/seasonal_hat.h"

namespace velmoran::modules::hats {

void SantaHatSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    constexpr SeasonalHat kHat{inventory::item::SantaHat, "christmas", false};
    scatter_candy_for_kills(world, no_health_.update(world), kHat, settings_, database_ != nullptr ? *database_ : inventory::items_database(),
                            warned_no_candy_);
  });
}

}  // namespace velmoran::modules::hats
