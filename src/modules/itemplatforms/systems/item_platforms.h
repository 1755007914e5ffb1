#pragma once
// Keeps one item on every item platform. Once a second the system passes over
// the platforms: an empty platform draws a stack from its sets and places it
// as an item that never expires; a platform whose item was taken counts down
// `timeout` passes, showing its progress, and is empty again after that. A
// FortSpawnAllEvent ends every running countdown at the next pass.
#include <string_view>
#include <unordered_set>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/system_registry.h"
#include "modules/gamemode/components.h"
#include "modules/inventory/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::itemplatforms {

// The stack a platform offers next: one set drawn by the weights of their
// chances, then one of its stacks with equal chances, under a new identity.
// None when the sets cannot offer anything: no sets, a negative chance, every
// chance 0, or a drawn set without items.
std::optional<inventory::ItemStack> draw_platform_stack(const std::vector<dropset::DropSet>& sets);

// The progress shown while `timer` passes of a `timeout`-pass wait are left:
// from 0 at the start to 1 at the end, held to [0, 1].
float platform_progress(double timer, double timeout);

class ItemPlatformSystem {
 public:
  static constexpr std::string_view name = "item_platforms";
  static constexpr std::string_view timer_name = "ItemPlatformSystem";
  using Reads = ecs::Types<core::gameworld::Time, TransformComponent, Config>;
  using Writes = ecs::Types<inventory::ItemPlatformComponent, ecs::EventChannel<gamemode::FortSpawnAllEvent>,
                            core::gameworld::PerfStatistics>;

  void run(ecs::World& world);

 private:
  void pass(ecs::World& world);

  ecs::ReaderId fort_reader_;
  // Seconds to the next pass; the first pass comes with the first run.
  double until_pass_ = 0.0;
  // Platforms whose sets were found unusable, reported once each.
  std::unordered_set<ecs::Entity> reported_;
};

}  // namespace velmoran::modules::itemplatforms
