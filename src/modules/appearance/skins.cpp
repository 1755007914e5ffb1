#include "modules/appearance/skins.h"

#include <fmt/format.h>

#include "utils/text.h"

namespace velmoran::modules::appearance {

Expected<SkinKind> parse_skin_name(std::string_view name) {
  const std::string lower = to_lower_unicode(name);
  for (std::size_t i = 0; i < kSkinNames.size(); ++i) {
    if (kSkinNames[i] == lower) return static_cast<SkinKind>(i);
  }
  return fail("no match");
}

Expected<SkinEntry> read_skin_entry(const Config& config, std::string_view path) {
  SkinEntry entry;
  auto ty_text = config.get_string(fmt::format("{}.ty", path));
  if (!ty_text) return fail(ty_text.error());
  auto ty = parse_skin_name(*ty_text);
  if (!ty) return fail("Can't parse skin type");
  entry.ty = *ty;
  auto locked = config.get_bool(fmt::format("{}.locked", path));
  if (!locked) return fail(locked.error());
  entry.locked = *locked;
  auto official = config.get_bool(fmt::format("{}.only_official_servers", path));
  if (!official) return fail(official.error());
  entry.only_official_servers = *official;
  entry.ad_skin = config.bool_or(fmt::format("{}.ad_skin", path), false);
  return entry;
}

Expected<WeaponSkin> read_weapon_skin_entry(const Config& config, std::string_view path) {
  WeaponSkin skin;
  auto item = inventory::get_item_type_setting(config, fmt::format("{}.item_type", path));
  if (!item) return fail(item.error());
  skin.item_type = *item;
  const std::string id_key = fmt::format("{}.id", path);
  auto id = config.get_int(id_key);
  if (!id) return fail(id.error());
  if (*id < INT32_MIN || *id > INT32_MAX) return fail(fmt::format("{}: not a 32-bit integer", id_key));
  skin.id = static_cast<std::int32_t>(*id);
  for (auto [name, field] : {std::pair{"premium", &skin.premium}, std::pair{"locked", &skin.locked},
                             std::pair{"only_official_servers", &skin.only_official_servers}}) {
    auto value = config.get_bool(fmt::format("{}.{}", path, name));
    if (!value) return fail(value.error());
    *field = *value;
  }
  return skin;
}

namespace {

// Reads every entry of the table at `key` with `read`, handing each to `insert`.
template <class Read, class Insert>
Expected<bool> read_table(const Config& config, std::string_view key, Read read, Insert insert) {
  auto names = config.get_table_keys(key);
  if (!names) return fail(fmt::format("{}: {}", key, names.error()));
  for (const std::string& name : *names) {
    auto entry = read(config, fmt::format("{}.{}", key, name));
    if (!entry) return fail(entry.error());
    insert(name, std::move(*entry));
  }
  return true;
}

}  // namespace

Expected<std::unordered_map<SkinKind, SkinEntry>> read_skins_table(const Config& config, std::string_view key) {
  std::unordered_map<SkinKind, SkinEntry> map;
  auto done = read_table(config, key, read_skin_entry,
                         [&](const std::string&, SkinEntry entry) { map.insert_or_assign(entry.ty, entry); });
  if (!done) return fail(done.error());
  return map;
}

Expected<std::unordered_map<std::string, WeaponSkin>> read_weapon_skins_table(const Config& config,
                                                                               std::string_view key) {
  std::unordered_map<std::string, WeaponSkin> map;
  auto done = read_table(config, key, read_weapon_skin_entry,
                         [&](const std::string& name, WeaponSkin skin) { map.insert_or_assign(name, skin); });
  if (!done) return fail(done.error());
  return map;
}

Expected<Skins> load_skins(const Config& config) {
  auto map = read_skins_table(config, "skins");
  if (!map) return fail(map.error());
  return Skins{std::move(*map)};
}

Expected<WeaponSkins> load_weapon_skins(const Config& config) {
  auto map = read_weapon_skins_table(config, "weapon-skins");
  if (!map) return fail(map.error());
  return WeaponSkins{std::move(*map)};
}

}  // namespace velmoran::modules::appearance
