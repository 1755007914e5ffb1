#pragma once
// The packing of what is queued for one client into the frames it is sent.
#include "modules/network/components.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/packed.h"
#include "modules/network/shared_frames.h"

namespace velmoran::modules::network {

// Sends everything queued for the client, in queue order: its `outgoing`
// messages with its shared frames in their places among them, packed into
// PackedMessage batches of a little over 4 KiB, one delivery each. Both queues
// are emptied; a client without a connection only has them emptied, unencoded.
// `batch` is empty before and after (its buffers are kept for the next
// client). Without `shared` the client's shared frames are dropped. With
// `wakes` the client's connection task is woken with the others of the pass
// (deliver_frame).
void send_outgoing(NetworkComponent& network, const protos::FrameCodec& codec, protos::PackedBatch& batch,
                   const SharedFrames* shared, DeferredWakes* wakes = nullptr);

}  // namespace velmoran::modules::network
