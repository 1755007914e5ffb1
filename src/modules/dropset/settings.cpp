#include "modules/dropset/settings.h"

#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "backend_client/game_event_json.h"
#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::dropset {
namespace {

using Json = nlohmann::json;

constexpr std::pair<std::string_view, DropSetSchedule> kPlainSchedules[] = {
    {"allday", DropSetSchedule::allday},
    {"daily", DropSetSchedule::daily},
    {"nightly", DropSetSchedule::nightly},
};
constexpr std::pair<std::string_view, DropSetSchedule> kEventSchedules[] = {
    {"event", DropSetSchedule::event},
    {"nightlyevent", DropSetSchedule::nightlyevent},
    {"dailyevent", DropSetSchedule::dailyevent},
};

// "ty": a plain schedule's name, or {"<event schedule>": <game event kind>}.
Expected<DropSetType> read_drop_set_type(const Json& value) {
  if (value.is_string()) {
    const auto& name = value.get_ref<const std::string&>();
    for (const auto& [text, schedule] : kPlainSchedules) {
      if (name == text) return DropSetType{schedule, std::nullopt};
    }
    return fail("unknown drop-set type \"" + name + "\"");
  }
  if (value.is_object() && value.size() == 1) {
    const auto only = value.begin();
    const std::string& name = only.key();
    const Json& content = only.value();
    for (const auto& [text, schedule] : kEventSchedules) {
      if (name != text) continue;
      auto event = backend::read_game_event_kind(content);
      if (!event) return fail(event.error());
      return DropSetType{schedule, std::move(*event)};
    }
    return fail("unknown drop-set type \"" + name + "\"");
  }
  return fail("a drop-set type");
}

Expected<std::int32_t> read_i32(const Json& value) {
  const auto v = value.is_structured() ? std::nullopt : json_to_int(value);
  if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max()) {
    return fail("an signed 32 bit integer");
  }
  return static_cast<std::int32_t>(*v);
}

Expected<DropSet> read_drop_set_entry(const Json& table, std::uint64_t id, const std::string& key,
                                      const ItemRecordLookup& records) {
  if (!table.is_object()) return fail("a drop set must be a table");
  const auto missing = [&](std::string_view field) {
    return fail(table.dump() + " is missing \"" + std::string(field) + "\" field");
  };
  DropSet set;
  set.id = id;
  if (!table.contains("ty")) return missing("ty");
  auto type = read_drop_set_type(table["ty"]);
  if (!type) return fail(type.error());
  set.type = std::move(*type);
  if (!table.contains("%")) return missing("%");
  const std::pair<std::string_view, std::int32_t*> numbers[] = {
      {"%", &set.chance}, {"^", &set.limit}, {"#", &set.level}, {"$", &set.cost}};
  for (const auto& [field, out] : numbers) {
    const auto found = table.find(std::string(field));
    if (found == table.end()) continue;
    const auto value = read_i32(*found);
    if (!value) return fail(value.error());
    *out = *value;
  }
  // A negative weight would break the choice among sets for every death of
  // the kind; the entry is refused here instead.
  if (set.chance < 0) return fail("\"%\" holds a negative chance " + std::to_string(set.chance));
  for (const auto& [name, value] : table.items()) {
    if (name == "ty" || name == "%" || name == "^" || name == "#" || name == "$") continue;
    const auto kind = inventory::parse_item_type(name);
    if (!kind) {
      throw settings::SettingsError(key, "drop set " + std::to_string(id) + " names no item kind \"" + name + "\"");
    }
    const auto count = value.is_structured() ? std::nullopt : json_to_int(value);
    if (!count || *count < 0) return fail("\"" + name + "\" holds no item count");
    auto record = records(*kind);
    if (!record) return fail("no item record for \"" + name + "\"");
    // Crates and keys are read with the log record but stay what they are named.
    record->item_type = *kind;
    set.items.push_back(inventory::make_item_stack(std::move(*record), static_cast<std::uint64_t>(*count)));
  }
  return set;
}

// The lists read for the entities' components, by key, of one configuration
// (its revision): every entity of a kind gets the same table. The item records
// come from the process-wide database, which does not change once built.
class SharedSetLists {
 public:
  std::shared_ptr<const std::vector<DropSet>> find(const Config& config, const std::string& key) {
    const std::lock_guard lock(mutex_);
    if (revision_ != config.revision()) return nullptr;
    const auto found = lists_.find(key);
    return found == lists_.end() ? nullptr : found->second;
  }

  void keep(const Config& config, const std::string& key, std::shared_ptr<const std::vector<DropSet>> sets) {
    const std::lock_guard lock(mutex_);
    // Only the latest configuration's lists are kept.
    if (revision_ != config.revision()) {
      lists_.clear();
      revision_ = config.revision();
    }
    lists_[key] = std::move(sets);
  }

 private:
  std::mutex mutex_;
  std::uint64_t revision_ = 0;
  std::map<std::string, std::shared_ptr<const std::vector<DropSet>>, std::less<>> lists_;
};

SharedSetLists& shared_set_lists() {
  static SharedSetLists lists;
  return lists;
}

void read_sets(const Config& config, const std::string& key, DropSetComponent& drops) {
  SharedSetLists& shared = shared_set_lists();
  if (auto known = shared.find(config, key)) {
    drops.sets = DropSetList(std::move(known));
    return;
  }
  auto sets = read_drop_set_list(config, key, &inventory::find_item_record);
  if (!sets) return;
  auto table = std::make_shared<const std::vector<DropSet>>(std::move(*sets));
  shared.keep(config, key, table);
  drops.sets = DropSetList(std::move(table));
}

constexpr settings::Key<DropSetComponent> kKeys[] = {
    settings::field<&DropSetComponent::allowance>(".dropset.allowance"),
    settings::field<&DropSetComponent::prevent_bonus_allowance>(".dropset.prevent_bonus_allowance"),
    {".dropset.sets", &read_sets},
    settings::field<&DropSetComponent::experience>(".dropset.experience"),
    settings::field<&DropSetComponent::rate_limited>(".dropset.rate_limited"),
};

}  // namespace

Expected<std::vector<DropSet>> read_drop_set_list(const Config& config, std::string_view key,
                                                  const ItemRecordLookup& records) {
  const ConfigNode* node = config.node(key);
  if (node == nullptr) return fail("missing " + std::string(key));
  if (node->kind() != ConfigNode::Kind::array) return fail(std::string(key) + " is not a sequence");
  const std::string key_text(key);
  std::vector<DropSet> sets;
  sets.reserve(node->value.size());
  for (const Json& element : node->value) {
    auto set = read_drop_set_entry(element, sets.size(), key_text, records);
    if (!set) return fail(set.error());
    sets.push_back(std::move(*set));
  }
  return sets;
}

void read_dropset_component(DropSetComponent& drops, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kKeys), drops, prefix, config);
}

}  // namespace velmoran::modules::dropset
