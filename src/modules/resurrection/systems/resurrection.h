#pragma once
// `resurrection`: a player whose health fell to 0 or below and who owns a
// heartstone does not die. The first live heartstone of its owned list is
// used up (deleted) and, in the same tick, before the death chain looks:
//   - equipment pays: the shield (and, without a worn golden helmet, every
//     grid stack) wears by a share of its full durability and breaks at 0;
//     a worn golden helmet may break instead and keeps the rest of the
//     inventory whole; without it, grid, shield and hat stacks leave by the
//     drop and destroy chances, the cursor stack always leaves, and what
//     leaves is destroyed or dropped where the player fell;
//   - ropes holding the player let go; a seated player is set on foot and
//     its seat freed;
//   - it comes back at the heartstone with 30 % of its full health, only the
//     "nodamage" buff for 5 seconds, temperature and interaction search
//     reset and its queued interaction requests dropped;
//   - its score goes to 0; a killer on another connection identity gets half
//     of it.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/buff/components.h"
#include "modules/character/components.h"
#include "modules/damage/components.h"
#include "modules/drop/components.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/interaction/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/resurrection/components.h"
#include "modules/score/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::resurrection {

// Health given back, as a share of the full health.
inline constexpr float kResurrectedHealthShare = 0.3f;
// Seconds of the "nodamage" buff after a resurrection.
inline constexpr double kProtectionSeconds = 5.0;

// The tuning values, each 0 when its key is missing or no number.
struct ResurrectionSettings {
  float helmet_break_chance = 0.0f;    // hats.golden_helmet.break_chance
  float destroy_chance = 0.0f;         // death.destroy_stack_on_resurrection_chance
  float drop_chance = 0.0f;            // death.drop_stack_on_resurrection_chance
  float durability_loss = 0.0f;        // death.decrease_durability_on_hs_death
  float durability_loss_helmet = 0.0f; // death.decrease_durability_on_hs_death_golden_helmet
};

ResurrectionSettings read_resurrection_settings(const Config& config);

class ResurrectionSystem {
 public:
  static constexpr std::string_view name = "resurrection";
  static constexpr std::string_view timer_name = "ResurrectionSystem";
  using Reads = ecs::Types<damage::DamageReceiverComponent, hierarchy::ParentComponent, entities::EntityTypeComponent,
                           id::EntityTable>;
  using Writes = ecs::Types<health::HealthComponent, ResurrectionComponent, character::CharacterComponent,
                            physics::PhysicsComponent, TransformComponent, inventory::InventoryComponent,
                            buff::BuffComponent, character::GrapplingComponent, environment::TemperatureComponent,
                            interaction::InteractSearchComponent, score::ScoreComponent,
                            transport::TransportSeatComponent, transport::TransportDriverComponent,
                            network::NetworkComponent, physics::PhysicsWorld,
                            ecs::EventChannel<drop::DropEvent>, ecs::EventChannel<accounts::AnalyticsEvent>,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ResurrectionComponent>;

  explicit ResurrectionSystem(const Config& config) : settings_(read_resurrection_settings(config)) {}
  // Wears stacks against `database` instead of the process-wide one.
  ResurrectionSystem(const ResurrectionSettings& settings, const inventory::ItemsDatabase& database)
      : settings_(settings), database_(&database) {}

  void run(ecs::World& world);

 private:
  struct Candidate {
    ecs::Entity player;
    ecs::Entity heartstone;
  };

  void pay_with_equipment(ecs::World& world, ecs::Entity player, Vec2 fell_at, inventory::InventoryComponent& items,
                          const inventory::ItemsDatabase& database);
  void resurrect(ecs::World& world, const Candidate& candidate, const inventory::ItemsDatabase& database);

  ResurrectionSettings settings_;
  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
  std::vector<Candidate> candidates_;
  std::vector<inventory::ItemStack> lost_;
};

}  // namespace velmoran::modules::resurrection
