#pragma once
// The codec's settings, read once at start-up.
#include <cstdint>

#include "core/argconfig/config.h"
#include "utils/expected.h"

namespace velmoran::protos {

// `network.frame_mask`: the frame mask shared with the game clients, 0-255.
Expected<std::uint8_t> read_frame_mask(const Config& config);

}  // namespace velmoran::protos
