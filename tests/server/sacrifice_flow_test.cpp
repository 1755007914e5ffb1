// Sacrifices of the bundled settings end to end: farm animals and monsters
// carry "trappable", so circles of sacrifices catch them, drain them and draw
// an outcome of `settings/sacrifices.json` for the players around. Three
// players of the server's own world (bundled settings and map), connected
// over loopback WebSocket and stepped through the real game loop, stand
// among circles onto which cows (by day) and wolves (at night) are put, until
// every bundled outcome has happened: the regeneration of a sacrificed cow,
// the night blessing of a sacrificed monster, the pigs and the logs of a
// sacrifice with three players around, and the random speed or gather buff.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "entities/factory.h"
#include "modules/buff/components.h"
#include "modules/drop/components.h"
#include "modules/health/components.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/sacrifices/components.h"
#include "play_flow.h"

namespace velmoran::server::sacrifice_flow_test_cases {
namespace {

namespace inv = modules::inventory;
using modules::buff::BuffKind;
using play_flow::PlayFlow;

// What the players saw come of the sacrifices.
struct Outcomes {
  bool cow_regeneration = false;   // regeneration for 20 s, to all
  bool night_blessing = false;     // regeneration for 60 s, to all
  bool random_buff = false;        // speed or gather for 30 s, to one
  bool pigs = false;               // two pigs at the circle
  bool logs = false;               // five logs at the circle
  bool day_done() const { return cow_regeneration && random_buff && pigs && logs; }
};

class SacrificeFlow : public PlayFlow {
 protected:
  // The buffs (kind, total seconds) the player's client was told it has,
  // in what it heard from `since` on.
  std::set<std::pair<std::int32_t, std::int32_t>> told_buffs(const Player& player, std::size_t since) const {
    std::set<std::pair<std::int32_t, std::int32_t>> told;
    const protos::FrameCodec codec(mask_);
    const auto scan = [&](const auto& elements) {
      for (const auto& element : elements) {
        const AnyMessage component = codec.decode_message(element.msg);
        const auto* buffs = component.as<protos::BuffComponentRepl>();
        if (buffs == nullptr || !buffs->replicated_buffs) continue;
        const auto& kinds = buffs->replicated_buffs->value;
        for (std::size_t i = 0; i < kinds.size() && i < buffs->replicated_max_timeouts.size(); ++i) {
          told.emplace(kinds[i], buffs->replicated_max_timeouts[i]);
        }
      }
    };
    for (std::size_t at = since; at < player.heard.size(); ++at) {
      const AnyMessage& m = player.heard[at];
      if (const auto* add = m.as<protos::ReplicateAdd>(); add && add->id == player.id) scan(add->messages);
      if (const auto* update = m.as<protos::ReplicateUpdate>(); update && update->id == player.id) scan(update->messages);
    }
    return told;
  }

  // Puts an animal of `kind` with one point of health onto each empty circle.
  void feed(const std::vector<ecs::Entity>& circles, EntityType kind) {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    for (const ecs::Entity circle : circles) {
      if (w.get<modules::sacrifices::SacrificesComponent>(circle)->target) continue;
      const Vec2 at = w.get<TransformComponent>(circle)->position.value;
      const ecs::Entity animal = entities::create_entity_of_type(kind, w, entities::entity_config_prefix(kind));
      w.get_mut<TransformComponent>(animal)->position.set(at);
      if (auto* home = w.get_mut<InitialPositionComponent>(animal)) home->position = at;
      w.get_mut<modules::health::HealthComponent>(animal)->health.set(1.0f);
    }
  }

  // Speeds up what circles still hold (pigs of an earlier outcome).
  void weaken_held(const std::vector<ecs::Entity>& circles) {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    for (const ecs::Entity circle : circles) {
      const auto& target = w.get<modules::sacrifices::SacrificesComponent>(circle)->target;
      if (!target || !w.is_alive(*target)) continue;
      if (auto* health = w.get_mut<modules::health::HealthComponent>(*target)) health->health.set(1.0f);
    }
  }

  // Pigs and logs lying on a circle: what the sacrifice with three players
  // around leaves there ("spawn" and "drop" on the circle itself).
  void look_at_circles(const std::vector<ecs::Entity>& circles, Outcomes& seen) {
    std::lock_guard lock(game_->world->lock);
    const ecs::World& w = game_->world->world;
    std::vector<Vec2> spots;
    for (const ecs::Entity circle : circles) spots.push_back(w.get<TransformComponent>(circle)->position.value);
    const auto on_a_circle = [&](Vec2 at) {
      return std::any_of(spots.begin(), spots.end(), [&](Vec2 spot) { return distance(spot, at) < 2.0f; });
    };
    ecs::join(w.entities(), w.read<entities::EntityTypeComponent>(), w.read<TransformComponent>())
        .each([&](ecs::Entity, const entities::EntityTypeComponent& type, const TransformComponent& at) {
          if (type.kind == EntityType::Pig && on_a_circle(at.position.value)) seen.pigs = true;
        });
    ecs::join(w.entities(), w.read<modules::drop::DropComponent>(), w.read<TransformComponent>())
        .each([&](ecs::Entity, const modules::drop::DropComponent& item, const TransformComponent& at) {
          if (item.item_type.value == inv::item::Log && item.item_count.value == 5 && on_a_circle(at.position.value)) {
            seen.logs = true;
          }
        });
  }
};

TEST_F(SacrificeFlow, EveryBundledOutcomeComesOfTheAnimalsCirclesCatch) {
  auto first = enter("sacrificer-1");
  auto second = enter("sacrificer-2");
  auto third = enter("sacrificer-3");
  ASSERT_TRUE(first->id && second->id && third->id);
  const std::vector<Player*> all{first.get(), second.get(), third.get()};
  const Vec2 at = position_of(first->entity);
  place(*second, {at.x + 1.5f, at.y});
  place(*third, {at.x, at.y + 1.5f});

  // Eight circles four units around the players, well within the circles'
  // search radius for players.
  std::vector<ecs::Entity> circles;
  std::set<std::uint64_t> circle_ids;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    for (int i = 0; i < 8; ++i) {
      const float angle = static_cast<float>(i) * std::numbers::pi_v<float> / 4.0f;
      const ecs::Entity circle = entities::create_entity_of_type(
          EntityType::CircleOfSacrifices, w, entities::entity_config_prefix(EntityType::CircleOfSacrifices));
      w.get_mut<TransformComponent>(circle)->position.set({at.x + 4.0f * std::cos(angle), at.y + 4.0f * std::sin(angle)});
      circles.push_back(circle);
    }
  }
  run(all, 2);
  for (const ecs::Entity circle : circles) circle_ids.insert(id_of(circle));

  Outcomes seen;
  const auto take_buffs = [&](const std::vector<std::size_t>& since) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      for (const auto& [kind, total] : told_buffs(*all[i], since[i])) {
        if (kind == static_cast<std::int32_t>(BuffKind::Regeneration) && total == 20) seen.cow_regeneration = true;
        if (kind == static_cast<std::int32_t>(BuffKind::Regeneration) && total == 60) seen.night_blessing = true;
        if ((kind == static_cast<std::int32_t>(BuffKind::Speed) || kind == static_cast<std::int32_t>(BuffKind::Gather)) &&
            total == 30) {
          seen.random_buff = true;
        }
      }
    }
  };
  // One round: every circle that is free gets an animal, and the pass that
  // drains it and the one that finds it gone follow.
  const auto round = [&](EntityType kind, float hour) {
    set_hour(hour);
    weaken_held(circles);
    feed(circles, kind);
    std::vector<std::size_t> since;
    for (const Player* p : all) since.push_back(p->heard.size());
    run(all, 60);
    take_buffs(since);
    look_at_circles(circles, seen);
  };
  for (int i = 0; i < 40 && !seen.day_done(); ++i) round(EntityType::Cow, 12.0f);
  EXPECT_TRUE(seen.cow_regeneration) << "a sacrificed cow gives regeneration for 20 s";
  EXPECT_TRUE(seen.random_buff) << "speed or gather for 30 s";
  EXPECT_TRUE(seen.pigs) << "two pigs on the circle";
  EXPECT_TRUE(seen.logs) << "five logs on the circle";
  EXPECT_FALSE(seen.night_blessing) << "no blessing by day";

  for (int i = 0; i < 10 && !seen.night_blessing; ++i) round(EntityType::Wolf, 0.0f);
  EXPECT_TRUE(seen.night_blessing) << "a monster sacrificed at night gives regeneration for 60 s";

  // Every completed sacrifice shows its effect on the circle, and each
  // outcome on those it reaches.
  const auto effects = all_of<protos::RPCEntityEffect>(first->heard);
  EXPECT_TRUE(std::any_of(effects.begin(), effects.end(),
                          [&](const auto& e) { return e.index == 3 && circle_ids.contains(e.id); }));
  EXPECT_TRUE(std::any_of(effects.begin(), effects.end(),
                          [&](const auto& e) { return e.index == 2 && e.id == first->id; }));
}

}  // namespace
}  // namespace velmoran::server::sacrifice_flow_test_cases
