#pragma once
// Readers of the "skins" and "weapon-skins" settings sections. Each section is
// a table of named entries; an entry N is read from the keys under
// "<section>.N". Any error is a start-up error: the map read so far is dropped.
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/argconfig/config.h"
#include "modules/appearance/components.h"
#include "utils/expected.h"

namespace velmoran::modules::appearance {

// The skin of a name, compared after lower-casing the whole text; fails with
// "no match".
Expected<SkinKind> parse_skin_name(std::string_view name);

// Keys ty (a skin name), locked, only_official_servers and the optional
// ad_skin (false when missing or unreadable).
Expected<SkinEntry> read_skin_entry(const Config& config, std::string_view path);
// Keys item_type, id, premium, locked, only_official_servers, read in that
// order; the first failing key is the error.
Expected<WeaponSkin> read_weapon_skin_entry(const Config& config, std::string_view path);

// Entries keyed by their skin kind; a later entry of the same kind replaces
// the earlier one.
Expected<std::unordered_map<SkinKind, SkinEntry>> read_skins_table(const Config& config, std::string_view key);
// Entries keyed by their name.
Expected<std::unordered_map<std::string, WeaponSkin>> read_weapon_skins_table(const Config& config,
                                                                               std::string_view key);

// The world resources, from the sections "skins" and "weapon-skins".
Expected<Skins> load_skins(const Config& config);
Expected<WeaponSkins> load_weapon_skins(const Config& config);

}  // namespace velmoran::modules::appearance
