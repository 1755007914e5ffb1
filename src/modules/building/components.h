#pragma once
// Building: a character's building state and the build zones around a player.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ecs/component.h"
#include "entities/kinds.h"
#include "modules/crafting/components.h"
#include "modules/gamemode/components.h"
#include "modules/tags/components.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::building {

// A build request taken from the client and not answered yet.
struct BuildRequest {
  std::int32_t id = 0;             // the client's number, echoed in the answer
  std::uint32_t build_type = 0;    // the building's entity kind code, a valid one
  float x = 0.0f;                  // position, snapped to the building's build mode
  float y = 0.0f;
  float angle = 0.0f;
  bool test_pass = false;          // only test: check and answer, build nothing
};

// A character's building state. The character is building while requests
// are pending.
struct BuilderComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  float build_radius = 0.0f;
  std::vector<BuildRequest> requests;
  // Trap requests refused by the limit or game-mode check, less one a second;
  // above 1000 the client is kicked ("ASBR").
  std::uint32_t suspect_build_requests = 0;
  // Kind codes of the buildings this builder had made in the last tick: they
  // join its child list only when the hierarchy system next runs, and the
  // limit check counts them until then.
  std::vector<std::uint16_t> placed_last_tick;

  bool is_building() const { return !requests.empty(); }
};

// The tag numbers of the build zones covering the player, each once; sent to
// the player alone when it changes. Starts empty, set and clean.
struct BuildZoneSensorComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<std::vector<std::uint8_t>> tags{{}, true, false};
};

// How a building's requested position is snapped to the 1.28-unit grid.
enum class BuildMode : std::uint8_t {
  free,     // as sent
  tile,     // the centre of the tile holding the point
  subtile,  // the nearest grid point
};

// What the build checks compare for one building kind.
struct BuildingRecord {
  crafting::ItemAmounts price;
  BuildMode mode = BuildMode::free;
  std::int32_t level = 0;
  std::optional<std::uint32_t> limit;       // buildings of the kind one player may own; none: no limit
  bool unlock = false;                      // true: only for accounts that unlocked it
  std::optional<std::string> event;         // the game event it is bound to
  bool require_auth = false;                // true: only for signed-in players
  std::vector<tags::Tag> zones;             // build-zone tags one of which must cover it; empty: anywhere
  double build_time = 0.0;                  // seconds as a scaffold first; 0: at once
  float size = 0.64f;                       // half side of the square it needs free
};

// World resource: the "build" section by building kind.
struct BuildingsConfiguration {
  std::unordered_map<entities::EntityType, BuildingRecord> buildings;

  const BuildingRecord* find(entities::EntityType kind) const {
    const auto found = buildings.find(kind);
    return found == buildings.end() ? nullptr : &found->second;
  }
};

// A building under construction: the kind it becomes, the seconds left and
// the whole building time. The countdown is written (and flagged) every tick.
struct ScaffoldComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<std::uint16_t> ty{0, true, false};
  ReplicatedField<float> timeout{0.0f, true, false};
  ReplicatedField<float> max_timeout{0.0f, true, false};
};

// The build zone a heartstone spreads around itself.
struct BuildZoneComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  float radius = 0.0f;
  tags::Tag tag = tags::Tag::None;
};

// Set and cleared by the administrator command "fastbuild": the player's
// buildings go up at once, without a scaffold.
struct FastBuildMarkerComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

}  // namespace velmoran::modules::building
