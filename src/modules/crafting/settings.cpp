/*
 * Turns settings sections and keys into the records the crafting stations, recipes and shop work
 * with. Trouble travels in two ways: a returned failure, or a thrown `settings::SettingsError`
 * that names a key. The "craft" and "shop" readers share one section walker that only throws, and
 * their entry points catch that error and return it as a failure. The smelter list uses both ways
 * on purpose, so its callers must be ready for the exception as well as the failure. Repair box
 * and smelter components are filled in place through key tables, a value that can't be used
 * leaving the field as it was.
 */
#include "modules/crafting/settings.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"
#include "modules/crafting/record_fields.h"

namespace velmoran::modules::crafting {
namespace {

using Json = nlohmann::json;

// One key feeds two fields: `repair_box_step` counts `timer` down and refills it from `timeout`,
// so without the second row the first period would run from the component's default instead of the
// configured one.
constexpr settings::Key<RepairComponent> kRepairKeys[] = {
    settings::field<&RepairComponent::timeout>(".repair.timeout"),
    settings::field<&RepairComponent::timer>(".repair.timeout"),
    settings::field<&RepairComponent::speed>(".repair.speed"),
};

// A failure returned by the list reader is dropped here and the old map stays whole. A
// `SettingsError` is not caught, so it leaves this function and ends the read. An empty list is a
// success and clears the map.
void read_map(const Config& config, const std::string& key, SmelterComponent& smelter) {
  if (auto recipes = read_smelter_recipes(config, key)) smelter.map = std::move(*recipes);
}

constexpr settings::Key<SmelterComponent> kSmelterKeys[] = {
    {".smelter.map", &read_map},
};

// An absent field or a value that is no string comes back as a failure, while a well-formed string
// that names no kind throws. `index` is the recipe's place in the list counted from 0, so the
// second recipe is reported as 1.
Expected<inventory::ItemType> read_recipe_item(const Json& recipe, const char* field, const std::string& key,
                                               std::size_t index) {
  const auto found = recipe.find(field);
  if (found == recipe.end()) return fail(recipe.dump() + " is missing \"" + field + "\" field");
  if (!found->is_string()) return fail(std::string("\"") + field + "\" is not an item name");
  const auto& name = found->get_ref<const std::string&>();
  const auto kind = inventory::parse_item_type(name);
  if (!kind) {
    throw settings::SettingsError(key, "smelter recipe " + std::to_string(index) + " names no item kind \"" + name + "\"");
  }
  return *kind;
}

// A required field: its absence is a configuration error, a wrong type only fails the list.
const Json* required(const Json& recipe, const char* field, const std::string& key, std::size_t index) {
  const auto found = recipe.find(field);
  if (found == recipe.end()) {
    throw settings::SettingsError(key, "smelter recipe " + std::to_string(index) + " is missing \"" + field + "\"");
  }
  // The pointer leads into `recipe` itself and holds only as long as that JSON value lives
  // unchanged.
  return &*found;
}

// Checks the type alone. The result is still signed and may be negative until `require_at_least`
// has seen it.
Expected<std::int64_t> read_count(const Json& value, const char* field) {
  const auto count = value.is_structured() ? std::nullopt : json_to_int(value);
  if (!count) return fail(std::string("\"") + field + "\" is not a count");
  return *count;
}

// A count the smelting cannot use is refused like a missing one: fewer than
// one source item per batch would divide by zero, a negative product would
// make negative stacks.
void require_at_least(std::int64_t count, std::int64_t least, const char* field, const std::string& key,
                      std::size_t index) {
  if (count >= least) return;
  throw settings::SettingsError(key, "smelter recipe " + std::to_string(index) + " has \"" + field + "\" " +
                                         std::to_string(count) + ", below " + std::to_string(least));
}

// The order of the steps decides which error wins. Both item names come first, then the presence
// of all three numbers, then their types and ranges. A recipe with a text `source_count` and no
// `timeout` therefore throws for the missing field rather than failing for the wrong type.
Expected<SmelterRecipe> read_recipe(const Json& recipe, const std::string& key, std::size_t index) {
  if (!recipe.is_object()) return fail("a smelter recipe must be a table");
  SmelterRecipe out;
  auto source = read_recipe_item(recipe, "source", key, index);
  if (!source) return fail(source.error());
  auto target = read_recipe_item(recipe, "target", key, index);
  if (!target) return fail(target.error());
  out.source = *source;
  out.target = *target;
  const Json* source_count = required(recipe, "source_count", key, index);
  const Json* target_count = required(recipe, "target_count", key, index);
  const Json* timeout = required(recipe, "timeout", key, index);
  auto sc = read_count(*source_count, "source_count");
  if (!sc) return fail(sc.error());
  auto tc = read_count(*target_count, "target_count");
  if (!tc) return fail(tc.error());
  require_at_least(*sc, 1, "source_count", key, index);
  require_at_least(*tc, 0, "target_count", key, index);
  // No range is applied to the time: `smelter_step` takes the largest of 0 and the matching
  // recipes' timeouts, so a negative one runs like 0.
  const auto seconds = timeout->is_structured() ? std::nullopt : json_to_f64(*timeout);
  if (!seconds) return fail("\"timeout\" is not a number");
  // These casts must follow the range checks: a count of -1 would turn into 2^64-1 here.
  out.source_count = static_cast<std::uint64_t>(*sc);
  out.target_count = static_cast<std::uint64_t>(*tc);
  out.timeout = static_cast<float>(*seconds);
  return out;
}

constexpr records::FieldRow<Recipe> kRecipeFields[] = {
    {"items", &records::items_field<Recipe, &Recipe::items>},
    {"count",
     [](const Json& value, Recipe& recipe) -> Expected<bool> {
       auto count = records::as_int(value, 1, std::numeric_limits<std::uint32_t>::max());
       if (!count) return fail(count.error());
       recipe.count = static_cast<std::uint64_t>(*count);
       return true;
     }},
    {"level", &records::level_field<Recipe, &Recipe::level>},
    {"unlock", &records::bool_field<Recipe, &Recipe::unlock>},
    {"event", &records::event_field<Recipe, &Recipe::event>},
};

// A row alone doesn't make its field required. `price` is demanded by the list that
// `read_shop_config` hands to `read_item_section`.
constexpr records::FieldRow<Product> kProductFields[] = {
    {"price",
     [](const Json& value, Product& product) -> Expected<bool> {
       auto price = records::as_int(value, 0, std::numeric_limits<std::int32_t>::max());
       if (!price) return fail(price.error());
       product.price = *price;
       return true;
     }},
    {"unlock", &records::bool_field<Product, &Product::unlock>},
    {"event", &records::event_field<Product, &Product::event>},
};

// Every entry of an item-keyed section read by `rows`.
template <class Record>
std::unordered_map<inventory::ItemType, Record> read_item_section(const Config& config, std::string_view section,
                                                                   std::span<const records::FieldRow<Record>> rows,
                                                                   std::initializer_list<std::string_view> required) {
  std::unordered_map<inventory::ItemType, Record> out;
  for (const auto& [name, node] : records::section_table(config, section).entries) {
    const std::string key = std::string(section) + "." + name;
    const auto kind = inventory::parse_item_type(name);
    if (!kind) throw settings::SettingsError(key, "Can't parse item type: " + name);
    for (const std::string_view field : required) {
      // A value that is no table skips this test, so that `read_record` reports its wrong type
      // instead of a missing field.
      if (node.value.is_object() && !node.value.contains(std::string(field))) {
        throw settings::SettingsError(key, "missing field `" + std::string(field) + "`");
      }
    }
    // If two names parse to the same kind, `emplace` keeps the record met first; the later one is
    // still read, so an error in it still counts.
    out.emplace(*kind, records::read_record(node.value, rows, key));
  }
  return out;
}

}  // namespace

namespace records {

// One bad element fails the whole list. The messages carry no key because `read_record` puts it in
// front, giving for example "craft.<name>.items: missing field `count`" in meaning, with the key
// passed separately to the error.
Expected<ItemAmounts> read_item_amounts(const Json& value) {
  if (!value.is_array()) return fail("invalid type: " + std::string(value.type_name()) + ", expected a sequence");
  ItemAmounts out;
  out.reserve(value.size());
  for (const Json& element : value) {
    if (!element.is_object()) return fail("invalid type: " + std::string(element.type_name()) + ", expected a map");
    const auto item = element.find("item");
    if (item == element.end()) return fail("missing field `item`");
    auto name = as_text(*item);
    if (!name) return fail(name.error());
    const auto kind = inventory::parse_item_type(*name);
    if (!kind) return fail("Can't parse item type: " + *name);
    const auto count_value = element.find("count");
    if (count_value == element.end()) return fail("missing field `count`");
    // A negative count would pay the player for building or crafting.
    auto count = as_int(*count_value, 0, std::numeric_limits<std::int64_t>::max());
    if (!count) return fail(count.error());
    // Lines naming one kind become one line of their sum: the checks test
    // and take each line on its own, so two lines of 10 logs would both be
    // passed by the same 10 logs.
    const auto same = std::find_if(out.begin(), out.end(), [&](const ItemAmount& line) { return line.item == *kind; });
    if (same == out.end()) {
      out.push_back(ItemAmount{*kind, *count});
    } else {
      constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
      // The room left is compared before adding, since signed overflow is undefined. With `kMost`
      // - 5 held and 10 to add, the held count exceeds `kMost` - 10 and the sum stops at `kMost`.
      // `*count` is never negative here, so the subtraction can't overflow either.
      same->count = same->count > kMost - *count ? kMost : same->count + *count;
    }
  }
  return out;
}

// The reference points into `config`, which must outlive its use.
const ConfigNode& section_table(const Config& config, std::string_view section) {
  const ConfigNode* node = config.node(section);
  if (node == nullptr) throw settings::SettingsError(std::string(section), "missing");
  if (!node->is_table()) throw settings::SettingsError(std::string(section), "invalid type: " + describe_value(*node) + ", expected a map");
  return *node;
}

}  // namespace records

Expected<Recipes> read_recipes_configuration(const Config& config) {
  try {
    // The first error ends the section, so callers get all recipes or none. `Recipe` is spelled
    // out because the span's element type can't be deduced from a plain array.
    return Recipes{read_item_section<Recipe>(config, "craft", kRecipeFields, {})};
  } catch (const settings::SettingsError& error) {
    return fail(error.what());
  }
}

Expected<Products> read_shop_config(const Config& config) {
  try {
    return Products{read_item_section<Product>(config, "shop", kProductFields, {"price"})};
  } catch (const settings::SettingsError& error) {
    return fail(error.what());
  }
}

void read_repair_component(RepairComponent& repair, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kRepairKeys), repair, prefix, config);
}

Expected<std::vector<SmelterRecipe>> read_smelter_recipes(const Config& config, std::string_view key) {
  const ConfigNode* node = config.node(key);
  if (node == nullptr) return fail("missing " + std::string(key));
  if (node->kind() != ConfigNode::Kind::array) return fail(std::string(key) + " is not a sequence");
  const std::string key_text(key);
  std::vector<SmelterRecipe> recipes;
  recipes.reserve(node->value.size());
  for (const Json& element : node->value) {
    // Each earlier element was either appended or ended the read, so `recipes.size()` equals the
    // current element's index.
    auto recipe = read_recipe(element, key_text, recipes.size());
    if (!recipe) return fail(recipe.error());
    recipes.push_back(*recipe);
  }
  return recipes;
}

void read_smelter_component(SmelterComponent& smelter, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kSmelterKeys), smelter, prefix, config);
}

}  // namespace velmoran::modules::crafting
