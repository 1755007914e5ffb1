#include "modules/drop/systems/drop_system.h"

#include <utility>

#include "entities/items.h"
#include "modules/drop/drop_rules.h"

namespace velmoran::modules::drop {
namespace {

template <class E>
void register_once(ecs::World& world, ecs::ReaderId& reader) {
  if (!reader.valid()) reader = world.fetch_mut<ecs::EventChannel<E>>().register_reader();
}

std::uint64_t spot_key(Vec2f position) {
  const auto [x, y] = spot_of(position);
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
}

}  // namespace

void DropSystem::add_to_spot(Vec2f position, Vec2f direction, const inventory::ItemStack& stack) {
  const auto [at, inserted] = spot_index_.try_emplace(spot_key(position), spot_count_);
  if (inserted) {
    if (spot_count_ == spots_.size()) spots_.emplace_back();
    Spot& spot = spots_[spot_count_++];
    spot.position = position;
    spot.direction = direction;
    spot.stacks.clear();
  }
  spots_[at->second].stacks.push_back(stack);
}

void DropSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    register_once<DropEvent>(world, drop_reader_);
    register_once<DropFromEntityEvent>(world, from_entity_reader_);

    spot_index_.clear();
    spot_count_ = 0;
    for (const DropEvent& event : world.fetch<ecs::EventChannel<DropEvent>>().read(drop_reader_)) {
      add_to_spot(event.position, event.direction, event.stack);
    }
    const auto& transforms = world.read<TransformComponent>();
    for (const DropFromEntityEvent& event :
         world.fetch<ecs::EventChannel<DropFromEntityEvent>>().read(from_entity_reader_)) {
      Vec2f position = event.position;
      // A gone entity, or one without a place, drops at the event's own position.
      if (const TransformComponent* transform = transforms.get(event.entity)) {
        position = {transform->position.value.x, transform->position.value.y};
      }
      add_to_spot(position, event.direction, event.stack);
    }
    if (spot_count_ == 0) return;

    static const Config kNoSettings;
    const Config* own = world.try_fetch<Config>();
    const Config& config = own != nullptr ? *own : kNoSettings;
    const double now = world.fetch<core::gameworld::Time>().total;
    auto& rates = world.fetch_mut<DropRateManager>();

    for (std::size_t s = 0; s < spot_count_; ++s) {
      Spot& spot = spots_[s];
      for (inventory::ItemStack& normalised : inventory::normalize_stacks_for_drop(std::move(spot.stacks))) {
        for (const inventory::ItemStack& stack : split_for_items(std::move(normalised))) {
          record_drop(rates, stack.kind(), now);
          entities::ItemBundle bundle = entities::build_item(entities::kItemSettingsPrefix, config);
          auto& transform = std::get<TransformComponent>(bundle);
          transform.position.value = {spot.position.x, spot.position.y};
          transform.position.dirty = true;
          std::get<physics::PhysicsComponent>(bundle).initial_velocity = {spot.direction.x, spot.direction.y};
          fill_drop_component(std::get<DropComponent>(bundle), stack, now);
          entities::spawn_item_lazy(world, std::move(bundle));
        }
      }
      spot.stacks.clear();
    }
  });
}

}  // namespace velmoran::modules::drop
