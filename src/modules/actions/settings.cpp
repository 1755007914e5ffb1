#include "modules/actions/settings.h"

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
  if (const ConfigNode* node = config.node(key)) emitter.args = std::make_shared<const ConfigNode>(*node);
}

constexpr settings::Key<AOEEmitter> kKeys[] = {
    settings::field<&AOEEmitter::radius>(".aoe.radius"),
    {".aoe.action", &read_action},
    {".aoe.args", &read_args},
    settings::field<&AOEEmitter::timeout>(".aoe.timeout"),
    settings::field<&AOEEmitter::time_left>(".aoe.timeout"),
};

}  // namespace

void read_aoe_emitter_component(AOEEmitter& emitter, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kKeys), emitter, prefix, config);
}

}  // namespace velmoran::modules::actions
