#pragma once
// The text form of an inventory grid: one pretty JSON object with the members
// "slots", "active" and "is_dirty". The grid record and the slot writer belong
// to the inventory; this writer lays out the grid around them.
#include <cstdint>
#include <optional>
#include <string>

#include "core/gameworld/pretty_json.h"

namespace velmoran::core::gameworld {

// Grid: a record with `slots` (a list of slots), `active` (unsigned 64-bit)
// and `is_dirty` (bool). WriteSlot: (const Slot&, PrettyJsonWriter&) ->
// std::optional<std::string>, a failure text or nothing; it writes one slot
// object opening at the depth it is given. The first failure stops the writing
// at once and is returned; the text written so far stays in the buffer.
template <class Grid, class WriteSlot>
std::optional<std::string> write_grid_json(const Grid& grid, PrettyJsonWriter& w, WriteSlot&& write_slot) {
  const std::size_t d = w.depth;
  w.depth = d + 1;
  w.has_value = false;
  w.out.push_back('{');

  w.begin_member("slots", true);
  w.depth = d + 2;
  w.has_value = false;
  w.out.push_back('[');
  if (grid.slots.empty()) {
    w.depth = d + 1;
    w.out.push_back(']');
  } else {
    bool first = true;
    for (const auto& slot : grid.slots) {
      w.out += first ? "\n" : ",\n";
      first = false;
      w.write_indent(d + 2);
      if (auto failure = write_slot(slot, w)) return failure;
      w.has_value = true;
    }
    w.depth = d + 1;
    w.out.push_back('\n');
    w.write_indent(d + 1);
    w.out.push_back(']');
  }
  w.has_value = true;

  w.begin_member("active", false);
  w.out += std::to_string(static_cast<std::uint64_t>(grid.active));
  w.has_value = true;

  w.begin_member("is_dirty", false);
  w.out += grid.is_dirty ? "true" : "false";
  w.has_value = true;

  w.depth = d;
  w.out.push_back('\n');
  w.write_indent(d);
  w.out.push_back('}');
  return std::nullopt;
}

}  // namespace velmoran::core::gameworld
