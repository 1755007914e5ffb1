#include "modules/drop/settings.h"

#include <span>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::drop {
namespace {

constexpr settings::Key<DropLimits> kDropLimitKeys[] = {
    settings::field<&DropLimits::soft_limit>("drop.soft_limit"),
    settings::field<&DropLimits::hard_limit>("drop.hard_limit"),
    settings::field<&DropLimits::time_multiplier>("drop.time_multiplier"),
};

}  // namespace

DropLimits read_drop_limits(const Config& config) {
  DropLimits limits;
  settings::read_keys(std::span(kDropLimitKeys), limits, "", config);
  return limits;
}

std::vector<std::string_view> unusable_drop_limit_keys(const Config& config) {
  std::vector<std::string_view> keys;
  for (const std::string_view key : {"drop.soft_limit", "drop.hard_limit"}) {
    if (!config.get_uint(key)) keys.push_back(key);
  }
  if (!config.get_f64("drop.time_multiplier")) keys.push_back("drop.time_multiplier");
  return keys;
}

}  // namespace velmoran::modules::drop
