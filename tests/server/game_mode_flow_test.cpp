// Forts and battle-royale rounds in the server's own world with signed-in
// players: what the clients hear, where the arena stands, what a reset takes
// and what it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/ranges.h>

#include "entities/factory.h"
#include "entities/vehicles.h"
#include "interaction_flow.h"
#include "modules/battleroyale/components.h"
#include "modules/character/components.h"
#include "modules/damage/components.h"
#include "modules/drop/components.h"
#include "modules/forts/components.h"
#include "modules/health/components.h"
#include "modules/interaction/components.h"
#include "modules/hierarchy/components.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/transport/components.h"
#include "support/memory_log_capture.h"

namespace velmoran::server::interaction_flow {
namespace {

using modules::battleroyale::BattleRoyaleComponent;
using modules::forts::FortComponent;

std::size_t count_of(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

class GameModeFlow : public InteractionFlow {
 protected:
  // The texts of the system notices among what a client heard.
  static std::vector<std::string> notices(std::span<const AnyMessage> heard) {
    std::vector<std::string> texts;
    for (const auto& notice : all_of<protos::RPCSystemMessage>(heard)) texts.push_back(notice.message);
    return texts;
  }

  template <class C>
  std::vector<ecs::Entity> with() {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    std::vector<ecs::Entity> found;
    if (!w.has_storage<C>()) return found;
    for (auto [e, c] : ecs::join(w.entities(), w.read<C>())) found.push_back(e);
    return found;
  }
};

// Rounds of 3 seconds' countdown, at a place named "flow arena", which the
// map has only once the test names its arena place so.
class BattleRoyaleFlow : public GameModeFlow {
 protected:
  BattleRoyaleFlow() {
    game_mode_ = "battleroyale";
    extra_environment_ = {{"VELMORAN__BATTLEROYALE__TIMEOUT", "3"},
                          {"VELMORAN__BATTLEROYALE__PLACE", "flow arena"}};
  }

  Vec2 open_the_arena_place() {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    for (auto [e, place, transform] :
         ecs::join(w.entities(), w.write<modules::interaction::PlaceComponent>(), w.read<TransformComponent>())) {
      if (place.name != "arena") continue;
      place.name = "flow arena";
      return transform.position.value;
    }
    ADD_FAILURE() << "the bundled map has no place named arena";
    return {};
  }

  std::vector<Vec2> spawn_points() {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    std::vector<Vec2> points;
    for (auto [e, point, transform] :
         ecs::join(w.entities(), w.read<entities::SpawnPointComponent>(), w.read<TransformComponent>())) {
      points.push_back(transform.position.value);
    }
    return points;
  }

  // A wooden wall standing at `at`, made as the game makes entities.
  ecs::Entity wall_at(Vec2 at) {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    const ecs::Entity e = entities::create_entity_of_type(entities::EntityType::WoodWall, w, "entities.woodwall");
    w.get_mut<TransformComponent>(e)->position.set(at);
    w.get_mut<TransformComponent>(e)->position_changed = true;
    return e;
  }

  void drop_from(const Player& player, inv::ItemType kind) {
    std::lock_guard lock(game_->world->lock);
    game_->world->world.fetch_mut<ecs::EventChannel<modules::drop::DropEvent>>().write(
        modules::drop::DropEvent{stack_of(kind, 1), player.entity, {0.0f, 0.0f}, {0.0f, 0.0f}});
  }

  bool inventory_empty(const Player& player) {
    std::lock_guard lock(game_->world->lock);
    const auto* inventory = game_->world->world.get<inv::InventoryComponent>(player.entity);
    return inventory != nullptr && std::none_of(inventory->grid.slots.begin(), inventory->grid.slots.end(),
                                                [](const inv::Slot& slot) { return slot.stack.has_value(); });
  }

  // The map's creatures and the night go on through the rounds; the players
  // of this test take no damage from them.
  void protect(const Player& player) {
    std::lock_guard lock(game_->world->lock);
    game_->world->world.register_component<modules::damage::GodMarkerComponent>().insert(
        player.entity, modules::damage::GodMarkerComponent{});
  }

  std::string held(const Player& player) {
    std::lock_guard lock(game_->world->lock);
    const auto* inventory = game_->world->world.get<inv::InventoryComponent>(player.entity);
    std::string out;
    for (std::size_t i = 0; inventory != nullptr && i < inventory->grid.slots.size(); ++i) {
      const auto& slot = inventory->grid.slots[i];
      if (slot.stack) out += fmt::format("{}:{}x{} ", i, static_cast<int>(slot.stack->kind()), slot.stack->count);
    }
    return out;
  }

  bool alive(ecs::Entity e) {
    std::lock_guard lock(game_->world->lock);
    return game_->world->world.is_alive(e);
  }

  bool connected_player(const Player& player) {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    const auto* network = w.is_alive(player.entity) ? w.get<NetworkComponent>(player.entity) : nullptr;
    return network != nullptr && network->connection && !network->retired;
  }

  // Plays one round from its notice: the arena stands at its place, the
  // forts fill, the arena's main object goes, "2" and "1" are heard, then
  // the reset.
  void play_round(Player& a, Player& b, Vec2 place, int round) {
    const std::vector<Player*> both{&a, &b};
    ASSERT_TRUE(run_until(both, [&] {
      return count_of(notices(a.heard), "system.battleroyale_respawn") == static_cast<std::size_t>(round) &&
             count_of(notices(b.heard), "system.battleroyale_respawn") == static_cast<std::size_t>(round);
    })) << "round " << round;
    ASSERT_TRUE(run_until(both, [&] { return with<BattleRoyaleComponent>().size() == 1; })) << "round " << round;
    const ecs::Entity arena = with<BattleRoyaleComponent>().front();
    const Vec2 at = position_of(arena);
    EXPECT_NEAR(at.x, place.x, 0.01f);
    EXPECT_NEAR(at.y, place.y, 0.01f);
    {
      std::lock_guard lock(game_->world->lock);
      EXPECT_EQ(game_->world->world.get<entities::EntityTypeComponent>(arena)->kind, entities::EntityType::SlotMachine);
    }
    // Every round forces the forts up to their maximum (3 in the bundle).
    ASSERT_TRUE(run_until(both, [&] { return with<FortComponent>().size() == 3; })) << "round " << round;

    // What the reset must take: the players' items, a lying item far from
    // the arena, a wall inside the arena's circle.
    ASSERT_TRUE(give(a, inv::item::Bandage, 5));
    drop_from(b, inv::item::Bandage);
    ASSERT_TRUE(run_until(both, [&] { return !with<modules::drop::DropComponent>().empty(); }));
    const std::vector<ecs::Entity> drops = with<modules::drop::DropComponent>();
    const ecs::Entity wall = wall_at({place.x + 1.5f, place.y - 1.5f});
    place_player(b, {place.x - 1.0f, place.y + 1.0f});  // a player inside the circle keeps its entity

    // The system looks for the arena a second after building it; the arena
    // falls once it is known.
    run(both, 25);
    const std::size_t heard_before = a.heard.size();
    {
      std::lock_guard lock(game_->world->lock);
      game_->world->world.delete_entity(arena);
    }
    ASSERT_TRUE(run_until(both, [&] { return inventory_empty(a) && !alive(wall); }, 200))
        << "round " << round << ": connected " << connected_player(a) << ", items " << held(a) << ", wall " << alive(wall) << ", notices "
        << fmt::format("{}", notices(std::span<const AnyMessage>(a.heard).subspan(heard_before)));
    const std::vector<std::string> countdown =
        notices(std::span<const AnyMessage>(a.heard).subspan(heard_before));
    std::vector<std::string> numbers;
    std::copy_if(countdown.begin(), countdown.end(), std::back_inserter(numbers),
                 [](const std::string& t) { return !t.empty() && t.front() >= '0' && t.front() <= '9'; });
    EXPECT_EQ(numbers, (std::vector<std::string>{"2", "1"})) << "round " << round;
    for (const ecs::Entity e : drops) EXPECT_FALSE(alive(e)) << "round " << round;
    const std::vector<Vec2> points = spawn_points();
    for (Player* p : both) {
      EXPECT_TRUE(connected_player(*p)) << "round " << round;
      const Vec2 now = position_of(p->entity);
      const bool at_a_point = std::any_of(points.begin(), points.end(), [&](Vec2 s) {
        return std::abs(s.x - now.x) < 0.5f && std::abs(s.y - now.y) < 0.5f;
      });
      EXPECT_TRUE(at_a_point) << "round " << round << ": " << now.x << ", " << now.y;
    }
  }

  void place_player(const Player& player, Vec2 at) { place(player, at); }

  // In a seat: in the transport state, with the rider's mark.
  bool seated(const Player& player) {
    std::lock_guard lock(game_->world->lock);
    const ecs::World& w = game_->world->world;
    const auto* character = w.get<modules::character::CharacterComponent>(player.entity);
    return character != nullptr && std::holds_alternative<modules::character::TransportState>(character->state) &&
           w.get<modules::transport::TransportDriverComponent>(player.entity) != nullptr;
  }
  float health_of(const Player& player) {
    std::lock_guard lock(game_->world->lock);
    return game_->world->world.get<modules::health::HealthComponent>(player.entity)->health.value;
  }
  bool give(Player& player, inv::ItemType kind, std::uint64_t count) {
    return InteractionFlow::give(player, kind, count).has_value();
  }
};

TEST_F(BattleRoyaleFlow, RoundAfterRoundTheArenaFallsTheWorldResetsAndTheNextArenaRises) {
  auto a = enter("royale-a");
  auto b = enter("royale-b");
  protect(*a);
  protect(*b);
  // Without its place the round waits: nobody hears of one.
  run({a.get(), b.get()}, 10);
  EXPECT_EQ(count_of(notices(a->heard), "system.battleroyale_respawn"), 0u);
  EXPECT_TRUE(with<BattleRoyaleComponent>().empty());

  const Vec2 place = open_the_arena_place();
  play_round(*a, *b, place, 1);
  play_round(*a, *b, place, 2);
}

// Two seated players when the world resets, one in a car inside the
// clearing circle (the car goes), one in a car outside it (the car stays):
// both stand at spawn points afterwards, out of their seats, on foot, with
// the health they had.
TEST_F(BattleRoyaleFlow, TheResetTakesSeatedPlayersOutOfTheirSeatsToSpawnPoints) {
  auto a = enter("royale-seat-a");
  auto b = enter("royale-seat-b");
  protect(*a);
  protect(*b);
  const std::vector<Player*> both{a.get(), b.get()};
  const Vec2 place = open_the_arena_place();
  ASSERT_TRUE(run_until(both, [&] { return with<BattleRoyaleComponent>().size() == 1; }));
  const ecs::Entity arena = with<BattleRoyaleComponent>().front();

  const auto seat_in_car = [&](Player& player, Vec2 car_at) -> ecs::Entity {
    ecs::Entity vehicle;
    {
      std::lock_guard lock(game_->world->lock);
      ecs::World& w = game_->world->world;
      entities::VehicleBundle car =
          entities::build_car(entities::entity_config_prefix(entities::EntityType::Car), w.fetch<Config>());
      car.transform.position.set(car_at);
      vehicle = entities::spawn_car(w, std::move(car));
    }
    place_player(player, {car_at.x - 2.1f, car_at.y + 0.3f});
    std::vector<std::uint64_t> seat_ids;
    {
      std::lock_guard lock(game_->world->lock);
      for (const ecs::Entity seat :
           game_->world->world.get<modules::transport::TransportComponent>(vehicle)->seat_entities) {
        seat_ids.push_back(game_->world->world.get<modules::id::IdComponent>(seat)->id);
      }
    }
    EXPECT_TRUE(run_until(both, [&] {
      return std::any_of(seat_ids.begin(), seat_ids.end(), [&](std::uint64_t id) { return offered(player, id, 6); });
    })) << "a free seat is offered";
    send(player, protos::InputInteract{});
    EXPECT_TRUE(run_until(both, [&] { return seated(player); })) << "the player gets in";
    return vehicle;
  };
  const ecs::Entity near_car = seat_in_car(*a, {place.x, place.y + 4.5f});
  const ecs::Entity far_car = seat_in_car(*b, {place.x + 12.0f, place.y});
  ASSERT_TRUE(seated(*a) && seated(*b));
  const float health_a = health_of(*a);
  const float health_b = health_of(*b);

  run(both, 25);  // the system knows the arena a second after building it
  {
    std::lock_guard lock(game_->world->lock);
    game_->world->world.delete_entity(arena);
  }
  ASSERT_TRUE(run_until(both, [&] { return !alive(near_car); }, 200)) << "the reset clears the circle";
  run(both, 5);
  EXPECT_TRUE(alive(far_car)) << "a car outside the circle stays";
  const std::vector<Vec2> points = spawn_points();
  for (Player* p : both) {
    EXPECT_FALSE(seated(*p)) << p->id;
    const Vec2 now = position_of(p->entity);
    EXPECT_TRUE(std::any_of(points.begin(), points.end(), [&](Vec2 s) {
      return std::abs(s.x - now.x) < 0.5f && std::abs(s.y - now.y) < 0.5f;
    })) << p->id << " at " << now.x << ", " << now.y;
  }
  EXPECT_GE(health_of(*a), health_a) << "no health lost with the car";
  EXPECT_GE(health_of(*b), health_b);
  std::lock_guard lock(game_->world->lock);
  for (const ecs::Entity seat : game_->world->world.get<modules::transport::TransportComponent>(far_car)->seat_entities) {
    EXPECT_EQ(game_->world->world.get<modules::transport::TransportSeatComponent>(seat)->occupant, std::nullopt);
  }
}

// A battle-royale server on the bundled map, whose place is named "arena".
class BattleRoyaleStart : public GameModeFlow {
 protected:
  BattleRoyaleStart() { game_mode_ = "battleroyale"; }
};

// The map's entities are there for every system from the first tick: the
// round finds its place at once, the arena stands after the first tick's
// maintenance, and nothing warns of a missing place.
TEST_F(BattleRoyaleStart, TheFirstTickFindsTheMapsPlaceAndBuildsTheArena) {
  velmoran::testing::MemoryLogCapture log;
  tick_once();
  EXPECT_EQ(with<BattleRoyaleComponent>().size(), 1u) << "the arena is built in the first tick";
  EXPECT_EQ(log.text().find("No place named"), std::string::npos) << log.text();
}

// Forts every tick (no countdown) in the standard mode.
class FortsFlow : public GameModeFlow {
 protected:
  FortsFlow() { extra_environment_ = {{"VELMORAN__FORTS__TIMEOUT", "0"}}; }
};

TEST_F(FortsFlow, FortsArePlacedUpToTheMaximumAndEveryClientHearsOfEach) {
  auto a = enter("forts-a");
  ASSERT_TRUE(run_until({a.get()}, [&] { return with<FortComponent>().size() == 3; }));
  run({a.get()}, 20);
  const std::vector<ecs::Entity> forts = with<FortComponent>();
  EXPECT_EQ(forts.size(), 3u);
  EXPECT_EQ(count_of(notices(a->heard), "system.secret_chest"), 3u);
  std::lock_guard lock(game_->world->lock);
  ecs::World& w = game_->world->world;
  for (const ecs::Entity e : forts) {
    // Out of Halloween only the first group is drawn; its main object is
    // the chest.
    EXPECT_EQ(w.get<FortComponent>(e)->name, "fort1");
    EXPECT_EQ(w.get<entities::EntityTypeComponent>(e)->kind, entities::EntityType::Chest);
    EXPECT_NE(w.get<modules::hierarchy::ParentComponent>(e), nullptr);
  }
}

// A fort is all entities, children of its chest: it makes no collider of its
// own (the physics world's bodies without an owner stay the map's), and when
// the chest goes, everything the fort placed goes with it.
TEST_F(FortsFlow, AFortLeavesNothingBehindWhenItsChestGoes) {
  const auto ownerless_bodies = [&] {
    std::lock_guard lock(game_->world->lock);
    const ecs::World& w = game_->world->world;
    return w.fetch<modules::physics::PhysicsWorld>().body_count() -
           w.fetch<modules::physics::BodyOwnerMap>().owners.size();
  };
  const std::size_t map_bodies = ownerless_bodies();
  auto a = enter("forts-b");
  ASSERT_TRUE(run_until({a.get()}, [&] { return with<FortComponent>().size() == 3; }));
  run({a.get()}, 2);
  EXPECT_EQ(ownerless_bodies(), map_bodies) << "a placed fort adds no body of no entity";

  const ecs::Entity fort = with<FortComponent>().front();
  std::vector<ecs::Entity> placed;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    for (auto [e, child] : ecs::join(w.entities(), w.read<modules::hierarchy::ChildComponent>())) {
      if (child.parent == fort) placed.push_back(e);
    }
    for (const ecs::Entity e : placed) {
      EXPECT_EQ(w.get<entities::EntityTypeComponent>(e)->kind, entities::EntityType::WoodWall);
      EXPECT_NE(w.get<modules::physics::PhysicsComponent>(e), nullptr) << "a wall with a body";
    }
    w.delete_entity(fort);
  }
  EXPECT_EQ(placed.size(), 10u) << "two guards and two walls of four";
  run({a.get()}, 5);
  {
    std::lock_guard lock(game_->world->lock);
    for (const ecs::Entity e : placed) EXPECT_FALSE(game_->world->world.is_alive(e)) << "a wall outlived its fort";
  }
  EXPECT_EQ(ownerless_bodies(), map_bodies);
}

}  // namespace
}  // namespace velmoran::server::interaction_flow
