#include "modules/dropset/settings.h"

#include <atomic>

#include "core/argconfig/settings_reader.h"
#include "utils/log.h"

namespace velmoran::modules::dropset {
namespace {

constexpr std::string_view kLogTarget = "velmoran::dropset";

void note_sets_not_read(const Config& config, const std::string& key, DropSetComponent&) {
  static std::atomic<bool> logged{false};
  if (config.contains(key) && !logged.exchange(true)) {
    VLOG_INFO(kLogTarget, "Drop-set records are not read yet: {} and the other drop-set lists are ignored", key);
  }
}

constexpr settings::Key<DropSetComponent> kKeys[] = {
    settings::field<&DropSetComponent::allowance>(".dropset.allowance"),
    settings::field<&DropSetComponent::prevent_bonus_allowance>(".dropset.prevent_bonus_allowance"),
    {".dropset.sets", &note_sets_not_read},
    settings::field<&DropSetComponent::experience>(".dropset.experience"),
    settings::field<&DropSetComponent::rate_limited>(".dropset.rate_limited"),
};

}  // namespace

void read_dropset_component(DropSetComponent& drops, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kKeys), drops, prefix, config);
}

}  // namespace velmoran::modules::dropset
