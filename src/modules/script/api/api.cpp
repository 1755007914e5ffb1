/*
 * Builds the script function table by letting each group append its entries to one list and then
 * sorting that list by position in kOrder. The work sits in a returned lambda, so no entry exists
 * until a caller supplies the script types.
 */
#include "modules/script/api/api.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "modules/script/api/common.h"

namespace velmoran::modules::script::api {
namespace {

// The registration order of the script table. Overloads of one name keep the
// order their file adds them in.
constexpr std::array<std::string_view, 29> kOrder = {
    "broadcast_chat_message", "set_entity_image", "set_entity_interactable", "register_timeout",
    "send_message", "send_message_by_guid", "toggle_entity_physics", "get_entity_by_guid",
    "get_entity_type", "get_entity_position", "set_entity_position", "inventory_ensure_has_item",
    "inventory_has_item", "inventory_clear", "inventory_give_item", "inventory_take_item",
    "spawn_entity", "convert_tiled_coords_to_world", "get_server_time", "add_component_by_type",
    "raycast_aabb", "get_tiled_parameter", "get_global_value", "set_global_value",
    "get_entity_id", "get_player_name", "set_daytime_hour", "get_daytime_hour", "send_damage",
};

// A listed name gives its index, so "send_message" gives 4; an unlisted one gives the array's
// size, 29, and sorts behind the listed names instead of failing.
std::size_t rank(std::string_view name) {
  return static_cast<std::size_t>(std::distance(kOrder.begin(), std::find(kOrder.begin(), kOrder.end(), name)));
}

}  // namespace

core::scripts::ScriptApiTable script_api() {
  return [](const ScriptTypes& types) {
    FunctionList list;
    add_entity_functions(list, types);
    add_geometry_functions(list, types);
    add_time_functions(list, types);
    add_message_functions(list, types);
    add_inventory_functions(list, types);
    add_spawning_functions(list, types);
    // Overloads share a rank, so the sort must be stable to keep the float form of
    // set_entity_image ahead of its integer form, both at rank 1.
    std::stable_sort(list.begin(), list.end(),
                     [](const ScriptFunction& a, const ScriptFunction& b) { return rank(a.name) < rank(b.name); });
    return list;
  };
}

}  // namespace velmoran::modules::script::api
