#pragma once
// Building: a character's building state and the build zones around a player.
#include <cstdint>
#include <vector>

#include "core/ecs/component.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::building {

// A build request taken from the client and not answered yet.
struct BuildRequest {
  std::int32_t id = 0;             // the client's number, echoed in the answer
  std::uint32_t build_type = 0;    // the building's entity kind code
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

  bool is_building() const { return !requests.empty(); }
};

// The tag numbers of the build zones covering the player, each once; sent to
// the player alone when it changes. Starts empty, set and clean.
struct BuildZoneSensorComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<std::vector<std::uint8_t>> tags{{}, true, false};
};

}  // namespace velmoran::modules::building
