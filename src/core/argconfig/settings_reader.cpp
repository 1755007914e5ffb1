/*
 * Turns configuration values into checked C++ types on top of Config, with three ways of handling
 * a value that does not fit. The get_ functions hand back an Expected carrying the error, and the
 * tuning_ functions log a warning and give 0. Readers that keep a preset call refuse_when_strict
 * after a failed conversion, and it throws only while a per-thread count of live StrictReads
 * objects is above zero.
 */
#include "core/argconfig/settings_reader.h"

#include <limits>

#include "core/argconfig/config_json.h"
#include "utils/log.h"

namespace velmoran::settings {
namespace {

bool fits_i32(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// The pointer leads into the config's own node, not to a copy, so it must not outlive that node.
Expected<const nlohmann::json*> list_at(const Config& config, std::string_view key) {
  const ConfigNode* node = config.node(key);
  if (!node) return fail("missing " + std::string(key));
  if (node->kind() != ConfigNode::Kind::array) return fail(std::string(key) + " is not a sequence");
  return &node->value;
}

constexpr std::string_view kLogTarget = "velmoran::settings";

// A count rather than a flag, so scopes can nest: with two alive, ending the inner one leaves 1
// and strict reading stays on.
thread_local int strict_depth = 0;

void warn_tuning_zero(std::string_view key) {
  VLOG_WARN(kLogTarget, "Setting {} is missing or not a number: it counts as 0", key);
}

}  // namespace

StrictReads::StrictReads() { ++strict_depth; }
StrictReads::~StrictReads() { --strict_depth; }
bool StrictReads::active() { return strict_depth > 0; }

void refuse_when_strict(const Config& config, std::string_view key, std::string_view expected) {
  if (strict_depth == 0) return;
  const ConfigNode* node = config.node(key);
  // Callers arrive here after a failed conversion, so a node that exists holds an unsuitable
  // value, while no node means the key is absent.
  if (node == nullptr) return;
  throw SettingsError(std::string(key), describe_value(*node) + " in " + node->origin() + " is not " +
                                            std::string(expected));
}

float tuning_f32(const Config& config, std::string_view key) {
  if (const auto v = config.get_f64(key)) return static_cast<float>(*v);
  warn_tuning_zero(key);
  return 0.0f;
}

double tuning_f64(const Config& config, std::string_view key) {
  if (const auto v = config.get_f64(key)) return *v;
  warn_tuning_zero(key);
  return 0.0;
}

std::uint32_t tuning_u32(const Config& config, std::string_view key) {
  // The range is checked before the cast: 4294967296 would otherwise wrap to 0 without a warning.
  if (const auto v = config.get_uint(key); v && *v <= std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<std::uint32_t>(*v);
  }
  warn_tuning_zero(key);
  return 0;
}

Expected<std::int32_t> get_i32(const Config& config, std::string_view key) {
  const auto v = config.get_int(key);
  if (!v) return fail(v.error());
  if (!fits_i32(*v)) return fail("an signed 32 bit integer");
  return static_cast<std::int32_t>(*v);
}

Expected<std::vector<std::int32_t>> get_i32_list(const Config& config, std::string_view key) {
  const auto list = list_at(config, key);
  if (!list) return fail(list.error());
  std::vector<std::int32_t> out;
  out.reserve((*list)->size());
  for (const nlohmann::json& element : **list) {
    // Objects and arrays are turned away here, before json_to_int sees them. One bad element fails
    // the whole list: [1, [2]] gives an error, not a list holding 1.
    const auto v = element.is_structured() ? std::nullopt : json_to_int(element);
    if (!v || !fits_i32(*v)) return fail(std::string(key) + " holds an element that is not a signed 32 bit integer");
    out.push_back(static_cast<std::int32_t>(*v));
  }
  return out;
}

Expected<std::vector<std::string>> get_string_list(const Config& config, std::string_view key) {
  const auto list = list_at(config, key);
  if (!list) return fail(list.error());
  std::vector<std::string> out;
  out.reserve((*list)->size());
  for (const nlohmann::json& element : **list) {
    if (!element.is_string()) return fail(std::string(key) + " holds an element that is not a string");
    out.push_back(element.get<std::string>());
  }
  return out;
}

}  // namespace velmoran::settings
