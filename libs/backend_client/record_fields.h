#pragma once
// Decoders of the value kinds that the backend records share (lists, maps,
// date-times), on top of the strict JSON tree. Internal to this library.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend_client/json_value.h"
#include "backend_client/utc_time.h"
#include "utils/expected.h"

namespace velmoran::backend::detail {

Expected<std::vector<std::int32_t>> json_int32_list(const JsonValue& value);
Expected<std::vector<std::string>> json_string_list(const JsonValue& value);
// Object of string keys to integers; a repeated key replaces the earlier entry.
Expected<std::unordered_map<std::string, std::int32_t>> json_string_int32_map(const JsonValue& value);
// Object whose keys are signed 32-bit decimal integers and whose values are
// integer arrays; a repeated key replaces the earlier entry.
Expected<std::unordered_map<std::int32_t, std::vector<std::int32_t>>> json_item_skin_map(const JsonValue& value);
Expected<UtcTime> json_date_time(const JsonValue& value);

void append_int32_list(std::string& out, const std::vector<std::int32_t>& list);
void append_item_skin_map(std::string& out, const std::unordered_map<std::int32_t, std::vector<std::int32_t>>& map);

}  // namespace velmoran::backend::detail
