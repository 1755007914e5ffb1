#pragma once
// The illusion hat saves its wearer once from a deadly spot: when the
// wearer's health falls below a fifth of its maximum, every client that sees
// it is told it died (`RPCObjectSimulateDeath`), it slips out of the traps
// that hold it, gets full stamina and becomes invulnerable, then invisible;
// acting or building ends the invisible phase at once and costs all stamina.
// A cooldown follows, which stands still while the hat is off; taking the hat
// off in any other phase starts a full cooldown. As a member of the damage
// chain it drops the tick's hits aimed at invulnerable wearers, the one
// filter that removes hits.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/building/components.h"
#include "modules/character/components.h"
#include "modules/damage/damage_event.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/illusionhat/components.h"
#include "modules/illusionhat/settings.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/stamina/components.h"
#include "modules/traps/components.h"
#include "modules/visibility/components.h"

namespace velmoran::modules::illusionhat {

class IllusionHatSystem {
 public:
  static constexpr std::string_view name = "illusionhatsystem";
  static constexpr std::string_view timer_name = "IllusionHatSystem";
  using Reads = ecs::Types<inventory::InventoryComponent, health::HealthComponent, id::IdComponent,
                           character::InputComponent, building::BuilderComponent, core::gameworld::Time>;
  using Writes = ecs::Types<IllusionHatComponent, stamina::StaminaComponent, visibility::VisibilityComponent,
                            traps::TrapComponent, damage::DamageEvents, network::NetworkBroadcastQueue,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<IllusionHatComponent, visibility::VisibilityComponent>;

  explicit IllusionHatSystem(const Config& config) : settings_(read_illusion_hat_settings(config)) {}
  explicit IllusionHatSystem(const IllusionHatSettings& settings) : settings_(settings) {}

  void run(ecs::World& world);

 private:
  void run_timers(ecs::World& world);
  void trigger(ecs::World& world);
  void release_from_traps(ecs::World& world, ecs::Entity wearer);

  IllusionHatSettings settings_;
  // Kept between runs for their memory only; emptied at each use.
  std::vector<ecs::Entity> triggered_;
  std::vector<ecs::Entity> released_traps_;
};

}  // namespace velmoran::modules::illusionhat
