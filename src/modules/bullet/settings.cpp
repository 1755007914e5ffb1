#include "modules/bullet/settings.h"

#include <span>
#include <string>
#include <string_view>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::bullet {
namespace {

// Whether `text` is `name` (lower case) in any case of ASCII letters.
bool names(std::string_view text, std::string_view name) {
  if (text.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  return true;
}

// "normal" or "boomerang", in any case; another word keeps the mode.
void read_mode(const Config& config, const std::string& key, BulletComponent& bullet) {
  const auto text = config.get_string(key);
  if (!text) return;
  if (names(*text, "normal")) bullet.movement_mode = MovementMode::Normal;
  if (names(*text, "boomerang")) bullet.movement_mode = MovementMode::Boomerang;
}

void read_return_type(const Config& config, const std::string& key, BulletComponent& bullet) {
  if (auto kind = inventory::get_item_type_setting(config, key)) bullet.return_type = *kind;
}

// A damage kind's name in any case ("Range" is "range"); a word that names no
// kind ("ranged") keeps the kind.
void read_kind(const Config& config, const std::string& key, BulletComponent& bullet) {
  const auto text = config.get_string(key);
  if (!text) return;
  if (const auto kind = damage::parse_damage_kind(*text)) bullet.tag = *kind;
}

void read_collider(const Config& config, const std::string& key, BulletComponent& bullet) {
  if (auto entry = actions::read_action_entries(config, key)) bullet.collider = std::move(*entry);
}

void read_death(const Config& config, const std::string& key, BulletComponent& bullet) {
  if (auto entry = actions::read_action_entries(config, key)) bullet.death = std::move(*entry);
}

constexpr settings::Key<BulletComponent> kKeys[] = {
    settings::field<&BulletComponent::critical_chance>(".bullet.critical_chance"),
    settings::field<&BulletComponent::angular_speed>(".bullet.angular_speed"),
    {".bullet.movement_mode", &read_mode},
    {".bullet.return_type", &read_return_type},
    {".bullet.tag", &read_kind},
    {".bullet.collider", &read_collider},
    {".bullet.death", &read_death},
};

}  // namespace

void read_bullet_settings(BulletComponent& bullet, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kKeys), bullet, prefix, config);
}

}  // namespace velmoran::modules::bullet
