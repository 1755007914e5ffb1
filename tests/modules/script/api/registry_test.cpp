#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_test_world.h"

namespace velmoran::modules::script::registry_test_cases {

// The table in registration order: name and the number of parameters after the engine.
TEST(ScriptApiRegistryTest, RegistersTheThirtyOneFunctionsInTableOrder) {
  core::scripts::ScriptTypes types;
  types.game_engine = 1;
  types.entity = 2;
  types.float32 = 3;
  types.uint64 = 4;
  std::vector<std::string> got;
  for (const auto& function : api::script_api()(types)) {
    got.push_back(function.name + "/" + std::to_string(function.params.size()));
  }
  const std::vector<std::string> expected = {
      "broadcast_chat_message/2", "set_entity_image/4", "set_entity_image/4", "set_entity_interactable/2",
      "register_timeout/3", "register_timeout/3", "send_message/3", "send_message_by_guid/3",
      "toggle_entity_physics/2", "get_entity_by_guid/1", "get_entity_type/1", "get_entity_position/1",
      "set_entity_position/2", "inventory_ensure_has_item/3", "inventory_has_item/3", "inventory_clear/1",
      "inventory_give_item/3", "inventory_take_item/3", "spawn_entity/3", "convert_tiled_coords_to_world/1",
      "get_server_time/0", "add_component_by_type/3", "raycast_aabb/1", "get_tiled_parameter/2",
      "get_global_value/1", "set_global_value/2", "get_entity_id/1", "get_player_name/1", "set_daytime_hour/1",
      "get_daytime_hour/0", "send_damage/3"};
  EXPECT_EQ(got, expected);
}

}  // namespace velmoran::modules::script::registry_test_cases
