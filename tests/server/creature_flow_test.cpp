// Creatures and towers end to end: the server's own world (bundled settings
// and map) with a player connected over loopback WebSocket, and each check
// reads what the player's client is really sent. The spiders and towers are
// the factory's, one spider made by a spider marker, and the fire beside the
// fire-watcher is the fire prefab.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "connection_flow.h"
#include "core/ecs/join.h"
#include "map_clearing.h"
#include "entities/factory.h"
#include "entities/fire.h"
#include "entities/kinds.h"
#include "modules/ai/components.h"
#include "modules/buff/components.h"
#include "modules/character/components.h"
#include "modules/damage/components.h"
#include "modules/environment/components.h"
#include "modules/experience/components.h"
#include "modules/fire/components.h"
#include "modules/health/components.h"
#include "modules/id/id_counter.h"
#include "modules/inventory/items_database.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/spawner/components.h"
#include "modules/tower/components.h"

namespace velmoran::server {
namespace creature_flow {
namespace {

// The creatures' weapons come from the process-wide item records, read from
// the settings folder the process is started with, as in the server: here
// the bundled one, like the world's. Set before any test runs.
const bool kCreatureItemsFromBundledSettings = [] {
  ::setenv("VELMORAN_CONFIG_DIR", "../settings", 1);
  return true;
}();

namespace inv = modules::inventory;
using entities::EntityType;

// A new entity of `type` built by the factory from `section` (the map
// loader's and the scripts' form) and moved to `at`.
ecs::Entity built(ecs::World& w, EntityType type, std::string_view section, Vec2 at) {
  auto config = Config::from_json_text(std::string(R"({"root": )") + std::string(section) + "}");
  EXPECT_TRUE(config) << section;
  const ecs::Entity e = entities::create_entity_of_type_with_config(type, w, "root", *config);
  auto* transform = w.write<TransformComponent>().get_mut(e);
  transform->position.set(at);
  transform->position_changed = true;
  return e;
}

// How far the clearing each test's player starts in reaches on either axis.
constexpr float kClearing = 16.0f;

class CreatureFlow : public ConnectionFlow {
 protected:
  // The signed-in player, its client and everything the client was sent
  // since it joined (batches unpacked).
  struct Player {
    std::unique_ptr<GameClient> client;
    ecs::Entity entity;
    std::uint64_t id = 0;
    Vec2 at{};
    std::vector<AnyMessage> heard;
  };

  // The bundled map's row of puddles and mines in the desert: a spider
  // goes for a puddle in its sight, and a mine leaves one when it goes off.
  // They hold sensors only, no solid body the clearing looks for, so a
  // clearing may lie beside them: these tests take them away.
  void remove_puddles_and_mines() {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    std::vector<ecs::Entity> found;
    ecs::join(w.entities(), w.read<entities::EntityTypeComponent>())
        .each([&](ecs::Entity e, const entities::EntityTypeComponent& type) {
          if (type.kind >= EntityType::PuddleToxic && type.kind <= EntityType::MineIce) found.push_back(e);
        });
    for (const ecs::Entity e : found) w.delete_entity(e);
  }

  // Connects, signs in and spawns a player without its spawn protection
  // (which would zero every hit it takes), and moves it, body and all, to
  // the clearing nearest its spawn point: nothing solid within 16 units on
  // either axis, room for every creature the tests place around it.
  std::unique_ptr<Player> enter(const std::string& user) {
    auto player = std::make_unique<Player>();
    player->client = connect();
    const auto [spectator, challenge] = join(*player->client);
    sign_in(spectator, user);
    const std::optional<ecs::Entity> spawned = spawn(*player->client, spectator, challenge);
    EXPECT_TRUE(spawned.has_value());
    if (!spawned) return player;
    player->entity = *spawned;
    remove_puddles_and_mines();
    EXPECT_TRUE(tick_until([&](ecs::World& w) { return w.get<modules::buff::BuffComponent>(*spawned) != nullptr; }));
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    player->id = w.get<modules::id::IdComponent>(*spawned)->id;
    auto* transform = w.get_mut<TransformComponent>(*spawned);
    // The players' spawn points are drawn at random, some beside trees,
    // walls or the map's edge.
    const std::optional<Vec2> open =
        clearing(w, ClearingQuery{transform->position.value, kClearing, 2.0f, *spawned, false});
    EXPECT_TRUE(open) << "a clearing on the bundled map";
    if (open) { EXPECT_TRUE(move_body_and_all(w, *spawned, *open)); }
    player->at = transform->position.value;
    w.get_mut<modules::buff::BuffComponent>(*spawned)->buffs.erase(modules::buff::BuffKind::NoDamage);
    return player;
  }

  // One tick: the client gets a Ping first, and everything it is sent up to
  // the Ping's echo joins `heard`. A Ping that reached the server only after
  // the tick took its messages (a loaded machine) is answered by one more tick.
  void step(Player& p) {
    const protos::FrameCodec codec(mask_);
    p.client->send_frame(codec.encode_frame(protos::Ping{}));
    tick_once();
    for (int late = 0;;) {
      std::optional<WireBytes> frame = p.client->try_read_frame(std::chrono::milliseconds(500));
      if (!frame) {
        if (++late > 20) throw std::runtime_error("no Ping echo within 20 ticks");
        tick_once();
        continue;
      }
      AnyMessage m = decode(*frame);
      if (m.type == MessageType::Ping) return;
      if (m.type == MessageType::PackedMessage) {
        for (AnyMessage& part : unpack(*frame)) p.heard.push_back(std::move(part));
      } else {
        p.heard.push_back(std::move(m));
      }
    }
  }
  // Steps until `done` holds; the bound is in ticks, that is in game time,
  // whatever the machine's speed.
  bool run_until(Player& p, const std::function<bool()>& done, int ticks) {
    for (int i = 0; i < ticks; ++i) {
      step(p);
      if (done()) return true;
    }
    return false;
  }

  template <class T>
  static std::vector<T> all_of(const std::vector<AnyMessage>& heard, std::size_t from = 0) {
    std::vector<T> found;
    for (std::size_t i = from; i < heard.size(); ++i) {
      if (const T* typed = heard[i].as<T>()) found.push_back(*typed);
    }
    return found;
  }
  // Where the client last saw the entity `id`.
  std::optional<Vec2> seen_at(const Player& p, std::uint64_t id) const {
    std::optional<Vec2> at;
    for (const auto& t : component_about<protos::TransformComponentRepl>(p.heard, id)) {
      if (t.position.size() == 2) at = Vec2{t.position[0], t.position[1]};
    }
    return at;
  }

  std::uint64_t id_of(ecs::Entity e) {
    std::lock_guard lock(game_->world->lock);
    return game_->world->world.get<modules::id::IdComponent>(e)->id;
  }
};

// A spider made by the factory from the bundled section. It wanders here on
// the spot (its wander square has no size), so that what the client sees of
// it comes from the chase alone.
ecs::Entity make_spider(ecs::World& w) {
  const ecs::Entity spider =
      entities::create_entity_of_type(EntityType::Spider, w, entities::entity_config_prefix(EntityType::Spider));
  w.get_mut<modules::ai::BehaviorDataComponent>(spider)->free_state_point_choose_distance = 0.0f;
  return spider;
}

// Puts a creature that has not been placed yet at `at`, its home.
void place(ecs::World& w, ecs::Entity e, Vec2 at) {
  w.get_mut<TransformComponent>(e)->position.set(at);
  w.get_mut<InitialPositionComponent>(e)->position = at;
}

// A spider beyond its sight from the player leaves it alone. Once the
// player has hit it, it chases the player (the client sees it come closer),
// announces its attack (RPCPlayerAttack with its weapon) and its blow lands:
// the client hears the damage and sees its own health fall.
TEST_F(CreatureFlow, AHitSpiderChasesThePlayerAttacksAndItsBlowLands) {
  auto player = enter("spider-bait");
  ASSERT_TRUE(player->id);
  ecs::Entity spider;
  Vec2 start;
  inv::ItemType weapon = inv::kNoItem;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    spider = make_spider(w);
    // Two units beyond the spider's sight, well within the range in which it
    // keeps those who hurt it.
    const auto* search = w.get<modules::ai::TargetSearchComponent>(spider);
    const float away = search->vision_radius_low + 2.0f;
    ASSERT_LT(away, search->vision_radius_high);
    ASSERT_LT(away + 2.0f, kClearing) << "the spider's start within the player's clearing";
    start = Vec2{player->at.x + away, player->at.y};
    place(w, spider, start);
    weapon = w.get<modules::ai::BehaviorDataComponent>(spider)->weapon;
  }
  ASSERT_NE(weapon, inv::kNoItem) << "the bundled spider fights";
  const std::uint64_t spider_id = id_of(spider);
  auto attacks = [&] {
    const auto notices = all_of<protos::RPCPlayerAttack>(player->heard);
    return std::count_if(notices.begin(), notices.end(), [&](const auto& n) { return n.id == spider_id; });
  };
  ASSERT_TRUE(run_until(*player, [&] { return seen_at(*player, spider_id).has_value(); }, 100))
      << "the spider comes into view";
  run_until(*player, [] { return false; }, 20);
  EXPECT_EQ(attacks(), 0) << "unprovoked, the spider leaves the player alone";
  const std::optional<Vec2> idle_at = seen_at(*player, spider_id);
  ASSERT_TRUE(idle_at);
  EXPECT_LT(distance(*idle_at, start), 0.5f) << "and stays where it is";

  {
    std::lock_guard lock(game_->world->lock);
    modules::damage::DamageEvent hit;
    hit.from = player->entity;
    hit.to = spider;
    hit.damage = 5.0f;
    hit.item = inv::item::Hand;
    game_->world->world.fetch_mut<modules::damage::DamageEvents>().events.push_back(std::move(hit));
  }
  const std::size_t hit_at = player->heard.size();
  auto struck = [&] {
    const auto notices = all_of<protos::RPCDamageReceive>(player->heard, hit_at);
    return std::any_of(notices.begin(), notices.end(),
                       [&](const auto& n) { return n.from == spider_id && n.to == player->id; });
  };
  // The chase over some 8 units at 3 units a second, the wind-up and the
  // blow take about 60 ticks; a blow that misses is tried again.
  ASSERT_TRUE(run_until(*player, [&] { return attacks() > 0 && struck(); }, 400))
      << "the spider attacks and hits the player";

  // The blow and the bodies' contact may have pushed the player on.
  const std::optional<Vec2> chased_to = seen_at(*player, spider_id);
  const std::optional<Vec2> player_at = seen_at(*player, player->id);
  ASSERT_TRUE(chased_to && player_at);
  EXPECT_LT(distance(*chased_to, *player_at), 2.5f) << "the spider came after the player";
  EXPECT_GT(distance(*chased_to, start), 1.5f);
  const auto notice = all_of<protos::RPCPlayerAttack>(player->heard, hit_at);
  const auto first = std::find_if(notice.begin(), notice.end(), [&](const auto& n) { return n.id == spider_id; });
  ASSERT_NE(first, notice.end());
  EXPECT_EQ(first->item_type, static_cast<std::uint32_t>(weapon));
  EXPECT_EQ(first->attack_type, 0u);
  const inv::ItemInfo* record = inv::find_item_info(inv::items_database(), weapon);
  ASSERT_NE(record, nullptr);
  const auto* blow = record->item_action.get<inv::MeleeWeaponAction>();
  ASSERT_NE(blow, nullptr);
  EXPECT_FLOAT_EQ(first->pre_timeout, static_cast<float>(blow->pre_timeout)) << "the weapon's wind-up";
  EXPECT_FLOAT_EQ(first->post_timeout, static_cast<float>(blow->post_timeout));

  auto health_seen = [&]() -> std::optional<float> {
    std::optional<float> last;
    for (const auto& h : component_about<protos::HealthComponentRepl>(player->heard, player->id)) {
      if (h.health) last = h.health->value;
    }
    return last;
  };
  EXPECT_TRUE(run_until(*player, [&] { return health_seen() && *health_seen() < 100.0f; }, 40))
      << "the client sees its health fall";
}

// A spider marker placed near the player makes its spider on the spawner's
// first tick, next to itself: the client sees a spider appear there, and the
// server records it as the marker's own, homed where it appeared, with one
// of the marker's levels.
TEST_F(CreatureFlow, ASpiderMarkerMakesASpiderTheClientSeesAppear) {
  auto player = enter("marker-watcher");
  ASSERT_TRUE(player->id);
  const Vec2 marker_at{player->at.x, player->at.y + 12.0f};
  ecs::Entity marker;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    marker = entities::create_entity_of_type(EntityType::SpiderSpawner, w,
                                             entities::entity_config_prefix(EntityType::SpiderSpawner));
    w.get_mut<TransformComponent>(marker)->position.set(marker_at);
  }
  // The marker's own spider: the bundled map's spider marker may have put
  // another one in the player's view.
  auto spider_seen = [&]() -> std::optional<std::uint64_t> {
    std::optional<std::uint64_t> made_id;
    {
      std::lock_guard lock(game_->world->lock);
      const ecs::World& w = game_->world->world;
      const auto* spawner = w.get<modules::spawner::SpawnerComponent>(marker);
      if (spawner == nullptr || !spawner->instance) return std::nullopt;
      if (const auto* id = w.get<modules::id::IdComponent>(*spawner->instance)) made_id = id->id;
    }
    for (const auto& add : all_of<protos::ReplicateAdd>(player->heard)) {
      if (add.type == entities::entity_type_code(EntityType::Spider) && add.id == made_id) return add.id;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(run_until(*player, [&] { return spider_seen().has_value(); }, 100)) << "a spider comes into view";
  const std::uint64_t seen_id = *spider_seen();
  const std::optional<Vec2> appeared = seen_at(*player, seen_id);
  ASSERT_TRUE(appeared);
  // The search for a free spot keeps within 15 of the marker on each axis.
  EXPECT_LE(std::abs(appeared->x - marker_at.x), 15.5f);
  EXPECT_LE(std::abs(appeared->y - marker_at.y), 15.5f);

  std::lock_guard lock(game_->world->lock);
  ecs::World& w = game_->world->world;
  const auto* spawner = w.get<modules::spawner::SpawnerComponent>(marker);
  ASSERT_NE(spawner, nullptr);
  ASSERT_TRUE(spawner->instance.has_value());
  const ecs::Entity spider = *spawner->instance;
  EXPECT_EQ(w.get<modules::id::IdComponent>(spider)->id, seen_id);
  EXPECT_EQ(w.get<entities::EntityTypeComponent>(spider)->kind, EntityType::Spider);
  const std::int32_t level = w.get<modules::experience::ExperienceComponent>(spider)->level.value;
  EXPECT_TRUE(level >= 1 && level <= 3) << level;
  const Vec2 home = w.get<InitialPositionComponent>(spider)->position;
  EXPECT_LE(std::abs(home.x - marker_at.x), 15.0f);
  EXPECT_LE(std::abs(home.y - marker_at.y), 15.0f);
}

// A shooting tower with a bow and a 1 s reload, 4 units from the player:
// it takes the player as its target and, each time its reload is done,
// tells the client that it attacks with the bow. Its arrows (the arrow
// prefab from the bundled section) come into the client's view and hit the
// player: the client hears the tower's damage and sees its health fall.
TEST_F(CreatureFlow, AShootingTowerFiresAtThePlayerEachReload) {
  auto player = enter("tower-target");
  ASSERT_TRUE(player->id);
  ecs::Entity tower;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    tower = built(w, EntityType::ArcherTower,
                  R"({"health": {"start_health": 500}, "physics": {"is_static": true}, "tower": {"timeout": 1},
                      "behavior": {"weapon": "bow", "agressive": ["player"],
                                   "vision_radius_low": 10, "vision_radius_high": 10}})",
                  {player->at.x + 4.0f, player->at.y});
  }
  const std::uint64_t tower_id = id_of(tower);
  auto shots = [&] {
    std::vector<protos::RPCPlayerAttack> found;
    for (const auto& n : all_of<protos::RPCPlayerAttack>(player->heard)) {
      if (n.id == tower_id) found.push_back(n);
    }
    return found;
  };
  ASSERT_TRUE(run_until(*player, [&] { return shots().size() >= 2; }, 200)) << "the tower fires twice";
  for (const auto& shot : shots()) {
    EXPECT_EQ(shot.item_type, static_cast<std::uint32_t>(inv::item::Bow));
    EXPECT_EQ(shot.attack_type, 0u);
    EXPECT_EQ(shot.pre_timeout, 0.0f);
    EXPECT_EQ(shot.post_timeout, 0.0f);
  }
  const auto arrows = [&] {
    return std::count_if(player->heard.begin(), player->heard.end(), [](const AnyMessage& m) {
      const auto* add = m.as<protos::ReplicateAdd>();
      return add != nullptr && add->type == entities::entity_type_code(EntityType::Arrow);
    });
  };
  const auto struck = [&] {
    const auto notices = all_of<protos::RPCDamageReceive>(player->heard);
    return std::any_of(notices.begin(), notices.end(),
                       [&](const auto& n) { return n.from == tower_id && n.to == player->id; });
  };
  ASSERT_TRUE(run_until(*player, [&] { return arrows() > 0 && struck(); }, 200))
      << "arrows seen " << arrows() << ", struck " << struck();
  std::lock_guard lock(game_->world->lock);
  const auto* health = game_->world->world.get<modules::health::HealthComponent>(player->entity);
  EXPECT_LT(health->health.value, health->max_health.value);
}

// A fire-watcher tower with a fire 3 units to its west and its nozzle
// facing east: it starts spraying (RPCPlayerStartSpraying), turns its
// nozzle (the client sees the angle grow) until the beam meets the fire,
// puts the fire out (RPCObjectDeath for the fire, which leaves the view) and
// then stops (RPCPlayerStopSpraying). The stop notice comes in every idle
// tick from then on; a tower that never sprayed sends none.
TEST_F(CreatureFlow, AFireWatcherSpraysPutsOutTheFireAndStops) {
  auto player = enter("fire-watcher");
  ASSERT_TRUE(player->id);
  const Vec2 watcher_at{player->at.x, player->at.y + 4.0f};
  ecs::Entity watcher;
  ecs::Entity fire;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    watcher = built(w, EntityType::FireWatcherTower,
                    R"({"health": {"start_health": 500}, "physics": {"is_static": true},
                        "tower": {"timeout": 0.5, "rotation_speed": 2, "distance": 6}})",
                    watcher_at);
    // The fire prefab, made to burn on for days on its own and never spread.
    entities::FireBundle flames = entities::build_fire(entities::kFireSettingsPrefix, w.fetch<Config>());
    std::get<TransformComponent>(flames).position.value = {watcher_at.x - 3.0f, watcher_at.y};
    auto& burning = std::get<modules::fire::FireComponent>(flames);
    burning.timer = 1e6;
    burning.timeout = 1e6;
    burning.death_timeout = 1e6;
    fire = entities::spawn_fire(w, std::move(flames));
  }
  const std::uint64_t watcher_id = id_of(watcher);
  const std::uint64_t fire_id = id_of(fire);

  // What the client heard about the two, in order: 's' start, 'x' the
  // fire's death, 'e' stop.
  auto story = [&] {
    std::string s;
    for (const AnyMessage& m : player->heard) {
      if (const auto* start = m.as<protos::RPCPlayerStartSpraying>(); start && start->id == watcher_id) s += 's';
      if (const auto* death = m.as<protos::RPCObjectDeath>(); death && death->id == fire_id) s += 'x';
      if (const auto* stop = m.as<protos::RPCPlayerStopSpraying>(); stop && stop->id == watcher_id) s += 'e';
    }
    return s;
  };
  // Half a second to the first search, then half a turn at 2 radians a
  // second: about 40 ticks.
  ASSERT_TRUE(run_until(*player, [&] { return story().find('e') != std::string::npos; }, 200))
      << "the tower stops spraying; heard so far: " << story();
  const std::string told = story();
  const auto x = told.find('x');
  ASSERT_NE(x, std::string::npos) << told;
  EXPECT_EQ(told.find('x', x + 1), std::string::npos) << "the fire dies once: " << told;
  EXPECT_GT(x, 0u) << "spraying starts before the fire dies: " << told;
  EXPECT_EQ(told.find_first_not_of('s'), x) << "it sprays without a stop until the fire dies: " << told;
  EXPECT_GT(told.find('e'), x) << "and stops only after: " << told;

  const auto removes = all_of<protos::ReplicateRemove>(player->heard);
  EXPECT_TRUE(std::any_of(removes.begin(), removes.end(), [&](const auto& r) { return r.id == fire_id; }))
      << "the fire leaves the view";
  float turned = 0.0f;
  for (const auto& a : component_about<protos::FireTowerComponentRepl>(player->heard, watcher_id)) {
    if (a.current_angle) turned = std::max(turned, a.current_angle->value);
  }
  EXPECT_GT(turned, 1.0f) << "the client saw the nozzle turn toward the fire";
}

}  // namespace
}  // namespace creature_flow
}  // namespace velmoran::server
