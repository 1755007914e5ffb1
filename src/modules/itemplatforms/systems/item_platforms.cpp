#include "modules/itemplatforms/systems/item_platforms.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "core/ecs/join.h"
#include "entities/items.h"
#include "modules/drop/drop_rules.h"
#include "utils/log.h"
#include "utils/random.h"
#include "utils/uuid.h"

namespace velmoran::modules::itemplatforms {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::itemplatforms";

enum PlatformState : std::uint8_t { kEmpty = 0, kHolding = 1, kWaiting = 2 };

// An item on a platform stays until it is taken.
constexpr double kNeverExpires = std::numeric_limits<double>::max();

}  // namespace

std::optional<inventory::ItemStack> draw_platform_stack(const std::vector<dropset::DropSet>& sets) {
  std::vector<std::uint64_t> weights;
  weights.reserve(sets.size());
  for (const dropset::DropSet& set : sets) {
    if (set.chance < 0) return std::nullopt;
    weights.push_back(static_cast<std::uint64_t>(set.chance));
  }
  const std::optional<std::size_t> chosen = random::weighted_choice(weights);
  if (!chosen || sets[*chosen].items.empty()) return std::nullopt;
  const auto& items = sets[*chosen].items;
  inventory::ItemStack stack = items[static_cast<std::size_t>(random::uniform_below(items.size()))];
  // Every placed item is a stack of its own: the identity of the set's entry
  // would otherwise repeat on every item the platform ever places.
  stack.uuid = new_uuid_text();
  return stack;
}

float platform_progress(double timer, double timeout) {
  // A wait of no length is over at once (and timer / 0 is no number).
  const double left = timeout > 0.0 ? std::clamp(timer / timeout, 0.0, 1.0) : 0.0;
  return static_cast<float>(1.0 - left);
}

void ItemPlatformSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& forts = world.fetch_mut<ecs::EventChannel<gamemode::FortSpawnAllEvent>>();
    if (!fort_reader_.valid()) fort_reader_ = forts.register_reader();
    if (!forts.read(fort_reader_).empty()) {
      ecs::join(world.write<inventory::ItemPlatformComponent>()).each([](inventory::ItemPlatformComponent& p) {
        if (p.state == kWaiting) p.timer = 0.0;
      });
    }

    until_pass_ -= world.fetch<core::gameworld::Time>().delta;
    if (until_pass_ > 0.0) return;
    until_pass_ = 1.0;
    pass(world);
  });
}

void ItemPlatformSystem::pass(ecs::World& world) {
  static const Config kNoSettings;
  const Config* own = world.try_fetch<Config>();
  const Config& config = own != nullptr ? *own : kNoSettings;
  const double now = world.fetch<core::gameworld::Time>().total;
  const auto& transforms = world.read<TransformComponent>();

  ecs::join(world.entities(), world.write<inventory::ItemPlatformComponent>(), transforms)
      .each([&](ecs::Entity platform_entity, inventory::ItemPlatformComponent& platform,
                const TransformComponent& transform) {
        switch (platform.state) {
          case kHolding:
            if (!platform.item || !transforms.contains(*platform.item)) platform.state = kWaiting;
            return;
          case kWaiting:
            platform.timer -= 1.0;
            platform.progress.set(platform_progress(platform.timer, platform.timeout));
            if (platform.timer < 0.0) {
              platform.timer = platform.timeout;
              platform.state = kEmpty;
            }
            return;
          default:
            break;
        }

        std::optional<inventory::ItemStack> stack = draw_platform_stack(platform.sets);
        if (!stack) {
          if (reported_.insert(platform_entity).second) {
            VLOG_ERROR(kLogTarget,
                       "Item platform {} has no usable sets (none, a negative chance, every chance 0, or a set "
                       "without items): it places nothing",
                       platform_entity);
          }
          return;
        }
        entities::ItemBundle bundle = entities::build_item(entities::kItemSettingsPrefix, config);
        auto& placed = std::get<TransformComponent>(bundle);
        placed.position.value = transform.position.value;
        placed.position.dirty = true;
        std::get<physics::PhysicsComponent>(bundle).initial_velocity = {};
        drop::fill_drop_component(std::get<drop::DropComponent>(bundle), *stack, now);
        std::get<environment::LifetimeComponent>(bundle).lifetime = kNeverExpires;
        platform.item = entities::spawn_item_lazy(world, std::move(bundle));
        platform.state = kHolding;
      });
}

}  // namespace velmoran::modules::itemplatforms
