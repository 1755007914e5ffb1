#pragma once
// The death step. Nothing else decides death: the damage step only lowers
// health, and this system notices every entity whose health is no longer
// above 0 (not a number counts as 0), announces the death once and does what
// happens at that moment: the DeathEvent the later death systems read, the
// killer's rewards, both sides' statistics, quests and analytics, the loss of
// the dead entity's inventory and of a destroyed chest's contents, and the
// RPCObjectDeath notice to its viewers. A DeadComponent keeps the same death
// from being announced twice.
#include <optional>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/accounts/storage_bags.h"
#include "modules/buff/components.h"
#include "modules/damage/components.h"
#include "modules/death/components.h"
#include "modules/death/settings.h"
#include "modules/drop/components.h"
#include "modules/dropset/components.h"
#include "modules/environment/components.h"
#include "modules/experience/components.h"
#include "modules/health/components.h"
#include "modules/health/no_health.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/chest.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/progression/components.h"
#include "modules/score/components.h"
#include "modules/stats/components.h"
#include "modules/tags/components.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::death {

class DeathEventSendSystem {
 public:
  static constexpr std::string_view name = "death_events";
  static constexpr std::string_view timer_name = "DeathEventSendSystem";
  using Reads = ecs::Types<health::HealthComponent, id::IdComponent, TransformComponent, damage::DamageReceiverComponent,
                           environment::RecoverComponent, entities::EntityTypeComponent, hierarchy::ChildComponent,
                           hierarchy::ParentComponent, id::EntityTable, teams::TeamManager,
                           transport::TransportComponent, transport::TransportSeatComponent, tags::TagsComponent,
                           dropset::DropSetComponent, experience::ExperienceComponent, experience::ExpirienceReward,
                           score::ScoreReward, inventory::ChestComponent, accounts::StorageChestComponent,
                           environment::DayTime, core::gameworld::Time>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics, DeadComponent, ecs::EventChannel<DeathEvent>,
                            ecs::EventChannel<experience::ExperienceEvent>, ecs::EventChannel<progression::QuestEvent>,
                            ecs::EventChannel<accounts::AnalyticsEvent>, ecs::EventChannel<drop::DropEvent>,
                            stats::StatisticsData, score::ScoreComponent, progression::KillCounterComponent,
                            progression::StatisticsCollectorComponent, buff::BuffComponent, network::NetworkComponent,
                            network::NetworkBroadcastQueue, inventory::InventoryComponent, inventory::BagComponent>;

  explicit DeathEventSendSystem(const Config& config);
  // Reads the items of `database` instead of the process-wide one.
  DeathEventSendSystem(DeathSettings settings, const inventory::ItemsDatabase& database);

  void setup(ecs::World& world);
  void dispose(ecs::World& world) { no_health_.dispose(world); }
  void run(ecs::World& world);

 private:
  void announce(ecs::World& world, ecs::Entity dead);
  void credit_killer(ecs::World& world, ecs::Entity dead, ecs::Entity killer);

  DeathSettings settings_;
  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
  std::vector<ecs::Entity> dead_;                       // this run's deaths, reused between runs
  health::NoHealthSet no_health_;
};

}  // namespace velmoran::modules::death
