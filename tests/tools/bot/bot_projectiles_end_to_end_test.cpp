// Projectiles as game clients see them: one bot comes in on the spawn point
// and walks a few steps east; a second comes in after it, draws a bow
// (crafted from nothing, with its arrows) and shoots east at it. The arrows
// appear in the shooter's view as entities of their own kind, between the
// two, and the one shot at loses health.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "entities/kinds.h"
#include "modules/inventory/item_kinds.h"
#include "modules/network/protos/craft.msg.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/network/protos/main.msg.h"
#include "tools/bot/bot_end_to_end.h"

namespace velmoran::bot {
namespace {

using namespace e2e;
namespace item = inventory::item;
using entities::EntityType;

class BotEndToEndProjectiles : public BotEndToEndOneSpawnPoint {
 protected:
  std::string override_settings() const override {
    return R"({"spawning": {"search_free_position": false},
               "craft": {"bow": {"items": [], "count": 1}, "arrow": {"items": [], "count": 20}}})";
  }

  // Crafts `count` of `kind` from nothing; its slot once the bot's inventory shows it.
  static std::optional<std::size_t> craft(BotFleet& bots, int bot, inventory::ItemType kind, std::int32_t count) {
    protos::InputCraftRequest request;
    request.id = kind;
    request.item_type = kind;
    request.count = 1;
    bots.send(bot, bots.session(bot).codec().encode_frame(request));
    const InventoryView& held = bots.session(bot).inventory();
    std::optional<std::size_t> slot;
    bots.run_until([&] {
      for (std::size_t i = 0; i < held.grid.size() && !slot; ++i) {
        if (held.grid[i].type == kind && held.grid[i].count == count) slot = i;
      }
      return slot.has_value();
    }, 20s);
    return slot;
  }
  static bool select(BotFleet& bots, int bot, std::size_t slot) {
    protos::InputSelectInventoryMessage message;
    message.index = static_cast<std::int32_t>(slot);
    bots.send(bot, bots.session(bot).codec().encode_frame(message));
    const InventoryView& held = bots.session(bot).inventory();
    return bots.run_until([&] { return held.active_index == static_cast<std::int32_t>(slot); }, 20s);
  }
};

// The arrows a bot was told of, and where each was first seen.
struct SeenArrows {
  std::map<std::uint64_t, std::pair<float, float>> first_at;

  void see(const AnyMessage& m, const protos::FrameCodec& codec) {
    const auto* add = m.as<protos::ReplicateAdd>();
    if (add == nullptr || add->type != entities::entity_type_code(EntityType::Arrow)) return;
    for (const auto& element : add->messages) {
      const AnyMessage component = codec.decode_message(element.msg);
      if (const auto* t = component.as<protos::TransformComponentRepl>(); t && t->position.size() == 2) {
        first_at.emplace(add->id, std::make_pair(t->position[0], t->position[1]));
      }
    }
  }
};

TEST_F(BotEndToEndProjectiles, AShotArrowAppearsAsItsOwnEntityAndHurtsThePlayerItFliesAt) {
  BotFleet bots = fleet();
  const protos::FrameCodec codec(settings_.frame_mask);
  std::map<int, SeenWorld> seen;
  SeenArrows arrows;
  std::map<int, std::uint64_t> id;
  const auto joined = [&](int bot) {
    return bots.run_until([&] {
      if (!bots.session(bot).spawned() || bots.session(bot).inventory().grid.size() != 45) return false;
      id[bot] = bots.session(bot).own_id().value_or(0);
      return seen[bot].at.contains(id[bot]);
    }, 60s);
  };

  // The target joins first and walks six units east of the spawn point, so
  // that the shooter, who joins next, does not start inside it.
  const int target = bots.add(identity(1), 92, "127.0.0.2");
  bots.session(target).on_message = [&](const AnyMessage& m) { seen[target].see(m, codec); };
  bots.session(target).steer(BotSteering{});
  ASSERT_TRUE(joined(target)) << log();
  const auto [sx, sy] = seen[target].at.at(id[target]);
  const std::pair<float, float> post{sx + 6.0f, sy};
  const auto hold_post = [&] {
    const auto [tx, ty] = seen[target].at.at(id[target]);
    const float gap = std::hypot(post.first - tx, post.second - ty);
    BotSteering stand;
    if (gap > 0.2f) stand.move = {(post.first - tx) / gap, (post.second - ty) / gap};
    bots.session(target).steer(stand);
    return gap;
  };
  ASSERT_TRUE(bots.run_until([&] { return hold_post() < 0.3f; }, 30s)) << log();

  const int shooter = bots.add(identity(0), 91, "127.0.0.1");
  bots.session(shooter).on_message = [&](const AnyMessage& m) {
    seen[shooter].see(m, codec);
    arrows.see(m, codec);
  };
  bots.session(shooter).steer(BotSteering{});
  ASSERT_TRUE(joined(shooter)) << log();
  const std::optional<std::size_t> bow = craft(bots, shooter, item::Bow, 1);
  const std::optional<std::size_t> quiver = craft(bots, shooter, item::Arrow, 20);
  ASSERT_TRUE(bow && quiver) << log();
  ASSERT_TRUE(select(bots, shooter, *bow)) << log();

  // The shooter stays where it came in, looks at the target and holds the
  // button until a hit lands (its spawn protection over).
  const auto [mx, my] = seen[shooter].at.at(id[shooter]);
  const bool hurt = bots.run_until([&] {
    hold_post();
    const auto& view = seen[shooter].at;
    if (view.contains(id[target]) && view.contains(id[shooter])) {
      const auto [ax, ay] = view.at(id[target]);
      const auto [px, py] = view.at(id[shooter]);
      bots.session(shooter).steer(BotSteering{.look = {ax - px, ay - py}, .primary_action = true});
    }
    const auto& health = seen[target].health;
    return !arrows.first_at.empty() && health.contains(id[target]) && health.at(id[target]) < 100.0f;
  }, 90s);
  bots.session(shooter).steer(BotSteering{});
  bots.session(target).steer(BotSteering{});
  ASSERT_TRUE(hurt) << "arrows seen " << arrows.first_at.size() << ", arrows left "
                    << bots.session(shooter).inventory().grid[*quiver].count << "\n" << log();

  // Each arrow is first seen between the shooter and the target, not at the
  // origin where every prefab is built.
  for (const auto& [arrow, at] : arrows.first_at) {
    EXPECT_LT(std::hypot(at.first - mx, at.second - my), 6.5f) << "arrow " << arrow;
  }
  EXPECT_LT(bots.session(shooter).inventory().grid[*quiver].count, 20) << "the shots used arrows up";
  for (int bot : {shooter, target}) {
    EXPECT_FALSE(bots.result(bot).error.has_value()) << *bots.result(bot).error;
  }
}

}  // namespace
}  // namespace velmoran::bot
