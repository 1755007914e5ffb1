/*
 * Turns each element of a settings list into a JSON object, writes that object out as text and
 * parses the text into a separate Config. The first element that can't be read ends the whole
 * read, so a caller gets a full list or an error.
 */
#include "modules/spawner/record_list.h"

#include <string>

#include "core/argconfig/config_json.h"

namespace velmoran::modules::spawner {

Expected<std::vector<Config>> read_record_list(const Config& config, std::string_view key,
                                               std::span<const std::string_view> fields) {
  // This test comes first because the lines below use the node and its list without a check.
  if (auto size = config.get_array_size(key); !size) return fail(size.error());
  const ConfigNode* node = config.node(key);
  std::vector<Config> records;
  records.reserve(node->value.size());
  std::size_t index = 0;
  for (const nlohmann::json& element : node->value) {
    nlohmann::json table;
    if (element.is_object()) {
      table = element;
    } else if (element.is_array() && element.size() == fields.size()) {
      // Values pair with names by position: fields "a", "b" and the element [3, 7] give {"a": 3,
      // "b": 7}.
      table = nlohmann::json::object();
      for (std::size_t i = 0; i < fields.size(); ++i) table[std::string(fields[i])] = element[i];
    } else {
      return fail(std::string(key) + "[" + std::to_string(index) + "] is no record");
    }
    auto record = Config::from_json_text(table.dump(), key);
    if (!record) return fail(record.error());
    records.push_back(std::move(*record));
    ++index;
  }
  return records;
}

std::string record_key(std::string_view key, std::size_t index, std::string_view field) {
  return std::string(key) + "[" + std::to_string(index) + "]." + std::string(field);
}

}  // namespace velmoran::modules::spawner
