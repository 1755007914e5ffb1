#pragma once
// Lists of settings records ("zonespawner.records", "eventspawners.groups"):
// each element a table read by field name, or an array of one value per
// field in declaration order, handed back as a configuration of its own so
// that its fields read with the configuration's typed reads.
#include <span>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "utils/expected.h"

namespace velmoran::modules::spawner {

// The elements of the list at `key`; an error when the key is missing, holds
// no list, or an element is neither a table nor an array of exactly one value
// per field. A table element with a missing field reads as given: its reads
// of that field fail.
Expected<std::vector<Config>> read_record_list(const Config& config, std::string_view key,
                                               std::span<const std::string_view> fields);

// "<key>[<index>].<field>": how a fault names the field of one element.
std::string record_key(std::string_view key, std::size_t index, std::string_view field);

}  // namespace velmoran::modules::spawner
