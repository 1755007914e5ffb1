#pragma once
// The limits on lying items: per item kind, the items beyond `soft_limit`
// age faster by `time_multiplier` and those beyond `hard_limit` expire.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"

namespace velmoran::modules::drop {

struct DropLimits {
  std::uint64_t soft_limit = 0;
  std::uint64_t hard_limit = 0;
  float time_multiplier = 0.0f;
};

// "drop.soft_limit", "drop.hard_limit" (unsigned) and "drop.time_multiplier";
// a missing or unusable key reads as 0.
DropLimits read_drop_limits(const Config& config);

// The keys of read_drop_limits that are missing or unusable, in reading order.
std::vector<std::string_view> unusable_drop_limit_keys(const Config& config);

}  // namespace velmoran::modules::drop
