#pragma once
// The one place where what the game queued for its clients during a tick
// leaves the world. Each pass, in this order:
//   1. moves the id-addressed messages to the `outgoing` lists of the clients
//      they name, keeping the undeliverable ones for their remaining passes;
//   2. packs every client's `outgoing` messages, with its shared frames in
//      their places among them, in ascending entity index, into
//      PackedMessage batches of a little over 4 KiB, one delivery each, then
//      empties `SharedFrames`;
//   3. sends every queued broadcast as one unbatched frame per recipient;
//   4. wakes the connection tasks of every client sent to, in one go.
// So a broadcast queued in a tick reaches a client after that tick's batches.
#include <cstddef>
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/network/protos/packed.h"
#include "modules/spatial/resources.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::network {

// An inclusive rectangle of spatial hash cells.
struct CellRange {
  std::size_t first_column = 0;
  std::size_t last_column = 0;
  std::size_t first_row = 0;
  std::size_t last_row = 0;
};

// The cells holding every position whose distance from (x, y) is below
// `reach`. The hash files a position under the cell of ceil(p / cell size) on
// each axis, clamped into the grid, which never decreases as p grows; so the
// columns run from the cell of x - reach to the cell of x + reach, rows
// likewise. This holds in 32-bit floats too: a float distance below `reach`
// means |p - x| < reach, and rounding x - reach cannot pass a float p that
// lies above it. A NaN point gives cell 0 on that axis.
CellRange area_cells(const spatial::SpatialHash& hash, float x, float y, float reach);

class NetworkSendSystem {
 public:
  static constexpr std::string_view name = "network_send";
  static constexpr std::string_view timer_name = "NetworkSendSystem";
  using Reads = ecs::Types<NetworkCodec, id::EntityTable, TransformComponent, spatial::SpatialHash, teams::TeamManager>;
  using Writes = ecs::Types<NetworkComponent, AddressedMessageQueue, NetworkBroadcastQueue, SharedFrames,
                            core::gameworld::PerfStatistics>;

  void run(ecs::World& world);

 private:
  void move_addressed_messages(ecs::World& world);
  void send_batches(ecs::World& world, const protos::FrameCodec& codec);
  void send_broadcasts(ecs::World& world, const protos::FrameCodec& codec);
  void send_to_area(ecs::World& world, const BroadcastToArea& area, const Bytes& frame);
  void send_to_viewers(ecs::World& world, ecs::Entity entity, const Bytes& frame);
  void send_to_team(ecs::World& world, ecs::Entity entity, const Bytes& frame);

  // The batch being built for the current client; empty between clients, its
  // buffers kept from pass to pass.
  protos::PackedBatch pending_;
  // The broadcasts being sent; swapped with the queue's list so both keep their capacity.
  std::vector<NetworkBroadcastMessageType> broadcasts_;
  // The frame of a broadcast queued as a message, encoded over the last one's.
  Bytes broadcast_frame_;
  // Entities of the cells searched by one area broadcast.
  std::vector<ecs::Entity> area_candidates_;
  // The wake-ups of the connection tasks sent to in the pass, run at its end.
  DeferredWakes wakes_;
  // Half the widest viewport among connected clients, found at the pass's
  // first area broadcast; negative until then.
  float widest_half_view_ = -1.0f;
};

}  // namespace velmoran::modules::network
