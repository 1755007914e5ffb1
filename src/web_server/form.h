#pragma once
// The form bodies of the administration and authentication posts:
// application/x-www-form-urlencoded, decoded the way browsers do ("+" is a
// space, percent escapes are bytes, the bytes are UTF-8 with invalid
// sequences replaced by U+FFFD), then filled into a record of text fields.
//
// The HTTP server buffers a request's whole body before the route runs; a
// body it could not read to its end comes with the transport's error text.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "utils/expected.h"

namespace velmoran::web_server {

inline constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded";

// One text field of a form record; only a required field can be missing.
struct FormField {
  std::string_view name;
  bool required = true;
};

// A form record: its qualified type name (in the error texts) and its fields
// in declaration order, which is also the order missing fields are reported in.
struct FormRecord {
  std::string_view type_name;
  std::span<const FormField> fields;
};

// Why a body made no record: the status and plain-text body of the answer.
struct FormRejection {
  unsigned status = 0;
  std::string body;
};

// One value per field of the record, in declaration order; none only for an
// optional field the form did not give.
using FormValues = std::vector<std::optional<std::string>>;

// "+" becomes a space, "%" with two hex digits the byte they name; any other
// "%" stays as it is. The result is bytes, not necessarily UTF-8.
std::string unescape(std::string_view text);

// UTF-8 decoding with replacement: each maximal invalid part of a sequence
// (a stray byte, a sequence cut short, an overlong or surrogate form)
// becomes one U+FFFD; valid sequences are kept byte for byte, so valid UTF-8
// comes back unchanged.
std::string replace_invalid_utf8(std::string_view bytes);

// The name/value pairs of a form body, in body order. Empty segments between
// "&"s are skipped; a segment without "=" is a name with an empty value.
std::vector<std::pair<std::string, std::string>> parse_urlencoded(std::string_view body);

// Checks the content type (absent or not beginning with the form type, byte
// for byte: 415), then that the body was read whole (`body_error` set: 400),
// decodes the body and fills the record: keys of no field are ignored, a
// field given twice or a required field not given is a 422.
Expected<FormValues, FormRejection> read_form(std::optional<std::string_view> content_type, std::string_view body,
                                              const FormRecord& record,
                                              std::optional<std::string_view> body_error = std::nullopt);

}  // namespace velmoran::web_server
