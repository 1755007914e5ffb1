// The bundled map's camp as a player finds it: the buildings and placed
// objects of the map stand there as real prefabs (walls, a closed door, a
// bonfire, a lamp, the item platform's item), and a tree yields its logs to
// bare hands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "modules/inventory/item_kinds.h"
#include "tools/bot/bot_end_to_end.h"

namespace velmoran::bot::camp_cases {
namespace {

using namespace e2e;
using entities::EntityType;

// The item platform stands at tile (76, 73) of the bundled map; the test's
// tree two tiles west of the spawn point.
constexpr std::pair<float, float> kPlatformAt{97.28f, 34.56f};
constexpr std::pair<float, float> kTreeAt{84.48f, 34.56f};

class BotEndToEndCamp : public BotEndToEndOneSpawnPoint {
 protected:
  // No fort is raised during the test: one raised within sight would add
  // its own walls to those the camp is counted by.
  std::string override_settings() const override {
    return R"({"spawning": {"search_free_position": false}, "forts": {"max_count": 0}})";
  }
  void prepare_folder() override {
    BotEndToEndOneSpawnPoint::prepare_folder();
    add_map_objects(R"(<object id="901" name="test tree" class="tree" x="8448" y="9344"><point/></object>)");
  }
};

// The kinds a bot was told of, and the doors' states.
struct SeenKinds {
  std::map<std::uint64_t, EntityType> kind;
  std::map<std::uint64_t, bool> door_open;

  void see(const AnyMessage& m, const protos::FrameCodec& codec) {
    auto components = [&](std::uint64_t id, const auto& elements) {
      for (const auto& element : elements) {
        const AnyMessage component = codec.decode_message(element.msg);
        if (const auto* door = component.as<protos::DoorComponentRepl>(); door && door->is_opened) {
          door_open[id] = door->is_opened->value;
        }
      }
    };
    if (const auto* add = m.as<protos::ReplicateAdd>()) {
      if (const auto type = entities::entity_type_from_u16(static_cast<std::uint16_t>(add->type))) kind[add->id] = *type;
      components(add->id, add->messages);
    }
    if (const auto* update = m.as<protos::ReplicateUpdate>()) components(update->id, update->messages);
  }
  std::size_t count(EntityType type) const {
    std::size_t n = 0;
    for (const auto& [id, k] : kind) n += k == type ? 1 : 0;
    return n;
  }
  std::optional<std::uint64_t> nearest(EntityType type, const SeenWorld& seen, std::pair<float, float> to) const {
    std::optional<std::uint64_t> best;
    float best_gap = 0.0f;
    for (const auto& [id, k] : kind) {
      if (k != type || !seen.at.contains(id)) continue;
      const auto [x, y] = seen.at.at(id);
      const float gap = std::hypot(x - to.first, y - to.second);
      if (!best || gap < best_gap) {
        best = id;
        best_gap = gap;
      }
    }
    return best;
  }
};

TEST_F(BotEndToEndCamp, ABotSeesTheCampsBuildingsAndGathersLogsFromATree) {
  BotFleet bots = fleet();
  const int bot = bots.add(identity(0), 91, "127.0.0.1");
  const protos::FrameCodec codec(settings_.frame_mask);
  SeenWorld seen;
  SeenKinds kinds;
  bots.session(bot).on_message = [&](const AnyMessage& m) {
    seen.see(m, codec);
    kinds.see(m, codec);
  };
  bots.session(bot).steer(BotSteering{});
  std::uint64_t me = 0;
  ASSERT_TRUE(bots.run_until([&] {
    if (!bots.session(bot).spawned()) return false;
    me = bots.session(bot).own_id().value_or(0);
    const auto door = kinds.nearest(EntityType::WoodDoor, seen, kPlatformAt);
    const auto item = kinds.nearest(EntityType::Item, seen, kPlatformAt);
    const bool item_on_platform =
        item && std::hypot(seen.at.at(*item).first - kPlatformAt.first, seen.at.at(*item).second - kPlatformAt.second) <
                    0.5f;
    return seen.at.contains(me) && kinds.count(EntityType::WoodWall) == 3 && kinds.count(EntityType::RockWall) == 1 &&
           door && kinds.door_open.contains(*door) && kinds.count(EntityType::Bonfire) == 1 &&
           kinds.count(EntityType::Lamp) == 1 && item_on_platform;
  }, 30s)) << log();
  EXPECT_FALSE(kinds.door_open.at(*kinds.nearest(EntityType::WoodDoor, seen, kPlatformAt))) << "a door starts closed";

  const auto tree = kinds.nearest(EntityType::Tree, seen, kTreeAt);
  ASSERT_TRUE(tree) << log();
  const inventory::ItemType log_kind = inventory::parse_item_type("log").value();
  const InventoryView& held = bots.session(bot).inventory();
  const auto logs_held = [&] {
    std::int32_t logs = 0;
    for (const SlotView& slot : held.grid) logs += slot.type == static_cast<std::int32_t>(log_kind) ? slot.count : 0;
    return logs;
  };
  ASSERT_TRUE(walk_up_and_punch(bots, bot, seen, me, *tree, [&] { return logs_held() > 0; }, 60s)) << log();
  ASSERT_TRUE(seen.health.contains(*tree));
  EXPECT_LT(seen.health.at(*tree), 200.0f) << "the tree took the blows";
}

}  // namespace
}  // namespace velmoran::bot::camp_cases
