#pragma once
// Frames encoded once and sent to many clients. A system that would build the
// same bytes for every client (replication: one entity's update seen by
// twenty players) appends the frame once to the `SharedFrames` resource and
// queues only a reference per client; the send pass copies the referenced
// bytes into each client's batch and empties the resource afterwards. A frame
// built for one client alone (its minimap) goes the same way when it should
// need no buffer of its own.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmoran::modules::network {

// One frame of `SharedFrames::bytes`, queued for a client. `before` is the
// length of the client's `outgoing` list when the reference was queued: the
// frame leaves after the first `before` messages of that list, so it keeps its
// place among the messages queued before and after it.
struct SharedFrameRef {
  std::uint32_t before = 0;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

// World resource: the shared frames queued since the last send pass, back to
// back (a system that runs after the pass leaves its frames for the next).
struct SharedFrames {
  std::vector<std::uint8_t> bytes;

  std::span<const std::uint8_t> frame(const SharedFrameRef& ref) const {
    return std::span<const std::uint8_t>(bytes).subspan(ref.offset, ref.size);
  }
};

}  // namespace velmoran::modules::network
