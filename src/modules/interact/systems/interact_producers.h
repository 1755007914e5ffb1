#pragma once
// `interact_producers`: each producer request (kind 6) whose target still
// holds items hands the whole store to the player: one InventoryAddEvent of
// `item_count` items of the producer's `item_type` (source "producer", what
// does not fit dropped at the player), attributed to the player's user id
// when it has one; the store goes back to 0. A producer that is empty by
// then (a second request of the same tick) gives nothing. Reach and access
// were settled by the interaction input. A producer whose item kind has no
// item record keeps its store (warned once per kind): no stack can be made.
#include <string_view>
#include <vector>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/authentication/components.h"
#include "modules/health/components.h"
#include "modules/interaction/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/interact/requests.h"
#include "modules/producer/components.h"

namespace velmoran::modules::interact {

class InteractProducersSystem {
 public:
  static constexpr std::string_view name = "interact_producers";
  static constexpr std::string_view timer_name = "InteractProducersSystem";
  using Reads = ecs::Types<health::HealthComponent, authentication::AuthenticationComponent>;
  using Writes = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>, producer::ProducerComponent,
                            ecs::EventChannel<inventory::InventoryAddEvent>, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>>;

  InteractProducersSystem() = default;
  explicit InteractProducersSystem(const inventory::ItemsDatabase& database) : database_(&database) {}

  void setup(ecs::World& world) { requests_.open(world); }
  void run(ecs::World& world);

 private:
  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
  std::vector<inventory::ItemType> warned_kinds_;
  KindRequests<interaction::InteractKind::Producer> requests_;
};

}  // namespace velmoran::modules::interact
