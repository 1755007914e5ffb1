#include "modules/crafting/settings.h"

#include <span>
#include <string>
#include <utility>

#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::crafting {
namespace {

using Json = nlohmann::json;

constexpr settings::Key<RepairComponent> kRepairKeys[] = {
    settings::field<&RepairComponent::timeout>(".repair.timeout"),
    settings::field<&RepairComponent::timer>(".repair.timeout"),
    settings::field<&RepairComponent::speed>(".repair.speed"),
};

void read_map(const Config& config, const std::string& key, SmelterComponent& smelter) {
  if (auto recipes = read_smelter_recipes(config, key)) smelter.map = std::move(*recipes);
}

constexpr settings::Key<SmelterComponent> kSmelterKeys[] = {
    {".smelter.map", &read_map},
};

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
  return &*found;
}

Expected<std::uint64_t> read_count(const Json& value, const char* field) {
  const auto count = value.is_structured() ? std::nullopt : json_to_int(value);
  if (!count || *count < 0) return fail(std::string("\"") + field + "\" is not a count");
  return static_cast<std::uint64_t>(*count);
}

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
  const auto seconds = timeout->is_structured() ? std::nullopt : json_to_f64(*timeout);
  if (!seconds) return fail("\"timeout\" is not a number");
  out.source_count = *sc;
  out.target_count = *tc;
  out.timeout = static_cast<float>(*seconds);
  return out;
}

}  // namespace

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
