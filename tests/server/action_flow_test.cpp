// Native actions and entity scripts end to end: players of the server's own
// world (bundled settings and map), connected over loopback WebSocket and
// stepped through the real game loop. A wounded player heals with a bandage,
// the spider mother's blow webs a player, a swamp potion moves its
// user with a ground effect at each end, and a statue scripted from a file of
// the map's script folder greets whoever walks onto it. Each check reads what
// the clients are really sent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "connection_flow.h"
#include "entities/factory.h"
#include "entities/kinds.h"
#include "interaction_flow.h"
#include "core/gameworld/resources.h"
#include "modules/actions/invocations.h"
#include "modules/buff/components.h"
#include "modules/character/components.h"
#include "modules/health/components.h"
#include "modules/inventory/components.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/script/components.h"
#include "modules/spatial/position_rules.h"
#include "modules/tags/components.h"
#include "modules/traps/components.h"
#include "support/memory_log_capture.h"

namespace velmoran::server::action_flow_test_cases {
namespace {

namespace inv = modules::inventory;
using entities::EntityType;

class ActionFlow : public interaction_flow::InteractionFlow {
 protected:
  // As a client uses an item: selects its slot, then presses the primary
  // action once.
  void use_slot(Player& player, std::int32_t index) {
    protos::InputSelectInventoryMessage select;
    select.index = index;
    send(player, select);
    step({&player});
    protos::InputMsg press;
    press.primary_action = true;
    press.primary_action_changed = true;
    send(player, press);
  }

  // The player's own health, each value its client was told in turn.
  std::vector<float> healths_told(const Player& player) const {
    std::vector<float> told;
    for (const auto& h : component_about<protos::HealthComponentRepl>(player.heard, player.id)) {
      if (h.health) told.push_back(h.health->value);
    }
    return told;
  }

  // Where the player's client last saw the entity `id`.
  std::optional<Vec2> seen_at(const Player& player, std::uint64_t id) const {
    std::optional<Vec2> at;
    for (const auto& t : component_about<protos::TransformComponentRepl>(player.heard, id)) {
      if (t.position.size() == 2) at = Vec2{t.position[0], t.position[1]};
    }
    return at;
  }

  bool using_an_item(const Player& player) {
    std::lock_guard lock(game_->world->lock);
    const auto& state = game_->world->world.get<modules::character::CharacterComponent>(player.entity)->state;
    const auto* normal = std::get_if<modules::character::NormalState>(&state);
    return normal != nullptr && normal->action == modules::character::NormalAction::Using;
  }
};

// A player at 50 of 100 health with one bandage in its grid selects the slot
// and presses: the use winds up for the bandage's second (the client is told
// its progress), then the health the client is told rises by the bandage's
// 30 in one step, the slot is told empty, the progress is cleared and the
// player stands again with nothing pending.
TEST_F(ActionFlow, AWoundedPlayerHealsWithABandageFromItsActiveSlot) {
  auto user = enter("bandage-user");
  ASSERT_TRUE(user->id);
  {
    std::lock_guard lock(game_->world->lock);
    game_->world->world.get_mut<modules::health::HealthComponent>(user->entity)->health.set(50.0f);
  }
  const std::optional<std::int32_t> slot = give(*user, inv::item::Bandage, 1);
  ASSERT_TRUE(slot) << "the bandage reaches the grid";
  ASSERT_TRUE(run_until({user.get()}, [&] {
    const auto told = healths_told(*user);
    return !told.empty() && told.back() < 51.0f;
  })) << "the client is told it is wounded";

  const std::size_t pressed_at = user->heard.size();
  use_slot(*user, *slot);
  ASSERT_TRUE(run_until({user.get()}, [&] { return told_count(user->heard, inv::item::Bandage) == 0; }, 200))
      << "the bandage is used up";
  run({user.get()}, 3);

  // One step of 30 (give or take what regeneration adds in that tick).
  const auto told = healths_told(*user);
  std::optional<float> rise;
  for (std::size_t i = 1; i < told.size() && !rise; ++i) {
    if (told[i] - told[i - 1] > 10.0f) rise = told[i] - told[i - 1];
  }
  ASSERT_TRUE(rise) << "the client is told its health rose";
  EXPECT_NEAR(*rise, 30.0f, 0.5f);
  EXPECT_NEAR(told.back(), 80.0f, 1.0f);

  const auto progress = all_of<protos::RPCActiveSlotProgress>(std::span(user->heard).subspan(pressed_at));
  ASSERT_FALSE(progress.empty()) << "the client is told the wind-up";
  EXPECT_FLOAT_EQ(progress.front().speed, 1.0f) << "one second, the bandage's";
  EXPECT_FLOAT_EQ(progress.back().progress, 0.0f) << "and told it is over";
  EXPECT_FLOAT_EQ(progress.back().speed, 0.0f);
  EXPECT_FALSE(using_an_item(*user)) << "the use has ended";
  std::lock_guard lock(game_->world->lock);
  const auto& pending = game_->world->world.fetch<modules::actions::ActionInvocations>();
  EXPECT_FALSE(modules::actions::has_action_invocation(pending, user->entity, "heal"));
}

// A spider mother beside a player (players carry "webtrappable" in the
// bundled settings), its spawn protection gone: it attacks, and its weapon's
// hits lay a web trap (chance 1) on what they hit. The client sees a web trap
// appear that holds it, the server holds it in that trap, and walking away,
// the mother gone, does not move it.
TEST_F(ActionFlow, TheSpiderMothersBlowWebsThePlayerItHits) {
  auto victim = enter("web-victim");
  ASSERT_TRUE(victim->id);
  const Vec2 at = position_of(victim->entity);
  ecs::Entity mother;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    w.get_mut<modules::buff::BuffComponent>(victim->entity)->buffs.erase(modules::buff::BuffKind::NoDamage);
    const auto& tags = w.get<modules::tags::TagsComponent>(victim->entity)->tags;
    EXPECT_NE(std::find(tags.begin(), tags.end(), modules::tags::Tag::WebTrappable), tags.end());
    mother = entities::create_entity_of_type(EntityType::SpiderMother, w,
                                                               entities::entity_config_prefix(EntityType::SpiderMother));
    w.get_mut<TransformComponent>(mother)->position.set({at.x + 2.5f, at.y});
    w.get_mut<InitialPositionComponent>(mother)->position = {at.x + 2.5f, at.y};
  }
  // The web trap the client was told holds it.
  auto web_seen = [&]() -> std::optional<std::uint64_t> {
    for (const auto& add : all_of<protos::ReplicateAdd>(victim->heard)) {
      if (add.type != entities::entity_type_code(EntityType::WebTrap)) continue;
      for (const auto& trap : component_about<protos::TrapComponentRepl>(victim->heard, add.id)) {
        if (trap.trapped_id && trap.trapped_id->value == victim->id) return add.id;
      }
    }
    return std::nullopt;
  };
  ASSERT_TRUE(run_until({victim.get()}, [&] { return web_seen().has_value(); }, 400))
      << "the client sees a web trap holding it";
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    const auto& held = w.fetch<modules::traps::TrappedEntities>().trap_of;
    const auto trap = held.find(victim->entity);
    ASSERT_NE(trap, held.end()) << "the server holds it";
    EXPECT_EQ(w.get<modules::id::IdComponent>(trap->second)->id, *web_seen());
    EXPECT_EQ(w.get<entities::EntityTypeComponent>(trap->second)->kind, EntityType::WebTrap);
  }
  const Vec2 caught_at = position_of(victim->entity);
  {
    // The mother leaves, so that no further blow pushes or kills the victim.
    std::lock_guard lock(game_->world->lock);
    game_->world->world.delete_entity(mother);
  }
  protos::InputMsg walk;
  walk.move = protos::Vector2Msg{};
  walk.move->x = -1.0f;
  send(*victim, walk);
  run({victim.get()}, 10);
  {
    std::lock_guard lock(game_->world->lock);
    EXPECT_TRUE(game_->world->world.fetch<modules::traps::TrappedEntities>().trap_of.contains(victim->entity));
  }
  // Walking ten ticks free would carry it about 3 units; held, it only settles
  // (the blow's push and the trap's pull move it a little).
  EXPECT_LT(distance(position_of(victim->entity), caught_at), 1.0f) << "held where it was caught";
}

// A player drinks a swamp potion with an onlooker beside it: the user is
// moved (its client sees its new position, in the swamp), the potion is
// gone, and the viewers are told of two teleport ground effects
// (RPCGroundEffect, effect 1): the onlooker where the user left, the user
// where it landed. The bundled map's players spawn in the swamp too, so the
// new spot may be near the old one.
TEST_F(ActionFlow, ASwampPotionMovesItsUserWithAGroundEffectAtEachEnd) {
  auto user = enter("potion-user");
  auto onlooker = enter("potion-onlooker");
  ASSERT_TRUE(user->id && onlooker->id);
  const std::vector<Player*> both{user.get(), onlooker.get()};
  const Vec2 from = position_of(user->entity);
  place(*onlooker, {from.x, from.y + 4.0f});
  const std::optional<std::int32_t> slot = give(*user, inv::item::SwampPotion, 1);
  ASSERT_TRUE(slot);
  run(both, 2);
  const std::size_t user_before = user->heard.size();
  const std::size_t onlooker_before = onlooker->heard.size();
  auto effects = [&](const Player& p, std::size_t since) {
    return all_of<protos::RPCGroundEffect>(std::span(p.heard).subspan(since));
  };
  // An effect at `point`; a body met on landing may have pushed the user a
  // little since.
  const auto near = [](const protos::RPCGroundEffect& e, Vec2 point, float within = 0.1f) {
    return e.index == 1 && distance(Vec2{e.x, e.y}, point) < within;
  };
  const auto left_seen = [&] {
    const auto seen = effects(*onlooker, onlooker_before);
    return std::count_if(seen.begin(), seen.end(), [&](const auto& e) { return near(e, from); });
  };
  use_slot(*user, *slot);
  ASSERT_TRUE(run_until(both, [&] { return left_seen() > 0; }, 200)) << "the user is moved";
  run(both, 3);
  const Vec2 landed = position_of(user->entity);
  EXPECT_GT(distance(landed, from), 0.5f) << "to a spot with room for it";
  const std::optional<Vec2> seen = seen_at(*user, user->id);
  ASSERT_TRUE(seen);
  EXPECT_LT(distance(*seen, landed), 0.1f) << "the client sees where it landed";
  EXPECT_EQ(told_count(user->heard, inv::item::SwampPotion), 0) << "the potion is used up";
  {
    std::lock_guard lock(game_->world->lock);
    const auto view = modules::spatial::placement_view(game_->world->world);
    EXPECT_EQ(modules::spatial::biome_at(view, landed), tiled::Biom::Swamp) << "it landed in the swamp";
  }

  const auto onlooker_effects = effects(*onlooker, onlooker_before);
  const auto user_effects = effects(*user, user_before);
  EXPECT_EQ(left_seen(), 1) << "the onlooker sees the effect where the user left";
  EXPECT_EQ(std::count_if(user_effects.begin(), user_effects.end(),
                          [&](const auto& e) { return near(e, landed, 0.5f); }), 1)
      << "the user sees the effect where it landed";
  // The landing spot is drawn: only one far from the onlooker is out of its
  // sight for sure.
  if (distance(landed, Vec2{from.x, from.y + 4.0f}) > 40.0f) {
    EXPECT_TRUE(std::none_of(onlooker_effects.begin(), onlooker_effects.end(),
                             [&](const auto& e) { return near(e, landed); }))
        << "the landing point is out of the onlooker's sight";
  }
}

// A player held by the map's plain trap drinks a swamp potion: it leaves the
// trap for good (the trap system, which runs after the actions, does not
// put it back), the trap lets go, and the potion is used up.
TEST_F(ActionFlow, ASwampPotionTakesItsUserOutOfTheTrapThatHoldsIt) {
  auto user = enter("trapped-potion-user");
  ASSERT_TRUE(user->id);
  const Vec2 from = position_of(user->entity);
  ecs::Entity trap;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    trap = entities::create_entity_of_type(EntityType::Trap, w, entities::entity_config_prefix(EntityType::Trap));
    w.get_mut<TransformComponent>(trap)->position.set(from);
  }
  const auto held = [&] {
    std::lock_guard lock(game_->world->lock);
    return game_->world->world.fetch<modules::traps::TrappedEntities>().trap_of.contains(user->entity);
  };
  ASSERT_TRUE(run_until({user.get()}, held, 100)) << "the trap takes hold of the player";
  const Vec2 caught_at = position_of(user->entity);
  const std::optional<std::int32_t> slot = give(*user, inv::item::SwampPotion, 1);
  ASSERT_TRUE(slot);
  run({user.get()}, 2);
  use_slot(*user, *slot);
  ASSERT_TRUE(run_until({user.get()}, [&] { return told_count(user->heard, inv::item::SwampPotion) == 0; }, 200))
      << "the potion is used";
  run({user.get()}, 10);
  EXPECT_FALSE(held()) << "the trap let go";
  const Vec2 landed = position_of(user->entity);
  EXPECT_GT(distance(landed, caught_at), 0.5f) << "and the player stays where it was sent";
  std::lock_guard lock(game_->world->lock);
  const auto view = modules::spatial::placement_view(game_->world->world);
  EXPECT_EQ(modules::spatial::biome_at(view, landed), tiled::Biom::Swamp);
}

// The server runs from the repository root, where the map's scripts are
// maps/<map>/scripts/; the tests run from tests/. For the length of a test,
// the process works from the root.
class FromRepositoryRoot {
 public:
  FromRepositoryRoot() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(".."); }
  ~FromRepositoryRoot() { std::filesystem::current_path(previous_); }
  FromRepositoryRoot(const FromRepositoryRoot&) = delete;
  FromRepositoryRoot& operator=(const FromRepositoryRoot&) = delete;

 private:
  std::filesystem::path previous_;
};

// A scriptable entity (a sensor) beside a player gets a ScriptComponent
// naming the bundled sensorstatue.rhai of the map's script folder: the script
// compiles in the next tick, its "init" names the statue through `entity`
// (the client hears it say its own id), and as the player walks into the
// sensor, "on_trigger_enter" greets the player by its id. A statue with a
// script that does not compile logs "Can not compile ast" once, whatever
// the ticks that follow, and stays unscripted.
TEST_F(ActionFlow, AStatueScriptedFromTheMapsFolderGreetsThePlayerWalkingOntoIt) {
  velmoran::testing::MemoryLogCapture log;
  auto walker = enter("statue-walker");
  ASSERT_TRUE(walker->id);
  const std::vector<Player*> only{walker.get()};
  const FromRepositoryRoot root;
  const Vec2 at = position_of(walker->entity);
  const std::string broken_text = "fn init( { // the broken statue";
  ecs::Entity statue;
  ecs::Entity broken;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    // The map's name, as the server's start-up records it: scripts named by
    // file are looked for in its script folder.
    if (const auto* map = w.try_fetch<core::gameworld::Map>(); map == nullptr || map->name.empty()) {
      w.insert_resource(core::gameworld::Map{"standard", ""});
    }
    statue = entities::create_entity_of_type(EntityType::ScriptableEntity, w, "entities.scriptableentity");
    w.get_mut<TransformComponent>(statue)->position.set({at.x + 3.0f, at.y});
    w.get_mut<modules::script::ScriptComponent>(statue)->script = "@sensorstatue.rhai";
    broken = entities::create_entity_of_type(EntityType::ScriptableEntity, w, "entities.scriptableentity");
    w.get_mut<TransformComponent>(broken)->position.set({at.x, at.y - 6.0f});
    w.get_mut<modules::script::ScriptComponent>(broken)->script = broken_text;
  }
  const std::uint64_t statue_id = id_of(statue);
  auto script_id_of = [&](ecs::Entity e) {
    std::lock_guard lock(game_->world->lock);
    return game_->world->world.get<modules::script::ScriptComponent>(e)->script_id;
  };
  step(only);
  EXPECT_TRUE(script_id_of(statue).has_value()) << "compiled in the next tick\n" << log.text();

  auto said = [&](const std::string& line) {
    const auto lines = all_of<protos::ChatMessage>(walker->heard);
    return std::count_if(lines.begin(), lines.end(),
                         [&](const auto& m) { return m.id == statue_id && m.message == line; });
  };
  const std::string ready = "ready " + std::to_string(statue_id);
  ASSERT_TRUE(run_until(only, [&] { return said(ready) > 0; }, 20)) << "init names its entity\n" << log.text();
  const std::string welcome = "welcome " + std::to_string(walker->id);
  run(only, 5);
  EXPECT_EQ(said(welcome), 0) << "nobody has stepped on it yet";

  protos::InputMsg walk;
  walk.move = protos::Vector2Msg{};
  walk.move->x = 1.0f;
  send(*walker, walk);
  ASSERT_TRUE(run_until(only, [&] { return said(welcome) > 0; }, 120))
      << "the statue greets the player walking onto it\n" << log.text();
  protos::InputMsg stop;
  stop.move = protos::Vector2Msg{};
  send(*walker, stop);
  run(only, 20);
  EXPECT_EQ(said(ready), 1);

  // The failure logs the script's text after its own line.
  const std::string text = log.text();
  const std::string logged = "\n " + broken_text;
  std::size_t failures = 0;
  for (std::size_t found = text.find(logged); found != std::string::npos; found = text.find(logged, found + 1)) {
    ++failures;
  }
  EXPECT_EQ(failures, 1u) << text;
  EXPECT_FALSE(script_id_of(broken).has_value()) << "the broken statue stays unscripted";
}

}  // namespace
}  // namespace velmoran::server::action_flow_test_cases
