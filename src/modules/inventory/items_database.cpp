#include "modules/inventory/items_database.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/argconfig/command_line.h"
#include "core/argconfig/config_json.h"
#include "core/argconfig/config_loader.h"
#include "core/argconfig/settings_reader.h"
#include "utils/log.h"
#include "utils/panic.h"

namespace velmoran::modules::inventory {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::inventory::database";

constexpr std::array<ItemType, 6> kCrateAndKeyKinds = {item::BronzeCrate, item::SilverCrate, item::GoldenCrate,
                                                       item::BronzeKey,   item::SilverKey,   item::GoldenKey};

// The process's own arguments, the program name left out.
std::vector<std::string> process_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < raw.size()) {
    const std::size_t end = raw.find('\0', start);
    args.push_back(raw.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());
  return args;
}

// The configuration build_items_database_from hands to the first use, set
// only while that call runs.
const Config* g_start_up_config = nullptr;

ItemsDatabase build_process_database() {
  std::optional<Config> loaded;
  if (g_start_up_config == nullptr) {
    const auto [overrides, config_dir] = item_settings_sources(process_arguments(), process_environment());
    auto config = load_configuration(overrides, config_dir);
    if (!config) panic(std::string(kUnwrapFailure) + ": " + config.error());
    loaded = std::move(*config);
  }
  auto database = load_items_database(loaded ? *loaded : *g_start_up_config);
  if (!database) panic(database.error());
  VLOG_INFO(kLogTarget, "Items database loaded: {} item records", database->records.size());
  return std::move(*database);
}

[[noreturn]] void missing_record(ItemType type) {
  panic("The items database has no record for item kind " + std::to_string(type) + " (" +
        std::string(item_type_name(record_kind_of(type))) + ")");
}

}  // namespace

ItemSettingsSources item_settings_sources(const std::vector<std::string>& args, const EnvLookup& env) {
  auto parsed = parse_command_line(args, env);
  if (!parsed) {
    VLOG_INFO(kLogTarget, "The items database leaves the command line out: it did not parse");
    parsed = parse_command_line({}, env);
    if (!parsed) return {};
  }
  ItemSettingsSources sources;
  if (parsed->present("override")) sources.overrides = parsed->values("override");
  sources.config_dir = parsed->value("config_dir");
  return sources;
}

bool is_crate_or_key_kind(ItemType type) {
  return std::find(kCrateAndKeyKinds.begin(), kCrateAndKeyKinds.end(), type) != kCrateAndKeyKinds.end();
}

ItemType record_kind_of(ItemType type) { return is_crate_or_key_kind(type) ? item::Log : type; }

Expected<ItemInfo> read_item_config(const Config& config, std::string_view prefix) {
  const std::string p(prefix);
  ItemInfo info;
  auto stack = config.get_uint(p + ".stack");
  if (!stack) return fail(stack.error());
  info.stack = *stack;
  info.personal = config.get_bool(p + ".personal").value_or(false);
  auto weight = config.get_f64(p + ".weight");
  if (!weight) return fail(weight.error());
  info.weight = static_cast<float>(*weight);
  info.repair_price = settings::get_i32(config, p + ".repair_price").value_or(0);
  info.durability = settings::get_i32(config, p + ".durability").value_or(-1);
  info.has_durability = info.durability >= 0;
  auto type = get_item_type_setting(config, p + ".item_type");
  if (!type) return fail(type.error());
  info.item_type = *type;
  auto action = read_item_action_config(config, p + ".item_action");
  if (!action) return fail(action.error());
  info.item_action = std::move(*action);
  return info;
}

Expected<ItemsDatabase> load_items_database(const Config& config) {
  const ConfigNode* items = config.node("items");
  if (items == nullptr || !items->is_table()) return fail("No items table found");
  ItemsDatabase database;
  for (const auto& [section, node] : items->entries) {
    Expected<ItemInfo> info = fail("");
    try {
      info = read_item_config(config, "items." + section);
    } catch (const ItemSettingsFatal& e) {
      return fail(e.what());
    }
    if (!info) return fail("Can't parse item: " + section + ", err: " + info.error());
    const ItemType type = info->item_type;
    database.records.insert_or_assign(type, std::move(*info));
  }
  return database;
}

const ItemsDatabase& items_database() {
  static const ItemsDatabase database = build_process_database();
  return database;
}

void build_items_database_from(const Config& config) {
  g_start_up_config = &config;
  (void)items_database();
  g_start_up_config = nullptr;
}

const ItemInfo* find_item_info(const ItemsDatabase& database, ItemType type) {
  const auto found = database.records.find(record_kind_of(type));
  return found == database.records.end() ? nullptr : &found->second;
}

const ItemInfo& item_info(const ItemsDatabase& database, ItemType type) {
  const ItemInfo* info = find_item_info(database, type);
  if (info == nullptr) missing_record(type);
  return *info;
}

ItemInfo item_info_cloned(const ItemsDatabase& database, ItemType type) {
  ItemInfo copy = item_info(database, type);
  copy.item_type = type;
  return copy;
}

std::optional<ItemInfo> find_item_record_in(const ItemsDatabase& database, ItemType type) {
  const ItemInfo* info = find_item_info(database, type);
  if (info == nullptr) return std::nullopt;
  ItemInfo copy = *info;
  copy.item_type = type;
  return copy;
}

const ItemInfo& item_info(ItemType type) { return item_info(items_database(), type); }
ItemInfo item_info_cloned(ItemType type) { return item_info_cloned(items_database(), type); }

std::optional<ItemInfo> find_item_record(ItemType type) { return find_item_record_in(items_database(), type); }

}  // namespace velmoran::modules::inventory
