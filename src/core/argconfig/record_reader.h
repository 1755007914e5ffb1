#pragma once
// Reading settings records out of one configuration value: a record is a
// table read by field name (keys that name no field are ignored) or an array
// of its field values in declaration order; an enum is a text (a variant
// without data) or a table with exactly one key, the variant's name. The
// error texts are the ones the server's settings readers share, for example
// "invalid type: integer `5`, expected struct ActionHealArgs" or
// "missing field `ty` of struct ActionSpawnArgs".
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/argconfig/config_json.h"
#include "utils/expected.h"

namespace velmoran::records {

using Json = nlohmann::json;

// "map", "sequence", "string \"abc\"", "integer `5`", ... as the errors word them.
std::string describe(const Json& value);
std::string invalid_type(const Json& value, std::string_view expected);

// How a record may be written as an array.
enum class ArrayForm : std::uint8_t {
  // Exactly one value per field.
  every_field,
  // The leading fields; fields past the array's end are absent (an error when
  // required) and elements past the last field are ignored.
  leading_fields,
};

// The values of a record's fields in declaration order, nullptr where absent.
// A missing required field of the table form, an array of the wrong length
// and any value that is neither a table nor an array are errors naming the
// record as "struct <record>".
template <std::size_t N>
Expected<std::array<const Json*, N>> record_fields(const Json& value, std::string_view record,
                                                   const std::array<std::string_view, N>& names,
                                                   const std::array<bool, N>& required,
                                                   ArrayForm form = ArrayForm::every_field) {
  std::array<const Json*, N> fields{};
  const auto expected = [&] { return "struct " + std::string(record); };
  if (value.is_object()) {
    for (std::size_t i = 0; i < N; ++i) {
      const auto found = value.find(names[i]);
      if (found != value.end()) {
        fields[i] = &*found;
      } else if (required[i]) {
        return fail("missing field `" + std::string(names[i]) + "` of " + expected());
      }
    }
    return fields;
  }
  if (value.is_array()) {
    const std::size_t size = value.size();
    bool short_of_required = false;
    for (std::size_t i = size; i < N; ++i) short_of_required = short_of_required || required[i];
    const bool bad_length = form == ArrayForm::every_field ? size != N : short_of_required;
    if (bad_length) {
      return fail("invalid length " + std::to_string(size) + ", expected " + expected() + " with " +
                  std::to_string(N) + (N == 1 ? " element" : " elements"));
    }
    for (std::size_t i = 0; i < N && i < size; ++i) fields[i] = &value[i];
    return fields;
  }
  return fail(invalid_type(value, expected()));
}

Expected<std::string> read_text(const Json& value);
Expected<bool> read_bool(const Json& value);
// Numbers and numeric texts, as the configuration converts them.
Expected<double> read_number(const Json& value);
// A number narrowed to 32 bits.
Expected<float> read_f32(const Json& value);
// A whole number of 0 or more.
Expected<std::uint64_t> read_count(const Json& value);

template <class T, class ReadOne>
Expected<std::vector<T>> read_list(const Json& value, ReadOne&& read_one) {
  if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
  std::vector<T> out;
  out.reserve(value.size());
  for (const Json& element : value) {
    auto one = read_one(element);
    if (!one) return fail(one.error());
    out.push_back(std::move(*one));
  }
  return out;
}

// "unknown variant `<name>`, expected one of `a`, `b`" or, with no expected
// names, "unknown variant `<name>`, there are no variants".
std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected);

// "value of enum <name> should be represented by either string or table with exactly one key".
std::string enum_shape_error(std::string_view name);

std::string lower(std::string_view text);

// The value as a configuration node of its own: tables carry their entries
// by name, as the configuration's own nodes do.
ConfigNode node_of(const Json& value, const std::shared_ptr<const std::string>& source);

}  // namespace velmoran::records
