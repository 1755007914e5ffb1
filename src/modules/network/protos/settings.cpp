/*
 * Reads the one-byte frame mask from the configuration.
 */
#include "modules/network/protos/settings.h"

#include <string>

namespace velmoran::protos {

Expected<std::uint8_t> read_frame_mask(const Config& config) {
  const Expected<std::int64_t> value = config.get_int("network.frame_mask");
  if (!value) return fail(value.error());
  // Checked at full 64-bit width, because the cast below would quietly turn 256 into 0.
  if (*value < 0 || *value > 255) {
    return fail("network.frame_mask must be a number from 0 to 255, found " + std::to_string(*value));
  }
  return static_cast<std::uint8_t>(*value);
}

}  // namespace velmoran::protos
