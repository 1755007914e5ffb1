#pragma once
// Tells every connected client what it sees of the world, once per tick,
// late in the dispatch (after physics, the entity table, the spatial hash,
// teams, inventories and vehicles are up to date) and before the send pass.
// Phases, each timed under its own name:
//   1. private data: each owner's own changed state (private_data.h); then the
//      view lists of every client are emptied;
//   2. view lists (view_lists.h);
//   3. replication: per client in ascending entity order, a ReplicateUpdate
//      per kept entity with a changed component, a ReplicateRemove per entity
//      that left, a ReplicateAdd with the full state per entity that entered;
//   4. cleanup: the change flags of every public component in the world are
//      cleared (not the scaffold's), so each change goes out exactly once.
//
// The add, update and remove frames of an entity are the same bytes for
// every client that gets them, so each is encoded at most once per tick and
// queued to the clients as shared frames (network/shared_frames.h). A
// progress bar's elapsed time is therefore measured once per tick, at the
// start of the replication phase, not per client.
#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/authentication/components.h"
#include "modules/buff/components.h"
#include "modules/building/components.h"
#include "modules/character/components.h"
#include "modules/crafting/components.h"
#include "modules/consumer/components.h"
#include "modules/culling/components.h"
#include "modules/drop/components.h"
#include "modules/environment/components.h"
#include "modules/experience/components.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/interaction/components.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/portal/components.h"
#include "modules/producer/components.h"
#include "modules/progression/components.h"
#include "modules/replication/components.h"
#include "modules/replication/view_lists.h"
#include "modules/sacrifices/components.h"
#include "modules/script/components.h"
#include "modules/spatial/resources.h"
#include "modules/stamina/components.h"
#include "modules/teams/components.h"
#include "modules/tiled/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"
#include "modules/traps/components.h"
#include "modules/visibility/components.h"

namespace velmoran::modules::replication {

class ReplicationSystem {
 public:
  static constexpr std::string_view name = "replication";
  static constexpr std::string_view timer_name = "ReplicationSystem";
  using Reads = ecs::Types<ReplicationControllerComponent, entities::EntityTypeComponent, spatial::SpatialHash,
                           core::gameworld::Time, teams::TeamManager, id::EntityTable, id::IdComponent,
                           network::NetworkCodec, building::ScaffoldComponent>;
  // Every component of the catalogue (component_blocks.cpp) and of the
  // private data: the blocks read them and the cleanup clears their flags,
  // so the dispatcher must order replication against all their writers.
  using Writes =
      ecs::Types<network::NetworkComponent, TransformComponent, teams::NameComponent, inventory::InventoryComponent,
                 drop::DropComponent, health::HealthComponent, experience::ExperienceComponent, traps::TrapComponent,
                 interaction::DoorComponent, teams::TeamComponent, hierarchy::ChildComponent,
                 accounts::AppearanceComponent, authentication::BadgeComponent, inventory::BagComponent,
                 environment::FireTowerComponent, transport::TransportComponent, character::CharacterComponent,
                 consumer::ConsumerComponent, portal::PortalComponent, visibility::VisibilityComponent,
                 producer::ProducerComponent, progression::KillCounterComponent, character::GrapplingComponent,
                 interaction::ProgressBarComponent, environment::ElectricalComponent, environment::PlateComponent,
                 interaction::CasinoComponent, script::ImageComponent, tiled::TileImageComponent, buff::BuffComponent,
                 environment::MonumentPoweredComponent, progression::SkillTreeComponent,
                 sacrifices::SacrificesComponent, crafting::SmelterComponent, stamina::StaminaComponent,
                 environment::TemperatureComponent, environment::RadiationComponent,
                 building::BuildZoneSensorComponent, environment::BorderControllerComponent,
                 culling::CullingVisibleEntities, network::SharedFrames, core::gameworld::PerfStatistics>;

  static constexpr float kDefaultViewMargin = 200.0f;
  static constexpr double kScaffoldFirstDelay = 1.0;
  static constexpr double kScaffoldInterval = 0.5;

  // `server.padding`, read as a 64-bit float and narrowed; 200 when missing,
  // not a number, or not finite once narrowed (NaN, infinities).
  explicit ReplicationSystem(const Config& config);

  // Registers the storages of every component the phases read.
  void setup(ecs::World& world);
  void run(ecs::World& world);

  float view_margin() const { return view_lists_.view_margin(); }
  // Counts down by the tick's delta; the scaffold block runs on the ticks on
  // which it is below 0, after which it is set to 0.5 (not added).
  double scaffold_timer() const { return scaffold_timer_; }

 private:
  // One encoded frame of one entity in `SharedFrames`, valid in the run whose
  // number is `run`; size 0 means "nothing to send".
  struct CachedFrame {
    std::uint32_t run = 0;
    std::int32_t generation = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };
  struct EntityFrames {
    CachedFrame update;
    CachedFrame add;
    CachedFrame remove;
    // Bit b: block b of the catalogue has a change flag set, in run `changed_run`.
    std::uint64_t changed_blocks = 0;
    std::uint32_t changed_run = 0;
  };

  void collect_changes(ecs::World& world, bool scaffold_due);
  void replicate(ecs::World& world);
  void clear_change_flags(ecs::World& world);
  EntityFrames& frames_of(ecs::Entity e);
  static bool fresh(const CachedFrame& frame, std::uint32_t run, ecs::Entity e) {
    return frame.run == run && frame.generation == e.generation;
  }

  ViewLists view_lists_;
  double scaffold_timer_ = kScaffoldFirstDelay;
  std::uint32_t run_ = 0;
  std::vector<EntityFrames> frames_by_index_;
  // Per block of the catalogue: the entity indices whose component changed,
  // collected once per run; the cleanup clears exactly these.
  std::vector<std::vector<std::uint32_t>> changed_by_block_;
  // 1 at the index of every entity with a changed component this run: a
  // small table that the per-client pass over the kept entities reads first.
  std::vector<std::uint8_t> changed_now_;
  // Per block of the catalogue: the reader of its storage's change
  // announcements, for the components whose writes count as changes.
  std::vector<ecs::ReaderId> change_readers_;
  // The first collection tests every instance, later ones what was written.
  bool collected_once_ = false;
  // Per block of the catalogue: its component's storage in `storages_world_`
  // (null for a block not built), so that a block whose storage is empty is
  // passed over without a lookup.
  std::vector<const ecs::StorageBase*> block_storages_;
  const ecs::World* storages_world_ = nullptr;
};

}  // namespace velmoran::modules::replication
