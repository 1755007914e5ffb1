#pragma once
// The build pipeline: `build_input` takes the client's requests into the
// player's BuilderComponent, the rows below refuse what they must (each
// answering BuildResponse with flag false, its reason and the request's
// test_pass), and `build_system` answers the rest with flag true, reason 6,
// building them unless they are tests.
//
// Trap requests refused by the limit or the game-mode row count towards the
// player's suspect build requests (see AnticheatSuspectBuildRequestsSystem).
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/authentication/components.h"
#include "modules/building/components.h"
#include "modules/crafting/accounts_view.h"
#include "modules/crafting/pipeline.h"
#include "modules/experience/components.h"
#include "modules/gameevents/components.h"
#include "modules/gamemode/components.h"
#include "modules/hierarchy/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/network/protos/build.msg.h"
#include "modules/physics/world.h"
#include "modules/tiled/tilemap.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/components.h"

namespace velmoran::modules::building {

// A square taken by a request that passed the realtime place test this tick.
struct TakenSquare {
  float x = 0.0f;
  float y = 0.0f;
  float half = 0.0f;
};

struct BuildZoneSpot {
  Vec2 position;
  float radius = 0.0f;
  tags::Tag tag = tags::Tag::None;
};

struct BuildView {
  explicit BuildView(ecs::World& world);
  void start(ecs::Entity player, BuilderComponent& builder);

  const BuildingRecord* record(const BuildRequest& request) const;

  // Buildings of the kind the player owns: its children of the kind and its
  // scaffolds that become the kind.
  std::uint64_t owned(ecs::Entity player, entities::EntityType kind) const;

  const BuildingsConfiguration* buildings;
  const gameevents::EventManager* events;
  const gamemode::GameModeResource* game_mode;
  const ecs::Storage<experience::ExperienceComponent>* experience;
  const ecs::Storage<inventory::InventoryComponent>* inventories;
  const ecs::Storage<TransformComponent>* transforms;
  const ecs::Storage<hierarchy::ParentComponent>* parents;
  const ecs::Storage<entities::EntityTypeComponent>* kinds;
  const ecs::Storage<ScaffoldComponent>* scaffolds;
  const physics::PhysicsWorld* physics;
  const tiled::WorldBorders* borders;
  const tiled::TileMap* tilemap;
  crafting::AccountsView accounts;
  std::vector<BuildZoneSpot> zones;

  // Per player: the builder, and what its earlier requests of the tick claimed.
  BuilderComponent* builder = nullptr;
  std::unordered_map<inventory::ItemType, std::uint64_t> reserved_items;
  std::unordered_map<std::uint16_t, std::uint64_t> claimed_kinds;
  // Over the run: squares taken by requests that passed the realtime place
  // test, by grid cell of their centre, and the largest half side among them.
  std::unordered_map<std::uint64_t, std::vector<TakenSquare>> taken;
  float largest_taken = 0.0f;
};

namespace build_rules {
bool position_in_reach(BuildView& view, ecs::Entity player, const BuildRequest& request);
bool offered(BuildView& view, ecs::Entity player, const BuildRequest& request);
bool event_running(BuildView& view, ecs::Entity player, const BuildRequest& request);
bool unlocked(BuildView& view, ecs::Entity player, const BuildRequest& request);
bool level_reached(BuildView& view, ecs::Entity player, const BuildRequest& request);
bool can_pay(BuildView& view, ecs::Entity player, const BuildRequest& request);
bool within_limit(BuildView& view, ecs::Entity player, const BuildRequest& request);
bool account_if_required(BuildView& view, ecs::Entity player, const BuildRequest& request);
bool place_free(BuildView& view, ecs::Entity player, const BuildRequest& request);
bool tile_allows(BuildView& view, ecs::Entity player, const BuildRequest& request);
bool place_free_this_tick(BuildView& view, ecs::Entity player, const BuildRequest& request);
bool inside_required_zone(BuildView& view, ecs::Entity player, const BuildRequest& request);
bool game_mode_allows(BuildView& view, ecs::Entity player, const BuildRequest& request);
// Counts a refused trap request as suspect.
void note_suspect(BuildView& view, ecs::Entity player, const BuildRequest& request);
}  // namespace build_rules

struct BuildPipeline {
  using Holder = BuilderComponent;
  using Request = BuildRequest;
  using View = BuildView;
  using Row = crafting::pipeline::CheckRow<View, Request>;
  using Reads = ecs::Types<BuildingsConfiguration, gameevents::EventManager, gamemode::GameModeResource,
                           experience::ExperienceComponent, inventory::InventoryComponent, TransformComponent,
                           hierarchy::ParentComponent, entities::EntityTypeComponent, ScaffoldComponent,
                           BuildZoneComponent, physics::PhysicsWorld, authentication::AuthenticationComponent>;
  // The tile map and the world borders are read too: the map load puts them
  // in before the first tick and nothing changes them afterwards. They are not
  // declared, so that a world without a map gets no empty map that forbids
  // building everywhere.
  using Writes = ecs::Types<BuilderComponent, network::NetworkComponent, authentication::AuthCache,
                            core::gameworld::PerfStatistics>;

  static std::vector<BuildRequest>& pending(BuilderComponent& holder) { return holder.requests; }
  static protos::BuildResponse answer(const BuildRequest& request, bool flag, std::uint32_t reason) {
    protos::BuildResponse out;
    out.id = request.id;
    out.flag = flag;
    out.reason = reason;
    out.test_pass = request.test_pass;
    return out;
  }

  static constexpr std::uint32_t kBuilt = 6;
  static constexpr std::array kChecks = {
      Row{"build_check_position", "BuildSystemCheckPosition", &build_rules::position_in_reach, 3},
      Row{"build_check_type", "BuildSystemCheckType", &build_rules::offered, 5},
      Row{"build_check_event", "BuildSystemCheckEvent", &build_rules::event_running, 8},
      Row{"build_check_unlocked", "BuildSystemCheckUnlocked", &build_rules::unlocked, 5},
      Row{"build_check_level", "BuildSystemCheckLevel", &build_rules::level_reached, 0},
      Row{"build_check_resources", "BuildSystemCheckResources", &build_rules::can_pay, 4},
      Row{"build_check_limits", "BuildSystemCheckLimit", &build_rules::within_limit, 1, &build_rules::note_suspect},
      Row{"build_check_require_auth", "BuildSystemCheckRequireAuth", &build_rules::account_if_required, 7},
      Row{"build_check_place", "BuildSystemCheckPlace", &build_rules::place_free, 2},
      Row{"build_check_tile", "BuildSystemCheckTile", &build_rules::tile_allows, 11},
      Row{"build_check_place_realtime", "BuildSystemCheckPlaceRealtime", &build_rules::place_free_this_tick, 2},
      Row{"build_check_zone", "BuildSystemCheckZone", &build_rules::inside_required_zone, 9},
      Row{"build_system_check_gamemode", "BuildSystemCheckGameMode", &build_rules::game_mode_allows, 10,
          &build_rules::note_suspect},
  };
};

}  // namespace velmoran::modules::building
