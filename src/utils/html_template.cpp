/*
 * Replaces placeholders in a template with values from a map, and escapes JSON for embedding in a
 * page. fill_template reads the file, checks its encoding and hands the text to
 * fill_template_text, which finds candidate braces by byte and lets placeholder_name judge the
 * text between them by character. Errors come back as text in Expected, and no partly filled
 * output is returned.
 */
#include "utils/html_template.h"

#include <utf8proc.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "utils/text.h"

namespace velmoran {
namespace {

constexpr std::string_view kFailure = "Expected Result to be Ok: ";

// The name of the placeholder whose inner text (between "{{" and "}}") is
// `inside`, or nothing when that text does not form a placeholder.
std::optional<std::string_view> placeholder_name(std::string_view inside) {
  const std::vector<TemplateChar> chars = decode_with_offsets(inside);
  const std::size_t n = chars.size();
  // Three characters are the least that can match: white space, one name character, white space.
  if (n < 3 || !is_unicode_white_space(chars.front().code) || !is_unicode_white_space(chars.back().code)) {
    return std::nullopt;
  }
  // The leading white-space run is taken greedily, leaving at least one name
  // character and the one closing white-space character.
  std::size_t lead = 0;
  while (lead < n && is_unicode_white_space(chars[lead].code)) ++lead;
  // Inner text of white space alone would otherwise leave no name: three spaces give lead 3, cut
  // to 1, and the middle space is the name. With two spaces on each side of "name", the result is
  // "name " with one space kept.
  lead = std::min(lead, n - 2);
  const std::size_t begin = chars[lead].offset;
  const std::size_t end = chars[n - 1].offset;
  return inside.substr(begin, end - begin);
}

}  // namespace

std::vector<TemplateChar> decode_with_offsets(std::string_view text) {
  std::vector<TemplateChar> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos);
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t used = utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - pos), &c);
    out.push_back({used > 0 ? static_cast<char32_t>(c) : char32_t{0xFFFD}, pos});
    // An undecodable byte advances by one, so the loop always moves on and offsets keep pointing
    // into the original text.
    pos += used > 0 ? static_cast<std::size_t>(used) : 1;
  }
  return out;
}

// Scans once from left to right, with `copied` marking the end of the input already written.
// Inserted values go straight to the output and are not scanned, so braces inside a value stay as
// they are.
Expected<std::string> fill_template_text(std::string_view text, const TemplateValues& values) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  std::size_t close = std::string_view::npos;  // the first '}' at or after the candidate's inner text
  bool close_known = false;
  std::size_t p = 0;
  while (p + 1 < text.size()) {
    if (text[p] != '{' || text[p + 1] != '{') {
      ++p;
      continue;
    }
    // The inner text cannot hold '}', so the placeholder can only end at the
    // first '}' after the opening braces.
    if (!close_known || (close != std::string_view::npos && close < p + 2)) {
      close = text.find('}', p + 2);
      close_known = true;
    }
    // With no '}' left, no later placeholder can close either; the rest is copied after the loop.
    if (close == std::string_view::npos) break;
    if (close + 1 >= text.size() || text[close + 1] != '}') {
      ++p;
      continue;
    }
    const std::optional<std::string_view> name = placeholder_name(text.substr(p + 2, close - (p + 2)));
    if (!name) {
      // Advances by one brace only, because a placeholder may start at the next one: in "{{{ x }}"
      // the try at 0 fails, the try at 1 matches, and the first brace is kept as text.
      ++p;
      continue;
    }
    const auto value = values.find(*name);
    if (value == values.end()) {
      return fail(std::string(kFailure) + "no value for the placeholder \"" + std::string(*name) + "\"");
    }
    out.append(text.substr(copied, p - copied));
    out.append(value->second);
    p = close + 2;
    copied = p;
  }
  out.append(text.substr(copied));
  return out;
}

std::string json_for_script_block(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && json.substr(i, 3) == "\xE2\x80\xA8") {  // U+2028
      // Writes the six characters of the escape; the loop's own increment and these two skip the
      // three input bytes.
      out += "\\u2028";
      i += 2;
    } else if (c == '\xE2' && json.substr(i, 3) == "\xE2\x80\xA9") {  // U+2029
      out += "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

Expected<std::string> fill_template(const std::string& path, const TemplateValues& values) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(std::string(kFailure) + "can't open the template file \"" + path + "\"");
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return fail(std::string(kFailure) + "can't read the template file \"" + path + "\"");
  const std::string text = std::move(buffer).str();
  // The whole file is checked here because decode_with_offsets would quietly turn bad bytes into
  // U+FFFD, and it sees only the text inside braces.
  std::size_t pos = 0;
  while (pos < text.size()) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t used =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                         static_cast<utf8proc_ssize_t>(text.size() - pos), &c);
    if (used <= 0) {
      return fail(std::string(kFailure) + "the template file \"" + path + "\" is not valid UTF-8 (byte " +
                  std::to_string(pos) + ")");
    }
    pos += static_cast<std::size_t>(used);
  }
  return fill_template_text(text, values);
}

}  // namespace velmoran
