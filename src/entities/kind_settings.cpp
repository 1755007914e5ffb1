/*
 * Turns configured kind names into kinds, keeping their order and any duplicates; a list read as
 * empty gives an empty vector, which callers can tell apart from the nullopt for no list.
 */
#include "entities/kind_settings.h"

#include "core/argconfig/settings_reader.h"

namespace velmoran::entities {

std::optional<std::vector<EntityType>> read_entity_kind_list(const Config& config, const std::string& key) {
  const auto names = settings::get_string_list(config, key);
  if (!names) return std::nullopt;
  std::vector<EntityType> kinds;
  kinds.reserve(names->size());
  for (const std::string& name : *names) {
    const auto kind = parse_entity_type(name);
    if (!kind) throw settings::SettingsError(key, "names no entity kind \"" + name + "\"");
    kinds.push_back(*kind);
  }
  return kinds;
}

}  // namespace velmoran::entities
