#pragma once
// A pretty JSON writer state in the layout of the saved player records: the
// output buffer, the indent unit, the depth of open objects and lists, and
// whether the innermost open one has received a value. Record writers append
// to it piece by piece so that nested records share one layout.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmoran::core::gameworld {

struct PrettyJsonWriter {
  std::string out;
  std::string indent = "  ";
  std::size_t depth = 0;
  bool has_value = false;

  void write_indent(std::size_t levels) {
    for (std::size_t i = 0; i < levels; ++i) out += indent;
  }
  // Writes `"name": ` after the separator of an object member.
  void begin_member(std::string_view name, bool first) {
    out += first ? "\n" : ",\n";
    write_indent(depth);
    out.push_back('"');
    out += name;  // member names of records are plain identifiers
    out += "\": ";
  }
};

}  // namespace velmoran::core::gameworld
