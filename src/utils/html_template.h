#pragma once
// Fills the placeholders of the status-page templates.
//
// A placeholder is "{{", at least one white-space character, a name of one or
// more characters other than "}", at least one white-space character, "}}"
// (the pattern (?mi)\{\{\s+([^\}]+)\s+\}\} with Unicode white space). The name
// pattern is greedy: when several white-space characters precede the closing
// braces, all but the last belong to the name; leading white space beyond the
// first character stays out of the name as long as one name character remains.
// Text that does not match, such as "{{name}}", is copied unchanged.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "utils/expected.h"

namespace velmoran {

using TemplateValues = std::map<std::string, std::string, std::less<>>;

// One character of a template and the offset of its first byte. A byte that
// does not begin a well-formed UTF-8 sequence is U+FFFD of its own.
struct TemplateChar {
  char32_t code;
  std::size_t offset;
};

// The characters of `text` in order, as the placeholder reader sees them.
std::vector<TemplateChar> decode_with_offsets(std::string_view text);

// Reads the template file whole (UTF-8) and fills it. Fails with
// "Expected Result to be Ok: ..." when the file cannot be read, is not UTF-8,
// or holds a placeholder whose name has no value (the detail names it).
Expected<std::string> fill_template(const std::string& path, const TemplateValues& values);

// The same on a template already in memory.
Expected<std::string> fill_template_text(std::string_view text, const TemplateValues& values);

// JSON text made safe to stand inside <script type="application/json">:
// "<", ">", "&", U+2028 and U+2029 become \u escapes, so the text can neither
// close the script element, open a comment or markup, nor end a line in a
// script, and still parses to the same value (those characters only occur
// inside JSON strings, where a \u escape means the same character).
std::string json_for_script_block(std::string_view json);

}  // namespace velmoran
