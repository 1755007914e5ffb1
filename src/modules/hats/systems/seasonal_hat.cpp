#include "modules/hats/systems/seasonal_hat.h"

#include <optional>
#include <utility>

#include "core/ecs/event_channel.h"
#include "modules/accounts/components.h"
#include "modules/damage/kills.h"
#include "modules/drop/components.h"
#include "modules/gameevents/components.h"
#include "utils/log.h"
#include "utils/random.h"

namespace velmoran::modules::hats {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::hats";

}  // namespace

void scatter_candy_for_kills(ecs::World& world, const ecs::BitSet& no_health, const SeasonalHat& hat,
                             const SpawnHatSettings& settings, const inventory::ItemsDatabase& database,
                             bool& warned) {
  if (!gameevents::is_game_event_active(world.fetch<gameevents::EventManager>(), hat.event_name)) return;
  const auto& inventories = world.read<inventory::InventoryComponent>();
  auto& drops = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>();
  damage::for_each_character_kill(world, no_health, [&](const damage::CharacterKill& kill) {
    const inventory::InventoryComponent* inventory = inventories.get(kill.killer);
    if (inventory == nullptr || worn_hat(*inventory) != hat.hat) return;
    std::optional<inventory::ItemInfo> candy = inventory::find_item_record_in(database, inventory::item::Candy);
    if (!candy) {
      if (!std::exchange(warned, true)) {
        VLOG_WARN(kLogTarget, "The items database has no candy record: the {} gives no candy",
                  inventory::item_type_name(hat.hat));
      }
      return;
    }
    if (!(random::uniform_draw() < settings.spawn_chance)) return;
    if (hat.reports_emission) {
      world.fetch_mut<ecs::EventChannel<accounts::EmissionEvent>>().write(
          accounts::EmissionEvent{inventory::item::Candy, settings.spawn_count});
    }
    const float a = static_cast<float>(random::uniform_draw() - 0.5);
    const float b = static_cast<float>(random::uniform_draw() - 0.5);
    drops.write(drop::DropEvent{inventory::make_item_stack(std::move(*candy), settings.spawn_count), kill.victim,
                                {kill.position.x, kill.position.y}, {a, b}});
  });
}

}  // namespace velmoran::modules::hats
