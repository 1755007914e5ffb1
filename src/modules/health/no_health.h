#pragma once
// The entities whose health is not above 0 (no number counts as none), kept
// up to date from the health storage's change announcements, for the systems
// that look for the dead every tick: the map's thousands of trees and stones
// hold their health for ever, and walking all of them each tick to find none
// dead was most of those systems' cost.
//
// Every write of a health value goes through a mutable access that announces
// it (nothing turns the health storage's announcements off but replication's
// clearing of its change flags, which leaves the values alone). So an entity
// whose health can have fallen to 0 or less has an announcement since the
// last update, or was in the set before; the set keeps an index while its
// health stays not above 0, and drops it once it is above 0 or gone.
// A join over the set therefore meets exactly the entities a join over all
// health components meets that are not above 0, in the same order.
//
// Each system holds its own (each has its own reader of the announcements).
#include <cstdint>
#include <vector>

#include "core/ecs/bitset.h"
#include "core/ecs/world.h"
#include "modules/health/components.h"

namespace velmoran::modules::health {

class NoHealthSet {
 public:
  void setup(ecs::World& world) {
    auto& healths = world.register_component<HealthComponent>();
    healths.unregister_reader(reader_);
    reader_ = healths.register_reader();
    indices_.clear();
    seeded_ = false;
  }
  void dispose(ecs::World& world) {
    if (world.has_storage<HealthComponent>()) world.write<HealthComponent>().unregister_reader(reader_);
  }

  // The indices of the health components that are not above 0, and a few
  // more at most (none that are above 0 or gone): join them with the health
  // storage and test the value as before.
  const ecs::BitSet& update(const ecs::World& world) {
    const auto& healths = world.read<HealthComponent>();
    if (!seeded_ || !reader_.valid()) {
      // The components made before the reader was registered.
      healths.mask().for_each([&](std::uint32_t index) { indices_.add(index); });
      seeded_ = true;
    }
    if (reader_.valid()) {
      for (const ecs::ComponentEvent& event : healths.read_events(reader_)) {
        if (event.kind != ecs::ComponentEventKind::removed) indices_.add(event.index);
      }
    }
    dropped_.clear();
    indices_.for_each([&](std::uint32_t index) {
      const HealthComponent* health = healths.get_index(index);
      if (health == nullptr || health->health.value > 0.0f) dropped_.push_back(index);
    });
    for (const std::uint32_t index : dropped_) indices_.remove(index);
    return indices_;
  }

 private:
  ecs::ReaderId reader_;
  bool seeded_ = false;
  ecs::BitSet indices_;
  std::vector<std::uint32_t> dropped_;  // reused between updates
};

}  // namespace velmoran::modules::health
