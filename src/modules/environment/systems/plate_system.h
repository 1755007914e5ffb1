#pragma once
// Sign plates (`plate_system`): each `InputSetLabel` a client sent this tick
// relabels the plate it names when the text is valid UTF-8 of at most 512
// bytes and the plate is alive and the sender's own child; the text is cut to
// `plate.max_length` user-perceived characters (a character is never split)
// and the label is flagged set and changed. Anything else is ignored without
// an answer.
//
// Setting: `plate.max_length`, a whole number; missing or not a 32-bit whole
// number gives 0, a negative one counts as 0 (both warned at start-up).
#include <cstdint>
#include <string>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/environment/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"

namespace velmoran::modules::environment {

// The longest label text a client may send, in bytes.
inline constexpr std::size_t kMaxLabelBytes = 512;

// `plate.max_length` as the plate step reads it.
std::int32_t read_plate_max_length(const Config& config);

// The label `text` gives: nothing for a text over kMaxLabelBytes or not valid
// UTF-8, otherwise the text cut to `max_length` characters (0 or less: empty)
// and passed through the word filter.
std::optional<std::string> truncate_plate_text(std::string_view text, std::int32_t max_length);

class PlateSystem {
 public:
  static constexpr std::string_view name = "plate_system";
  static constexpr std::string_view timer_name = "PlateSystem";
  using Reads = ecs::Types<network::NetworkComponent, id::EntityTable, hierarchy::ChildComponent>;
  using Writes = ecs::Types<PlateComponent, core::gameworld::PerfStatistics>;
  // Labels arrive only as messages from connections.
  using RunsIfAny = ecs::Types<network::NetworkComponent>;

  explicit PlateSystem(const Config& config) : max_length_(read_plate_max_length(config)) {}
  explicit PlateSystem(std::int32_t max_length) : max_length_(max_length) {}

  void run(ecs::World& world);

 private:
  std::int32_t max_length_ = 0;
};

}  // namespace velmoran::modules::environment
