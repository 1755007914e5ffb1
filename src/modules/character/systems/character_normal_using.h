#pragma once
// `character_normal_using`: the use of an item whose action is "use". The
// character stands still while it uses the item. The use queues the item's
// native action for the user in dry-run mode, winds up for the item's
// `pre_timeout` (slower or faster with the low-stamina `weapon_slowdown`),
// shows the wind-up to the user (`RPCActiveSlotProgress`) and the viewers
// (`RPCPlayerAttack`, `RPCEntityEffect`), then switches the action to its
// real run and waits for it. A use ends when the native-action walk drops
// the invocation, when the active slot no longer holds the stack in use, or
// when the user presses or moves after the first second (the invocation
// removed, "player_use" for the analytics). No settings.
#include <functional>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/accounts/components.h"
#include "modules/actions/invocations.h"
#include "modules/character/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/stamina/components.h"

namespace velmoran::modules::character {

// Pressing or moving interrupts a use only once it has run longer than this.
inline constexpr double kUseInterruptAfter = 1.0;
// The progress notice is sent again only when the last one, run on at its
// own speed, is off by more than this, or the speed changed by more than
// kProgressSpeedTolerance.
inline constexpr float kProgressTolerance = 0.01f;
inline constexpr float kProgressSpeedTolerance = 0.001f;

// Seconds of a monotonic clock; the progress notices are timed by it.
using MonotonicSeconds = std::function<double()>;
double steady_seconds();

class CharacterNormalUsingSystem {
 public:
  static constexpr std::string_view name = "character_normal_using";
  static constexpr std::string_view timer_name = "CharacterNormalUsingSystem";
  using Reads = ecs::Types<core::gameworld::Time, inventory::InventoryComponent, stamina::StaminaComponent,
                           id::EntityTable>;
  using Writes = ecs::Types<CharacterComponent, InputComponent, physics::VelocityComponent,
                            actions::ActionInvocations, network::NetworkComponent, network::NetworkBroadcastQueue,
                            ecs::EventChannel<accounts::AnalyticsEvent>, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  CharacterNormalUsingSystem() = default;
  explicit CharacterNormalUsingSystem(const Config&) {}
  explicit CharacterNormalUsingSystem(MonotonicSeconds clock) : clock_(std::move(clock)) {}

  void run(ecs::World& world);

 private:
  MonotonicSeconds clock_ = steady_seconds;
};

}  // namespace velmoran::modules::character
