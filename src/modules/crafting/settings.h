#pragma once
// Readers of the repair box's and the smelter's settings.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "modules/crafting/components.h"
#include "utils/expected.h"

namespace velmoran::modules::crafting {

// The "craft" section: a table from the crafted kind's name to its recipe
// {"items": ingredients, a list of {"item": name, "count": n} tables, "count": items one
// craft makes (1 to 2^32-1, default 1), "level" (default 0), "unlock"
// (default false), "event" (a game event name, default none)}. A missing
// section or a malformed record fails naming the key.
Expected<Recipes> read_recipes_configuration(const Config& config);

// The "shop" section: a table from the kind's name to its product {"price":
// coins per item (0 to 2^31-1, required), "unlock", "event"}. A missing
// section or a malformed record fails naming the key.
Expected<Products> read_shop_config(const Config& config);

// "<prefix>.repair.timeout" into `timeout` and `timer` (a new box starts with
// a full countdown) and "<prefix>.repair.speed"; each missing or unusable
// value keeps its field.
void read_repair_component(RepairComponent& repair, std::string_view prefix, const Config& config);

// The list of smelter recipes at `key`: tables with "source" and "target"
// (item names), "source_count" (a whole number, at least 1), "target_count"
// (a whole number, not negative) and "timeout" (a number). A missing key, a
// value that is not a list of tables, a recipe without "source" or "target"
// or with a value of the wrong type fails. A recipe without "source_count",
// "target_count" or "timeout", with a count out of its range, or with an item
// name that names no item kind, throws settings::SettingsError naming `key`.
Expected<std::vector<SmelterRecipe>> read_smelter_recipes(const Config& config, std::string_view key);

// "<prefix>.smelter.map" into `map`, replaced only when the whole list reads.
void read_smelter_component(SmelterComponent& smelter, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::crafting
