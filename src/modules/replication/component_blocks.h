#pragma once
// The catalogue of the public replicated components: for each, in block
// order, the full form (the whole state, for an entity entering a view), the
// changed form (only the dirty values, for an entity staying in view) and the
// clearing of its change flags. A block writes its component message as one
// encoded frame, wrapped as one element of the `messages` list of
// ReplicateAdd / ReplicateUpdate, straight into the entity's frame.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "modules/inventory/components.h"
#include "modules/network/protos/codec.h"

namespace velmoran::modules::replication {

// Where the blocks of one entity write: the bytes of the ReplicateAdd or
// ReplicateUpdate being built. Every component frame is appended as the
// element {msg: frame} of field 2 (`messages`).
class FrameSink {
 public:
  FrameSink(const protos::FrameCodec& codec, std::vector<std::uint8_t>& out,
            std::chrono::steady_clock::time_point build_moment)
      : codec_(codec), out_(out), build_moment_(build_moment) {}

  void append(protos::MessageType type, const protos::ProtoMessage& message);
  template <class M>
  void append(const M& message) {
    append(M::kMessageType, message);
  }

  std::size_t frames() const { return frames_; }
  // The moment the progress bars' elapsed times are measured at.
  std::chrono::steady_clock::time_point build_moment() const { return build_moment_; }

 private:
  const protos::FrameCodec& codec_;
  std::vector<std::uint8_t>& out_;
  std::chrono::steady_clock::time_point build_moment_;
  std::size_t frames_ = 0;
};

// When a block takes part.
enum class BlockForms : std::uint8_t {
  full_and_changed,
  // No full form; the changed form only on throttle ticks and never cleared
  // by replication (scaffolds).
  throttled_changed_only,
};

struct ComponentBlock {
  std::string_view component;
  BlockForms forms = BlockForms::full_and_changed;
  // Null for a component that does not exist in the server yet: the row keeps
  // its place in the block order until the component is built.
  void (*full)(const ecs::World& world, ecs::Entity entity, FrameSink& sink) = nullptr;
  // The changed form of an entity that collect_changed reported.
  void (*changed)(const ecs::World& world, ecs::Entity entity, FrameSink& sink) = nullptr;
  // Appends, in ascending order, the entity index of every instance in the
  // world with a change flag set; for a component whose writes count as
  // changes (bags), also of every instance added or written since `reader`
  // last read. For a component whose storage announces every write that can
  // set a flag (transforms, health), only the instances written since
  // `reader` last read are tested, unless `every_instance` (the first run,
  // for what was made before the reader was registered).
  void (*collect_changed)(const ecs::World& world, ecs::ReaderId reader, bool every_instance,
                          std::vector<std::uint32_t>& indices) = nullptr;
  // Clears the change flags of the instances at these indices, without
  // "modified" events: resetting flags changes nothing a tracker must see.
  void (*clear)(ecs::World& world, std::span<const std::uint32_t> indices) = nullptr;
  // Set for a component whose writes count as changes or are all announced:
  // registers the reader that collect_changed is given.
  ecs::ReaderId (*register_reader)(ecs::World& world) = nullptr;
  // The component's type index (ecs::type_index), which the replication
  // system's declared access must hold.
  std::uint32_t (*component_type)() = nullptr;
  // The component's storage in the world (registered by
  // register_block_storages).
  const ecs::StorageBase* (*storage)(const ecs::World& world) = nullptr;

  bool built() const { return changed != nullptr; }
};

// The 34 blocks in block order.
std::span<const ComponentBlock> component_blocks();

// Registers the storage of every component a built block reads (a world
// without some kind still replicates the others).
void register_block_storages(ecs::World& world);

// The names of the rows whose component does not exist yet, in block order.
std::vector<std::string_view> missing_block_components();

// A bag's slots as one list: the slot count n, then per slot its index, count,
// item kind and durability; an empty slot gives index, 0, 0, 0.
std::vector<std::int32_t> flatten_bag_grid(const inventory::Grid& grid);

}  // namespace velmoran::modules::replication
