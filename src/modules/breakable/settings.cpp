#include "modules/breakable/settings.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "core/argconfig/finite_settings.h"
#include "core/argconfig/settings_reader.h"
#include "core/deserializeable/records.h"
#include "modules/inventory/item_kinds.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::breakable {

void read_break_config(BreakComponent& component, std::string_view prefix, const Config& config,
                       const ItemRecordLookup& records) {
  const std::string base(prefix);
  if (auto damage = settings::get_finite_f32(config, base + ".break.damage")) component.damage = *damage;
  const auto make_stack = [&](inventory::ItemType kind, std::int64_t count) -> std::optional<inventory::ItemStack> {
    std::optional<inventory::ItemInfo> record = records(kind);
    if (!record) return std::nullopt;
    // A count below 0 is no count at all.
    return inventory::make_item_stack(std::move(*record), static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0)));
  };
  // A name that names no item kind is a mistake in the settings, not a value
  // to skip: the object would burst into less than its section says.
  const std::string drop_key = base + ".break.drop";
  const auto parse = [&](std::string_view name) {
    auto kind = inventory::parse_item_type(name);
    if (!kind) throw settings::SettingsError(drop_key, "names no item kind \"" + std::string(name) + "\"");
    return kind;
  };
  if (auto drop = read_break_drop_setting(config, drop_key, parse, make_stack)) {
    component.drop = std::move(*drop);
  }
}

void read_break_config(BreakComponent& component, std::string_view prefix, const Config& config) {
  read_break_config(component, prefix, config, &inventory::find_item_record);
}

}  // namespace velmoran::modules::breakable
