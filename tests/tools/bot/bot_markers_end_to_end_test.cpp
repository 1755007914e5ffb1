// A creature spawner marker on the map, as a player finds it: the marker
// (its creature laid over to the home chicken by the map object) fills with
// its creature at its first tick, and a bot sees the chicken appear next to
// the marker.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "tools/bot/bot_end_to_end.h"

namespace velmoran::bot::markers_cases {
namespace {

using namespace e2e;
using entities::EntityType;

// Tile (65, 67) of the bundled map: north-west of the spawn point, off the
// lanes other tests walk.
constexpr std::pair<float, float> kMarkerAt{83.2f, 42.24f};

class BotEndToEndMarkers : public BotEndToEndOneSpawnPoint {
 protected:
  void prepare_folder() override {
    BotEndToEndOneSpawnPoint::prepare_folder();
    add_map_objects(R"(<object id="911" name="test chickens" class="batspawner" x="8320" y="8576">)"
                    R"(<properties><property name="spawner.ty" value="homechicken"/></properties>)"
                    R"(<point/></object>)");
  }
};

// The home chickens a bot was told of, and where it last saw each.
struct SeenChickens {
  std::set<std::uint64_t> ids;
  std::map<std::uint64_t, std::pair<float, float>> at;

  void see(const AnyMessage& m, const protos::FrameCodec& codec) {
    auto components = [&](std::uint64_t id, const auto& elements) {
      for (const auto& element : elements) {
        const AnyMessage component = codec.decode_message(element.msg);
        if (const auto* t = component.as<protos::TransformComponentRepl>(); t && t->position.size() == 2) {
          at[id] = {t->position[0], t->position[1]};
        }
      }
    };
    if (const auto* add = m.as<protos::ReplicateAdd>()) {
      if (add->type != entities::entity_type_code(EntityType::HomeChicken)) return;
      ids.insert(add->id);
      components(add->id, add->messages);
    }
    if (const auto* update = m.as<protos::ReplicateUpdate>(); update && ids.contains(update->id)) {
      components(update->id, update->messages);
    }
  }
};

TEST_F(BotEndToEndMarkers, ABotSeesTheMarkersCreatureAppearNextToIt) {
  BotFleet bots = fleet();
  const int watcher = bots.add(identity(0), 63, "127.0.0.1");
  const protos::FrameCodec codec(settings_.frame_mask);
  SeenChickens chickens;
  bots.session(watcher).on_message = [&](const AnyMessage& m) { chickens.see(m, codec); };
  bots.session(watcher).steer(BotSteering{});
  ASSERT_TRUE(bots.run_until([&] { return bots.session(watcher).spawned(); }, 30s)) << log();

  // Made at the marker's first tick, on the free spot the marker's square
  // offers (it may wander off a little before the bot is told of it).
  ASSERT_TRUE(bots.run_until([&] {
    for (const auto& [id, where] : chickens.at) {
      if (std::hypot(where.first - kMarkerAt.first, where.second - kMarkerAt.second) < 16.0f) return true;
    }
    return false;
  }, 60s)) << log();
  EXPECT_EQ(chickens.ids.size(), 1u) << "a marker keeps one creature alive";
}

}  // namespace
}  // namespace velmoran::bot::markers_cases
