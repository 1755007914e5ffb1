#include "modules/damage/settings.h"

#include <span>
#include <string>
#include <vector>

#include "core/argconfig/settings_reader.h"
#include "modules/tags/settings.h"
#include "utils/expected.h"

namespace velmoran::modules::damage {
namespace {

struct ReceivedTypes {
  bool damage = false;
  bool power = false;
};

// The named types, matched exactly; the first other word fails the whole list.
Expected<ReceivedTypes> parse_received_types(const Config& config, const std::string& key) {
  std::vector<std::string> names;
  if (auto list = settings::get_string_list(config, key)) {
    names = std::move(*list);
  } else if (auto text = config.get_string(key)) {
    names.push_back(std::move(*text));
  } else {
    return fail(text.error());
  }
  ReceivedTypes types;
  for (const std::string& name : names) {
    if (name == "damage") {
      types.damage = true;
    } else if (name == "power") {
      types.power = true;
    } else {
      return fail("Path '" + key + "' has string '" + name + "' which can't be parsed as DamageTypeReceiver");
    }
  }
  return types;
}

void read_received_types(const Config& config, const std::string& key, DamageReceiverComponent& receiver) {
  if (const auto types = parse_received_types(config, key)) {
    receiver.takes_damage = types->damage;
    receiver.takes_power = types->power;
  } else {
    settings::refuse_when_strict(config, key, "\"damage\", \"power\" or a list of them");
  }
}

constexpr settings::Key<DamageReceiverComponent> kReceiverKeys[] = {
    {".damage_receiver.types", &read_received_types},
};

constexpr settings::Key<MirrorDamageComponent> kMirrorKeys[] = {
    settings::field<&MirrorDamageComponent::value>(".mirror_damage.value"),
};

void read_shield_item(const Config& config, const std::string& key, BuiltInShieldComponent& shield) {
  if (const auto item = inventory::get_item_type_setting(config, key)) shield.item = *item;
}

constexpr settings::Key<BuiltInShieldComponent> kShieldKeys[] = {
    {".shield.item", &read_shield_item},
};

constexpr settings::Key<ExplosionComponent> kExplosionKeys[] = {
    settings::field<&ExplosionComponent::damage>(".explosion.damage"),
    settings::field<&ExplosionComponent::radius>(".explosion.radius"),
    settings::field<&ExplosionComponent::push>(".explosion.push"),
    settings::field<&ExplosionComponent::ignore_shield_chance>(".explosion.ignore_shield_chance"),
    settings::field<&ExplosionComponent::tag_mul>(".explosion.tag_mul"),
};

}  // namespace

void read_damage_receiver_types(DamageReceiverComponent& receiver, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kReceiverKeys), receiver, prefix, config);
}

void read_mirror_damage_component(MirrorDamageComponent& mirror, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kMirrorKeys), mirror, prefix, config);
}

void read_builtin_shield_component(BuiltInShieldComponent& shield, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kShieldKeys), shield, prefix, config);
}

void read_explosion_component(ExplosionComponent& explosion, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kExplosionKeys), explosion, prefix, config);
}

}  // namespace velmoran::modules::damage
