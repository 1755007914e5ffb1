// libFuzzer target of the status page templates. The input is a template,
// then optionally a section "@@ values" of lines NAME=VALUE (fuzz_input.h).
// The template's characters start at increasing offsets inside it, and each
// one written again as UTF-8 gives back the bytes it was read from (a
// replacement character stands for exactly one byte that does not begin a
// well-formed sequence). A template filled with no values is either refused
// or copied unchanged; each name the filler asks for stands in the template;
// once every name has a value the template fills, and it fills to outputs
// that differ by one byte per placeholder and per byte of the values.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "utils/html_template.h"

namespace {

using velmoran::fuzz::broken;

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

void check_decoding(std::string_view text) {
  const auto chars = velmoran::decode_with_offsets(text);
  if (text.empty() != chars.empty()) broken("an empty decoding of a text that is not empty");
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const std::size_t begin = chars[i].offset;
    const std::size_t end = i + 1 < chars.size() ? chars[i + 1].offset : text.size();
    if ((i == 0 && begin != 0) || begin >= end || end > text.size()) broken("character offsets out of order");
    if (chars[i].code > 0x10FFFF || (chars[i].code >= 0xD800 && chars[i].code <= 0xDFFF)) {
      broken("a character that is not a code point");
    }
    const std::string_view bytes = text.substr(begin, end - begin);
    if (utf8(chars[i].code) != bytes && !(chars[i].code == 0xFFFD && bytes.size() == 1)) {
      broken("a character does not give back the bytes it was read from");
    }
  }
}

// The name in a "no value for the placeholder" failure.
std::string_view missing_name(std::string_view error) {
  constexpr std::string_view kLead = "no value for the placeholder \"";
  const std::size_t at = error.find(kLead);
  if (at == std::string_view::npos || !error.ends_with('"')) broken("a refused template names no placeholder");
  const std::size_t begin = at + kLead.size();
  return error.substr(begin, error.size() - 1 - begin);
}

velmoran::TemplateValues with_every_value(velmoran::TemplateValues values, std::string_view value) {
  for (auto& [name, text] : values) text = value;
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto sections = velmoran::fuzz::split_sections(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string_view text = sections.front().text;
  velmoran::TemplateValues values;
  for (const auto& section : sections) {
    if (section.name != "values") continue;
    for (auto& [name, value] : velmoran::fuzz::name_value_lines(section.text)) values[name] = value;
  }
  check_decoding(text);

  const auto bare = velmoran::fill_template_text(text, {});
  if (bare && *bare != text) broken("a template with no placeholder is not copied unchanged");

  // Gives each name the filler asks for a value until the template fills.
  for (int round = 0; round < 64; ++round) {
    const auto filled = velmoran::fill_template_text(text, values);
    if (filled) break;
    const std::string name(missing_name(filled.error()));
    if (name.empty() || text.find(name) == std::string_view::npos) broken("a placeholder name not in the template");
    if (values.contains(name)) broken("a name with a value is asked for");
    values[name] = "=" + name + "=";
    if (round == 63) return 0;  // many placeholders: the checks below need every name
  }
  const auto none = velmoran::fill_template_text(text, with_every_value(values, ""));
  const auto one = velmoran::fill_template_text(text, with_every_value(values, "\x7f"));
  const auto two = velmoran::fill_template_text(text, with_every_value(values, "\x7f\x7f"));
  if (!none || !one || !two) broken("a template with every name given is refused");
  if (none->size() > text.size() || one->size() < none->size() ||
      two->size() - none->size() != 2 * (one->size() - none->size())) {
    broken("the values do not each replace one placeholder");
  }
  return 0;
}
