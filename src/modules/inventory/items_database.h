#pragma once
// The items database: every item kind's fixed record (stack limit, personal
// flag, weight, repair price, durability, action), read once from the
// `items` table of the settings and never changed afterwards.
//
// The process-wide database is built on its first use from the process's own
// command line (--override, --config-dir) and the settings folder; a broken
// items table stops the process there. Lookups then take no lock.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/argconfig/command_line.h"
#include "core/argconfig/config.h"
#include "modules/inventory/item_actions.h"
#include "modules/inventory/item_info.h"
#include "utils/expected.h"

namespace velmoran::modules::inventory {

struct ItemsDatabase {
  // One record per kind, keyed by the record's own `item_type`.
  std::unordered_map<ItemType, ItemInfo> records;
};

// The crate and key kinds (bronze, silver, golden crate and key) have no
// record of their own: their lookups answer with the record of "log".
bool is_crate_or_key_kind(ItemType type);
// The kind whose record a lookup of `type` answers with.
ItemType record_kind_of(ItemType type);

// One item's record from ".stack", ".personal", ".weight", ".repair_price",
// ".durability", ".item_type" and the ".item_action" section under `prefix`.
// Throws ItemSettingsFatal as read_item_action_config (item_actions.h).
Expected<ItemInfo> read_item_config(const Config& config, std::string_view prefix);

// The database from the configuration's `items` table. Errors:
// "No items table found" (no table at `items`), "Can't parse item: <section>,
// err: <error>" (a section that does not read), or a text beginning with
// kUnwrapFailure. Two sections of one kind leave one of them.
Expected<ItemsDatabase> load_items_database(const Config& config);

// The process-wide database; built on first use (see above).
const ItemsDatabase& items_database();

// Where the process-wide database reads its settings on first use: the
// --override files and --config-dir of the process's arguments (`args`,
// the program name left out) and environment. Arguments that do not parse
// (a test runner's own flags) are left out, the environment still counts.
struct ItemSettingsSources {
  std::optional<std::vector<std::string>> overrides;
  std::optional<std::string> config_dir;
};
ItemSettingsSources item_settings_sources(const std::vector<std::string>& args, const EnvLookup& env);

// Builds the process-wide database from `config` unless it is built already
// (then nothing changes). For the server's start-up, which has loaded the
// configuration from the same command line, environment and settings folder
// just before: the settings are not read and merged a second time. A broken
// items table stops the process as on first use.
void build_items_database_from(const Config& config);

// Lookups with the crate and key rule applied. The shared record of a crate or
// key kind is that of logs, `item_type` included; the owned copies below are
// made for new stacks and carry the kind asked for, so a crate stays a crate.
// The record, or nullptr when the database holds none for the kind.
const ItemInfo* find_item_info(const ItemsDatabase& database, ItemType type);
// The record; stops the process naming the kind when there is none (every
// kind handed to it must be configured).
const ItemInfo& item_info(const ItemsDatabase& database, ItemType type);
// An owned copy of the record with `item_type` = `type`; stops the process as item_info.
ItemInfo item_info_cloned(const ItemsDatabase& database, ItemType type);
// The same copy, or nothing when the kind has none.
std::optional<ItemInfo> find_item_record_in(const ItemsDatabase& database, ItemType type);

// The same against the process-wide database.
const ItemInfo& item_info(ItemType type);
ItemInfo item_info_cloned(ItemType type);
// An owned copy of the process-wide record, or nothing when the kind has none
// (for settings readers that refuse a setting naming an unconfigured kind).
std::optional<ItemInfo> find_item_record(ItemType type);

}  // namespace velmoran::modules::inventory
