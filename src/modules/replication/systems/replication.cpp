#include "modules/replication/systems/replication.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/protos/message_type.h"
#include "modules/network/protos/wire.h"
#include "modules/replication/component_blocks.h"
#include "modules/replication/private_data.h"

namespace velmoran::modules::replication {
namespace {

using network::NetworkComponent;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kSpectatorKind = 2;

// A proto3 varint field, left out at its default 0 as the message code does.
void append_varint_field(Bytes& out, std::uint32_t number, std::uint64_t value) {
  if (value == 0) return;
  protos::append_varint(out, protos::make_tag(number, protos::WireType::varint));
  protos::append_varint(out, value);
}

// Starts a frame at the end of `out`: the checksum byte (filled by `seal`)
// and the type byte.
std::size_t begin_frame(Bytes& out, protos::MessageType type) {
  const std::size_t start = out.size();
  out.push_back(0);
  out.push_back(static_cast<std::uint8_t>(type));
  return start;
}

// A margin that is not a finite number would make every view test fail
// (NaN) or take in the whole world (infinity): it counts as not given.
float read_view_margin(const Config& config) {
  const auto margin = config.get_f64("server.padding");
  const float narrowed = margin ? static_cast<float>(*margin) : ReplicationSystem::kDefaultViewMargin;
  return std::isfinite(narrowed) ? narrowed : ReplicationSystem::kDefaultViewMargin;
}

}  // namespace

ReplicationSystem::ReplicationSystem(const Config& config) : view_lists_(read_view_margin(config)) {}

void ReplicationSystem::setup(ecs::World& world) {
  register_block_storages(world);
  const std::span<const ComponentBlock> blocks = component_blocks();
  change_readers_.assign(blocks.size(), ecs::ReaderId{});
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    if (blocks[b].register_reader) change_readers_[b] = blocks[b].register_reader(world);
  }
  register_private_storages(world);
  // The storages are looked up again at the next collection.
  block_storages_.clear();
  storages_world_ = nullptr;
  world.register_component<NetworkComponent>();
  world.register_component<ReplicationControllerComponent>();
  world.register_component<entities::EntityTypeComponent>();
  world.register_component<hierarchy::ChildComponent>();
  world.register_component<id::IdComponent>();
}

void ReplicationSystem::run(ecs::World& world) {
  const core::gameworld::SystemTimer whole = core::gameworld::start_system_timer(timer_name);

  core::gameworld::timed_run(world, "ReplicationSystem_PrivateData", [&] {
    queue_private_data(world);
    ecs::join(world.write<NetworkComponent>()).each([](NetworkComponent& network) {
      network.entered_view.clear();
      network.left_view.clear();
      network.kept_in_view.clear();
    });
  });
  core::gameworld::timed_run(world, "ReplicationSystem_BuildLists", [&] { view_lists_.build(world); });
  core::gameworld::timed_run(world, "ReplicationSystem_Replication", [&] { replicate(world); });
  core::gameworld::timed_run(world, "ReplicationSystem_Cleanup", [&] { clear_change_flags(world); });

  thread_local core::gameworld::TimingRecords::Hint whole_hint;
  core::gameworld::record_timed_run(world, timer_name, whole.start, whole_hint);
}

ReplicationSystem::EntityFrames& ReplicationSystem::frames_of(ecs::Entity e) {
  if (e.index >= frames_by_index_.size()) frames_by_index_.resize(static_cast<std::size_t>(e.index) + 1);
  return frames_by_index_[e.index];
}

void ReplicationSystem::replicate(ecs::World& world) {
  scaffold_timer_ -= world.fetch<core::gameworld::Time>().delta;
  const bool scaffold_due = scaffold_timer_ < 0.0;
  ++run_;
  if (run_ == 0) {  // wrapped: no cached frame may look fresh
    frames_by_index_.assign(frames_by_index_.size(), EntityFrames{});
    run_ = 1;
  }

  collect_changes(world, scaffold_due);
  // The changes are collected (and cleared afterwards) whether or not anyone
  // is connected; frames are made for clients only.
  if (world.read<NetworkComponent>().size() == 0) {
    if (scaffold_due) scaffold_timer_ = kScaffoldInterval;
    return;
  }

  const protos::FrameCodec& codec = world.fetch<network::NetworkCodec>().codec;
  const auto& table = world.fetch<id::EntityTable>();
  // Live entities carry their id in IdComponent, which the entity table
  // mirrors; reading it by index spares a hash lookup per entity. An entity
  // that left the view may be dead already: its id comes from the table.
  const auto& ids = world.read<id::IdComponent>();
  const auto id_of_live = [&](ecs::Entity e) -> std::optional<std::uint64_t> {
    const id::IdComponent* id = ids.get(e);
    return id ? std::optional<std::uint64_t>(id->id) : std::nullopt;
  };
  const auto& kinds = world.read<entities::EntityTypeComponent>();
  Bytes& bytes = world.fetch_mut<network::SharedFrames>().bytes;
  const auto build_moment = std::chrono::steady_clock::now();
  const std::span<const ComponentBlock> blocks = component_blocks();

  // Closes the frame begun at `start`: seals it and records it, or drops it.
  const auto finish = [&](CachedFrame& cached, ecs::Entity e, std::size_t start, bool keep) {
    cached.run = run_;
    cached.generation = e.generation;
    cached.offset = static_cast<std::uint32_t>(start);
    cached.size = keep ? static_cast<std::uint32_t>(bytes.size() - start) : 0;
    if (keep) {
      codec.seal(std::span<std::uint8_t>(bytes.data() + start, cached.size));
    } else {
      bytes.resize(start);
    }
  };

  static constexpr CachedFrame kNothing{};
  const auto update_frame = [&](ecs::Entity e) -> const CachedFrame& {
    // An entity with no changed component costs this one test.
    if (e.index >= changed_now_.size() || changed_now_[e.index] == 0) return kNothing;
    EntityFrames& frames = frames_of(e);
    CachedFrame& cached = frames.update;
    if (fresh(cached, run_, e)) return cached;
    const std::optional<std::uint64_t> id = id_of_live(e);
    const std::size_t start = begin_frame(bytes, protos::MessageType::ReplicateUpdate);
    std::size_t made = 0;
    if (id) {
      FrameSink sink(codec, bytes, build_moment);
      for (std::uint64_t bits = frames.changed_blocks; bits != 0; bits &= bits - 1) {
        blocks[static_cast<std::size_t>(std::countr_zero(bits))].changed(world, e, sink);
      }
      made = sink.frames();
      if (made > 0) append_varint_field(bytes, 3, *id);
    }
    finish(cached, e, start, made > 0);
    return cached;
  };

  const auto add_frame = [&](ecs::Entity e) -> const CachedFrame& {
    CachedFrame& cached = frames_of(e).add;
    if (fresh(cached, run_, e)) return cached;
    const std::optional<std::uint64_t> id = id_of_live(e);
    const std::size_t start = begin_frame(bytes, protos::MessageType::ReplicateAdd);
    if (id) {
      FrameSink sink(codec, bytes, build_moment);
      for (const ComponentBlock& block : blocks) {
        if (block.full) block.full(world, e, sink);
      }
      append_varint_field(bytes, 3, *id);
      const entities::EntityTypeComponent* kind = kinds.get(e);
      append_varint_field(bytes, 4, kind ? static_cast<std::uint32_t>(kind->kind) : kSpectatorKind);
    }
    finish(cached, e, start, id.has_value());
    return cached;
  };

  const auto remove_frame = [&](ecs::Entity e) -> const CachedFrame& {
    CachedFrame& cached = frames_of(e).remove;
    if (fresh(cached, run_, e)) return cached;
    const std::optional<std::uint64_t> id = table.id_of(e);
    const std::size_t start = begin_frame(bytes, protos::MessageType::ReplicateRemove);
    if (id) append_varint_field(bytes, 1, *id);
    finish(cached, e, start, id.has_value());
    return cached;
  };

  const auto queue = [](NetworkComponent& network, const CachedFrame& frame) {
    if (frame.size > 0) network::queue_shared_frame(network, frame.offset, frame.size);
  };

  ecs::join(world.write<NetworkComponent>()).each([&](NetworkComponent& network) {
    for (const ecs::Entity e : network.kept_in_view) queue(network, update_frame(e));
    for (const ecs::Entity e : network.left_view) queue(network, remove_frame(e));
    for (const ecs::Entity e : network.entered_view) queue(network, add_frame(e));
  });

  if (scaffold_due) scaffold_timer_ = kScaffoldInterval;
}

void ReplicationSystem::collect_changes(ecs::World& world, bool scaffold_due) {
  const std::span<const ComponentBlock> blocks = component_blocks();
  changed_by_block_.resize(blocks.size());
  if (storages_world_ != &world || block_storages_.size() != blocks.size()) {
    block_storages_.assign(blocks.size(), nullptr);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      if (blocks[b].built()) block_storages_[b] = blocks[b].storage(world);
    }
    storages_world_ = &world;
  }
  // The table's marks are exactly the indices collected last run: those go
  // back to 0, not the whole table.
  for (const std::vector<std::uint32_t>& indices : changed_by_block_) {
    for (const std::uint32_t index : indices) changed_now_[index] = 0;
  }
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    std::vector<std::uint32_t>& indices = changed_by_block_[b];
    indices.clear();
    const ComponentBlock& block = blocks[b];
    if (!block.built() || (block.forms == BlockForms::throttled_changed_only && !scaffold_due)) continue;
    // A block without a change reader finds changes in its instances only:
    // with none there is nothing to find.
    if (!block.register_reader && block_storages_[b]->size() == 0) continue;
    block.collect_changed(world, b < change_readers_.size() ? change_readers_[b] : ecs::ReaderId{}, !collected_once_,
                          indices);
    for (const std::uint32_t index : indices) {
      if (index >= frames_by_index_.size()) frames_by_index_.resize(static_cast<std::size_t>(index) + 1);
      EntityFrames& frames = frames_by_index_[index];
      if (frames.changed_run != run_) {
        frames.changed_run = run_;
        frames.changed_blocks = 0;
      }
      frames.changed_blocks |= std::uint64_t{1} << b;
      if (index >= changed_now_.size()) changed_now_.resize(static_cast<std::size_t>(index) + 1);
      changed_now_[index] = 1;
    }
  }
  collected_once_ = true;
}

// Every instance with a change flag set was collected at the start of the
// replication phase (replication holds these components for writing, so
// nothing else changed them since); scaffolds keep theirs.
void ReplicationSystem::clear_change_flags(ecs::World& world) {
  const std::span<const ComponentBlock> blocks = component_blocks();
  for (std::size_t b = 0; b < blocks.size() && b < changed_by_block_.size(); ++b) {
    if (blocks[b].forms == BlockForms::full_and_changed && !changed_by_block_[b].empty()) {
      blocks[b].clear(world, changed_by_block_[b]);
    }
  }
}

}  // namespace velmoran::modules::replication
