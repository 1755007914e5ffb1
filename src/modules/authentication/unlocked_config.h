#pragma once
// Readers of the settings behind unlocks: one `Unlockable` in its settings
// form, the rank unlock entries of the section "unlocked" and the item kind
// lists they use. Every error names the key it was read at; the loader's
// errors stop the start-up.
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/argconfig/config.h"
#include "modules/authentication/unlocks.h"
#include "utils/expected.h"

namespace velmoran::modules::authentication {

// A table {"ty": variant, "content": payload} (keys in either order) or a
// two-element array [variant, payload]. The variant is its exact name
// ("Item", "Building", "Skin", "ItemSkin") or its index 0-3; Item and
// Building take a kind name, Skin a signed 32-bit integer, ItemSkin an array
// [item kind name, signed 32-bit integer].
Expected<Unlockable> read_unlockable(const Config& config, std::string_view key);
// The same from a JSON text.
Expected<Unlockable> parse_unlockable(std::string_view json);
// The same from a JSON value (an action's arguments).
Expected<Unlockable> read_unlockable_value(const nlohmann::json& value);

// The list of item kind names at `key` (any letter case).
Expected<std::vector<inventory::ItemType>> read_item_kind_list(const Config& config, std::string_view key);

// One entry: `<prefix>.ty` (an integer 0 to 2,147,483,647), `<prefix>.craft`
// (item kind names) and `<prefix>.buildings` (entity kind names), all required.
Expected<UnlockedEntry> read_unlocked_conf(const Config& config, std::string_view prefix);

// Every entry of the table at `key`, by its ty; of two entries with one ty the
// later in the table's order (ascending names) stays.
Expected<UnlockedRecipesConfiguration> read_unlocked_table(const Config& config, std::string_view key);

// The section "unlocked".
Expected<UnlockedRecipesConfiguration> load_unlocked_config(const Config& config);

}  // namespace velmoran::modules::authentication
