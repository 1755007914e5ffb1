/*
 * Fills an area emitter from configuration through a table that ties each key suffix to a field or
 * a reader function. The custom readers leave the emitter's present value alone when their key
 * gives nothing.
 */
#include "modules/actions/settings.h"

#include <cmath>
#include <span>
#include <string>

#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::actions {
namespace {

void read_action(const Config& config, const std::string& key, AOEEmitter& emitter) {
  if (auto text = read_config_string(config, key)) emitter.action = std::move(*text);
}

void read_args(const Config& config, const std::string& key, AOEEmitter& emitter) {
  // The node is copied once into a shared value; action handlers compare that pointer to tell
  // whether they have already parsed the arguments.
  if (const ConfigNode* node = config.node(key)) emitter.args = std::make_shared<const ConfigNode>(*node);
}

// The countdown is clamped to [0, period] each tick, which needs a period of
// 0 or more: a negative or not-a-number period stops start-up.
void read_period(const Config& config, const std::string& key, AOEEmitter& emitter) {
  const auto read = config.get_f64(key);
  if (!read) return;
  const double period = *read;
  // NaN needs its own test because `period < 0.0` is false for it.
  if (std::isnan(period) || period < 0.0) {
    throw settings::SettingsError(key, "an emitter period must be 0 or more seconds, not " + std::to_string(period));
  }
  emitter.timeout = period;
  // A timeout of 2.5 sets both fields to 2.5, so the first countdown starts from a full period.
  emitter.time_left = period;
}

constexpr settings::Key<AOEEmitter> kKeys[] = {
    settings::field<&AOEEmitter::radius>(".aoe.radius"),
    {".aoe.action", &read_action},
    {".aoe.args", &read_args},
    {".aoe.timeout", &read_period},
};

}  // namespace

void read_aoe_emitter_component(AOEEmitter& emitter, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kKeys), emitter, prefix, config);
}

}  // namespace velmoran::modules::actions
