#include "modules/drop/systems/drop_limit.h"

#include <algorithm>
#include <limits>

#include "core/ecs/join.h"

namespace velmoran::modules::drop {
namespace {

std::size_t kind_index(inventory::ItemType kind) { return static_cast<std::size_t>(kind); }

}  // namespace

DropLimitSystem::DropLimitSystem(DropLimits limits)
    : limits_(limits), counts_(std::size_t{std::numeric_limits<std::uint16_t>::max()} + 1, 0) {}

void DropLimitSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // The items on platforms, by entity index.
    held_.clear();
    if (world.has_storage<inventory::ItemPlatformComponent>()) {
      ecs::join(world.read<inventory::ItemPlatformComponent>()).each([&](const inventory::ItemPlatformComponent& p) {
        if (p.item) held_.push_back(*p.item);
      });
      std::sort(held_.begin(), held_.end(), [](ecs::Entity a, ecs::Entity b) { return a.index < b.index; });
    }
    const auto on_platform = [&](ecs::Entity e) {
      if (held_.empty()) return false;
      const auto at = std::lower_bound(held_.begin(), held_.end(), e,
                                       [](ecs::Entity a, ecs::Entity b) { return a.index < b.index; });
      return at != held_.end() && *at == e;
    };

    const auto& drops = world.read<DropComponent>();
    auto& lifetimes = world.write<environment::LifetimeComponent>();
    seen_kinds_.clear();
    ecs::join(world.entities(), drops, std::as_const(lifetimes))
        .each([&](ecs::Entity e, const DropComponent& drop, const environment::LifetimeComponent&) {
          if (on_platform(e)) return;
          std::uint64_t& count = counts_[kind_index(drop.item_type.value)];
          if (count++ == 0) seen_kinds_.push_back(drop.item_type.value);
        });
    if (seen_kinds_.empty()) return;

    const double faster = world.fetch<core::gameworld::Time>().delta * static_cast<double>(limits_.time_multiplier);
    ecs::join(world.entities(), drops, lifetimes)
        .each([&](ecs::Entity e, const DropComponent& drop, environment::LifetimeComponent& lifetime) {
          if (on_platform(e)) return;
          std::uint64_t& count = counts_[kind_index(drop.item_type.value)];
          if (count > limits_.hard_limit) {
            --count;
            lifetime.lifetime = 0.0;
          } else if (count > limits_.soft_limit) {
            --count;
            lifetime.lifetime -= faster;
          }
        });
    for (const inventory::ItemType kind : seen_kinds_) counts_[kind_index(kind)] = 0;
  });
}

}  // namespace velmoran::modules::drop
