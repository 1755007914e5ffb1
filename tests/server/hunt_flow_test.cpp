// The easter hunt end to end, in the server's own world (bundled settings and
// map) with a signed-in player: once Easter runs, the hunt marks a carrier
// among the map's creatures; the player strikes it down, its egg appears
// where it fell and its marker goes.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "connection_flow.h"
#include "core/ecs/join.h"
#include "entities/factory.h"
#include "entities/kinds.h"
#include "modules/damage/damage_event.h"
#include "modules/deathspawn/components.h"
#include "modules/environment/anchor.h"
#include "modules/gameevents/components.h"
#include "modules/inventory/item_kinds.h"

namespace velmoran::server {
namespace {

using entities::EntityType;

class HuntFlow : public ConnectionFlow {};

bool is_egg(EntityType kind) {
  return kind == EntityType::EasterEgg1 || kind == EntityType::EasterEgg2 || kind == EntityType::EasterEgg3;
}

TEST_F(HuntFlow, APlayerKillsTheMarkedCarrierAnEggAppearsAndTheMarkerGoes) {
  auto client = connect();
  const auto [spectator, challenge] = join(*client);
  sign_in(spectator, "egg-hunter");
  const std::optional<ecs::Entity> player = spawn(*client, spectator, challenge);
  ASSERT_TRUE(player.has_value());
  // What the client is sent is not looked at here; it is read away so that
  // its queue never fills.
  const auto drain = [&] {
    while (client->try_read_frame(std::chrono::milliseconds(0))) {
    }
  };

  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    // A pig beside the player makes sure the hunt has a candidate.
    const Vec2 at = w.get<TransformComponent>(*player)->position.value;
    const ecs::Entity pig = entities::create_entity_of_type(EntityType::Pig, w, "entities.pig");
    auto* transform = w.get_mut<TransformComponent>(pig);
    transform->position.set({at.x + 4.0f, at.y});
    transform->position_changed = true;
    modules::gameevents::GameEvent easter;
    easter.id = "easter-flow";
    easter.header = "Easter";
    easter.kind.type = modules::gameevents::GameEventKind::Type::Easter;
    w.fetch_mut<modules::gameevents::EventManager>().active.emplace(easter.id, easter);
  }

  // The hunt marks one carrier: a marker anchored to a creature whose death
  // now spawns an egg for certain.
  ecs::Entity carrier;
  ecs::Entity marker;
  EntityType prize{};
  ASSERT_TRUE(tick_until([&](ecs::World& w) {
    drain();
    bool found = false;
    ecs::join(w.entities(), w.read<modules::environment::AliveAnchor>())
        .each([&](ecs::Entity e, const modules::environment::AliveAnchor& anchor) {
          if (w.get<entities::EntityTypeComponent>(e)->kind != EntityType::AreaMarker) return;
          const auto* rule = w.read<modules::deathspawn::DeathSpawnComponent>().get(anchor.target);
          if (rule == nullptr || rule->death_entity_set.size() != 1) return;
          const auto& entry = rule->death_entity_set[0];
          if (entry.chance != 101 || entry.entities.size() != 1 || !is_egg(entry.entities[0].entity)) return;
          carrier = anchor.target;
          marker = e;
          prize = entry.entities[0].entity;
          found = true;
        });
    return found;
  })) << "a carrier is marked once Easter runs";

  Vec2 fell_at;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    fell_at = w.get<TransformComponent>(carrier)->position.value;
    modules::damage::DamageEvent hit;
    hit.from = *player;
    hit.to = carrier;
    hit.damage = 100000.0f;
    hit.item = modules::inventory::item::Hand;
    w.fetch_mut<modules::damage::DamageEvents>().events.push_back(std::move(hit));
  }

  std::optional<Vec2> egg_at;
  ASSERT_TRUE(tick_until([&](ecs::World& w) {
    drain();
    if (w.entities().is_alive(carrier) || w.entities().is_alive(marker)) return false;
    ecs::join(w.entities(), w.read<entities::EntityTypeComponent>(), w.read<TransformComponent>())
        .each([&](ecs::Entity, const entities::EntityTypeComponent& kind, const TransformComponent& transform) {
          if (kind.kind == prize && distance(transform.position.value, fell_at) < 3.0f) {
            egg_at = transform.position.value;
          }
        });
    return egg_at.has_value();
  })) << "the carrier and its marker are gone and its egg lies where it fell";
}

}  // namespace
}  // namespace velmoran::server
