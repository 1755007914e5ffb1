// One tick of the on-foot character steps on one core: 1,000 players on the
// standard map with a random walk and look. Two scenarios:
//
//   BM_OnFootWalkTick     a tenth of the players press the action button each
//                         tick; measured: `character_normal_stay`,
//                         `character_normal_move`, the action start and
//                         `velocity`. Only the walking steps run, so the
//                         characters that started an action are put back to
//                         `Stay` between ticks.
//   BM_OnFootActionsTick  the players hold the button with the bundled item
//                         of their share (settings/items.json): 30 % melee
//                         (a third of them with a dodge weapon, a bench-local
//                         record, so that they cast a fan every wind-up tick;
//                         the others bare-handed), 20 % shooting (bow and
//                         triple-shot bow, with arrows), 10 % throwing knives,
//                         10 % placing boost pads or drinking stamina potions;
//                         the other 30 % only walk. Measured: every on-foot
//                         system in its tick order, `stamina_restore`,
//                         `velocity` and the world maintenance that runs the
//                         deferred spawns.
//
// The counters give each system's median in microseconds per tick and the
// median of the whole tick (`median_tick_us`); the benchmark's own time is
// the sum of the measured systems (manual time). The actions scenario also
// gives the mean number of players in an action per tick (`acting_players`)
// and of melee hits per tick (`hits_per_tick`), to show the load is real.
//
// Outside the timed region between ticks: the physics step (so the players
// really move over the map's tiles, dash and block each other), the inputs,
// the refill of used-up stacks and arrows, the emptying of the lists nobody
// reads here (damage, broadcasts, client messages), and the end of the
// potions' real runs, which the native-action walk does in the game.
//
// The deferred spawns of arrows, knives and boost pads run the entity
// factory, so the maintenance figure holds the making of those entities too.
//
// Run from the repository root: the map is read from maps/standard/map.tmx,
// the settings and items from settings/.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/actions/invocations.h"
#include "modules/character/systems/character_normal_aoe_heal.h"
#include "modules/character/systems/character_normal_breaking.h"
#include "modules/character/systems/character_normal_grappling.h"
#include "modules/character/systems/character_normal_into_punching.h"
#include "modules/character/systems/character_normal_move.h"
#include "modules/character/systems/character_normal_opening.h"
#include "modules/character/systems/character_normal_punching.h"
#include "modules/character/systems/character_normal_repairing.h"
#include "modules/character/systems/character_normal_shooting.h"
#include "modules/character/systems/character_normal_spawning.h"
#include "modules/character/systems/character_normal_spraying.h"
#include "modules/character/systems/character_normal_stay.h"
#include "modules/character/systems/character_normal_throwing.h"
#include "modules/character/systems/character_normal_using.h"
#include "modules/damage/damage_event.h"
#include "modules/inventory/item_kinds.h"
#include "modules/inventory/item_stack.h"
#include "modules/inventory/items_database.h"
#include "modules/physics/collision_groups.h"
#include "modules/spatial/resources.h"
#include "modules/stamina/systems/stamina_restore.h"
#include "modules/tags/tags.h"
#include "modules/velocity/systems/velocity.h"

namespace {

using namespace velmoran;
using namespace velmoran::modules;
using Clock = std::chrono::steady_clock;
using inventory::ItemInfo;
using inventory::ItemType;

constexpr int kPlayers = 1000;
constexpr double kDelta = 0.05;
constexpr double kTurnChance = 0.1;
constexpr double kPressChance = 0.1;

// What a player of the actions scenario holds and does.
enum class Role { Walk, Dodge, Hand, Bow, TripleBow, Knives, BoostPads, Potions };

// By player index modulo 20: 30 % melee (10 % dodge), 20 % shooting, 10 %
// throwing, 10 % placing or using, 30 % walking only.
constexpr std::array<Role, 20> kRoles = {Role::Dodge,  Role::Hand,      Role::Hand, Role::Bow,  Role::TripleBow,
                                         Role::Knives, Role::BoostPads, Role::Walk, Role::Walk, Role::Walk,
                                         Role::Dodge,  Role::Hand,      Role::Hand, Role::Bow,  Role::TripleBow,
                                         Role::Knives, Role::Potions,   Role::Walk, Role::Walk, Role::Walk};

Config load_settings() {
  auto config = load_configuration(std::nullopt, std::nullopt);
  return config ? std::move(config).value() : Config{};
}

ItemType kind(std::string_view name) { return inventory::parse_item_type(name).value(); }

// A melee record for the walk scenario's own database.
ItemInfo melee_record(ItemType type) {
  ItemInfo info;
  info.item_type = type;
  info.stack = 1;
  info.weight = 1.0f;
  inventory::MeleeWeaponAction action;
  action.pre_timeout = 0.2;
  action.post_timeout = 0.3;
  info.item_action = inventory::ItemAction(inventory::ItemActionKind::meleeweapon, action);
  return info;
}

// The bundled hand with a dash (no bundled item dodges): a spear that never wears.
ItemInfo dodge_record() {
  ItemInfo info = inventory::item_info(inventory::item::Hand);
  info.item_type = kind("spear");
  info.durability = -1;
  info.has_durability = false;
  auto* melee = std::get_if<inventory::MeleeWeaponAction>(&info.item_action.settings);
  melee->dodge = 0.5f;
  melee->pre_timeout = 0.4;
  return info;
}

struct CharacterBench {
  ecs::World world;
  std::vector<ecs::Entity> players;
  std::vector<Role> roles;
  // The tick from which each player holds the button: the actors start
  // spread over the first second, not all in step.
  std::vector<int> first_press;
  int tick = 0;
  // Over the ticks so far: players in an action, melee hits.
  double acting = 0.0, hits = 0.0;
  std::mt19937 random{7};
  std::string map_note;

  explicit CharacterBench(bool with_actions) {
    world.register_component<character::InputComponent>();
    world.register_component<character::CharacterComponent>();
    world.register_component<character::SpeedComponent>();
    world.register_component<character::GrapplingComponent>();
    world.register_component<physics::PhysicsComponent>();
    world.register_component<physics::VelocityComponent>();
    world.register_component<TransformComponent>();
    world.register_component<stamina::StaminaComponent>();
    world.register_component<inventory::InventoryComponent>();
    world.register_component<buff::BuffComponent>();
    world.register_component<progression::SkillTreeComponent>();
    world.register_component<health::HealthComponent>();
    world.register_component<network::NetworkComponent>();
    world.register_component<id::IdComponent>();
    world.register_component<experience::ExperienceComponent>();
    world.register_component<hierarchy::ChildComponent>();
    world.register_component<environment::PlatformInstigatorComponent>();
    world.register_component<fire::FireComponent>();
    world.register_component<breakable::BreakComponent>();
    world.register_component<inventory::ChestComponent>();
    world.register_component<inventory::BagComponent>();
    world.register_component<interaction::DoorComponent>();
    world.register_component<autodoors::AutomaticDoorComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<lootbox::CrateComponent>();
    world.register_component<dropset::DropSetComponent>();
    world.register_component<damage::DamageReceiverComponent>();
    world.insert_resource(physics::PhysicsWorld{});
    world.insert_resource(physics::BodyOwnerMap{});
    world.insert_resource(core::gameworld::Time{kDelta, 100.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(gamemode::GameModeResource{});
    world.insert_resource(id::EntityTable{});
    world.insert_resource(network::NetworkBroadcastQueue{});
    world.insert_resource(tags::Tags{});
    world.insert_resource(teams::TeamManager{});
    world.insert_resource(spatial::make_game_spatial_hash());
    world.insert_resource(damage::DamageEvents{});
    world.insert_resource(actions::ActionInvocations{});
    world.insert_resource(ecs::EventChannel<inventory::BreakItemEvent>{});
    world.insert_resource(ecs::EventChannel<drop::DropEvent>{});
    world.insert_resource(ecs::EventChannel<experience::ExperienceEvent>{});
    world.insert_resource(ecs::EventChannel<progression::QuestEvent>{});
    world.insert_resource(ecs::EventChannel<accounts::AnalyticsEvent>{});
    world.insert_resource(ecs::EventChannel<bullet::BulletHitEntityEvent>{});
    world.insert_resource(ecs::EventChannel<bullet::BulletRemovedEvent>{});
    if (with_actions) world.insert_resource(load_settings());

    float width = 100.0f, height = 100.0f;
    auto map = tiled::load_tiled_map("maps/standard/map.tmx");
    if (map) {
      width = float(map->tiled_map.width) * float(map->tiled_map.tile_width) * tiled::kPixelToWorld;
      height = float(map->tiled_map.height) * float(map->tiled_map.tile_height) * tiled::kPixelToWorld;
      world.insert_resource(std::move(*map));
      map_note = "standard map";
    } else {
      world.insert_resource(tiled::TileMap{});
      map_note = "no map (run from the repository root)";
    }
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, width, height});

    auto& bodies = world.fetch_mut<physics::PhysicsWorld>();
    auto& owners = world.fetch_mut<physics::BodyOwnerMap>();
    auto& table = world.fetch_mut<id::EntityTable>();
    auto& tags = world.fetch_mut<tags::Tags>();
    const std::array<tags::Tag, 2> player_tags = {tags::Tag::Characters, tags::Tag::Healable};
    const auto groups = physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup);
    std::uniform_real_distribution<float> x(1.0f, width - 1.0f), y(1.0f, height - 1.0f);
    for (int i = 0; i < kPlayers; ++i) {
      const ecs::Entity e = world.create_entity();
      const Vec2 at{x(random), y(random)};
      physics::PhysicsComponent physics = physics::new_physics_component();
      physics.body = bodies.insert_body({.position = at});
      physics.shape = physics::CollisionShape::circle(0.4f);
      physics.collision_groups = groups;
      bodies.attach_collider(*physics.body, {physics::CollisionShape::circle(0.4f), {}, groups, false});
      owners.owners[*physics.body] = {physics::BodyMode::Physics, e};
      world.insert(e, physics);
      TransformComponent transform = new_transform_component();
      transform.position.value = at;
      world.insert(e, transform);
      world.insert(e, character::InputComponent{});
      world.insert(e, character::CharacterComponent{});
      world.insert(e, character::SpeedComponent{.speed = 6.0f, .multiplier = 1.0f});
      world.insert(e, character::GrapplingComponent{});
      world.insert(e, physics::VelocityComponent{});
      // The bundled player's pool.
      stamina::StaminaComponent s;
      s.stamina.value = s.max_stamina.value = 100.0f;
      s.restore_timeout = 1.0;
      s.low_mode_restore_timeout = 3.0;
      s.restore_speed = 0.2f;
      s.low_threshold = 0.3f;
      s.move_decrease_speed = 1.0f;
      s.movement_slowdown = 0.5f;
      s.weapon_slowdown = 0.5f;
      world.insert(e, s);
      const Role role = with_actions ? kRoles[std::size_t(i) % kRoles.size()] : Role::Walk;
      inventory::InventoryComponent inventory;
      if (!with_actions && i % 2 == 0) inventory.grid.slots[0].stack = inventory::make_item_stack(melee_record(1), 1);
      world.insert(e, std::move(inventory));
      world.insert(e, buff::BuffComponent{});
      world.insert(e, progression::SkillTreeComponent{});
      world.insert(e, experience::ExperienceComponent{});
      health::HealthComponent health;
      health.health.value = health.max_health.value = 100.0f;
      world.insert(e, health);
      world.insert(e, network::NetworkComponent{});
      world.insert(e, id::IdComponent{std::uint64_t(1000 + i)});
      id::register_in_entity_table(table, 1000 + i, e);
      tags.set_entity_tags(e.index, player_tags);
      players.push_back(e);
      roles.push_back(role);
      first_press.push_back(std::uniform_int_distribution<int>(0, int(1.0 / kDelta))(random));
    }
    world.maintain();
    if (with_actions) refill();
  }

  // Gives back what the players used up: the held item of their role, and arrows.
  void refill() {
    static const ItemInfo dodge = dodge_record();
    static const ItemInfo bow = inventory::item_info_cloned(kind("bow"));
    static const ItemInfo triple = inventory::item_info_cloned(kind("polarbow"));
    static const ItemInfo arrows = inventory::item_info_cloned(kind("arrow"));
    static const ItemInfo knives = inventory::item_info_cloned(kind("throwingknife"));
    static const ItemInfo pads = inventory::item_info_cloned(kind("boostpad"));
    static const ItemInfo potions = inventory::item_info_cloned(kind("staminapotion"));
    auto& inventories = world.write<inventory::InventoryComponent>();
    for (std::size_t i = 0; i < players.size(); ++i) {
      auto& slots = inventories.get_mut(players[i])->grid.slots;
      const auto give = [&](std::size_t slot, const ItemInfo& item) {
        if (!slots[slot].stack) slots[slot].stack = inventory::make_item_stack(item, item.stack);
      };
      switch (roles[i]) {
        case Role::Dodge:
          give(0, dodge);
          break;
        case Role::Bow:
          give(0, bow), give(1, arrows);
          break;
        case Role::TripleBow:
          give(0, triple), give(1, arrows);
          break;
        case Role::Knives:
          give(0, knives);
          break;
        case Role::BoostPads:
          give(0, pads);
          break;
        case Role::Potions:
          give(0, potions);
          break;
        case Role::Walk:
        case Role::Hand:
          break;
      }
    }
  }

  // Random walk and look; the button (random presses, or held by the actors).
  void steer(bool hold_by_role) {
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
    auto& inputs = world.write<character::InputComponent>();
    for (std::size_t i = 0; i < players.size(); ++i) {
      auto& input = *inputs.get_mut(players[i]);
      if (draw(random) < kTurnChance) {
        const float a = angle(random);
        input.move = draw(random) < 0.2 ? Vec2{} : Vec2{std::cos(a), std::sin(a)};
        const float b = angle(random);
        input.look = {std::cos(b), std::sin(b)};
      }
      input.primary_action =
          hold_by_role ? roles[i] != Role::Walk && tick >= first_press[i] : draw(random) < kPressChance;
    }
  }

  // The walk scenario: actions started last tick end at once.
  void prepare_walk() {
    steer(false);
    auto& characters = world.write<character::CharacterComponent>();
    for (ecs::Entity e : players) {
      auto& state = characters.get_mut(e)->state;
      if (auto* normal = std::get_if<character::NormalState>(&state); normal != nullptr &&
                                                                      normal->action != character::NormalAction::Stay &&
                                                                      normal->action != character::NormalAction::Move) {
        state = character::NormalState{};
      }
    }
    world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
  }

  void prepare_actions() {
    steer(true);
    const auto& characters = world.read<character::CharacterComponent>();
    for (ecs::Entity e : players) {
      const auto* normal = std::get_if<character::NormalState>(&characters.get(e)->state);
      if (normal != nullptr && normal->action != character::NormalAction::Stay &&
          normal->action != character::NormalAction::Move) {
        acting += 1.0;
      }
    }
    hits += double(world.fetch<damage::DamageEvents>().events.size());
    refill();
    // The native-action walk's part: a potion switched to its real run is
    // drunk.
    for (auto& [entity, pending] : world.fetch_mut<actions::ActionInvocations>().entities) {
      auto& invocations = pending.invocations;
      for (auto it = invocations.begin(); it != invocations.end();) {
        it = it->second.dry_run ? std::next(it) : invocations.erase(it);
      }
    }
    world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
    world.fetch_mut<damage::DamageEvents>().events.clear();
    auto& clients = world.write<network::NetworkComponent>();
    for (ecs::Entity e : players) clients.get_mut(e)->outgoing.clear();
  }

  void between_ticks() {
    ++tick;
    world.fetch_mut<physics::PhysicsWorld>().step(float(kDelta));
    world.fetch_mut<core::gameworld::Time>().total += kDelta;
  }
};

// Each measured step's time per tick.
struct Timings {
  std::vector<std::string_view> names;
  std::vector<std::vector<double>> samples;
  std::vector<double> ticks;
  double tick = 0.0;

  template <class F>
  void measure(std::size_t step, std::string_view name, F&& run) {
    if (step == names.size()) {
      names.push_back(name);
      samples.emplace_back().reserve(1000);
    }
    const auto start = Clock::now();
    run();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    samples[step].push_back(seconds);
    tick += seconds;
  }
  template <class S>
  void system(std::size_t step, S& s, ecs::World& world) {
    measure(step, S::name, [&] { s.run(world); });
  }
  double end_tick() {
    const double t = tick;
    ticks.push_back(t);
    tick = 0.0;
    return t;
  }
  static double median_us(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2] * 1e6;
  }
  void report(benchmark::State& state) const {
    for (std::size_t i = 0; i < names.size(); ++i)
      state.counters[std::string(names[i]) + "_us"] = median_us(samples[i]);
    state.counters["median_tick_us"] = median_us(ticks);
  }
};

void BM_OnFootWalkTick(benchmark::State& state) {
  CharacterBench bench(false);
  inventory::ItemsDatabase database;
  database.records[0] = melee_record(0);
  character::CharacterNormalStaySystem stay;
  character::CharacterNormalMoveSystem move;
  character::CharacterNormalIntoPunchingSystem start{database};
  velocity::VelocityApplySystem velocity{velocity::read_velocity_settings(Config{})};
  Timings timings;
  for (auto _ : state) {
    bench.prepare_walk();
    timings.system(0, stay, bench.world);
    timings.system(1, move, bench.world);
    timings.system(2, start, bench.world);
    timings.system(3, velocity, bench.world);
    state.SetIterationTime(timings.end_tick());
    bench.between_ticks();
  }
  timings.report(state);
  state.SetLabel(bench.map_note);
}
BENCHMARK(BM_OnFootWalkTick)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_OnFootActionsTick(benchmark::State& state) {
  CharacterBench bench(true);
  const Config config = bench.world.fetch<Config>();
  character::CharacterNormalStaySystem stay;
  character::CharacterNormalMoveSystem move;
  character::CharacterNormalIntoPunchingSystem start{config};
  character::CharacterNormalPunchingSystem punching{config};
  character::CharacterNormalAOEHealSystem heal{config};
  character::CharacterNormalShootingSystem shooting{config};
  character::CharacterNormalThrowingSystem throwing{config};
  character::CharacterNormalGrapplingSystem grappling{config};
  character::CharacterNormalSprayingSystem spraying{config};
  character::CharacterNormalRepairingSystem repairing{config};
  character::CharacterNormalBreakingSystem breaking{config};
  character::CharacterNormalSpawningSystem spawning{config};
  character::CharacterNormalUsingSystem using_{config};
  character::CharacterNormalOpeningSystem opening{config};
  stamina::StaminaRestoreSystem restore;
  velocity::VelocityApplySystem velocity{config};
  grappling.setup(bench.world);
  Timings timings;
  for (auto _ : state) {
    bench.prepare_actions();
    std::size_t step = 0;
    timings.system(step++, stay, bench.world);
    timings.system(step++, move, bench.world);
    timings.system(step++, start, bench.world);
    timings.system(step++, punching, bench.world);
    timings.system(step++, heal, bench.world);
    timings.system(step++, shooting, bench.world);
    timings.system(step++, throwing, bench.world);
    timings.system(step++, grappling, bench.world);
    timings.system(step++, spraying, bench.world);
    timings.system(step++, repairing, bench.world);
    timings.system(step++, breaking, bench.world);
    timings.system(step++, spawning, bench.world);
    timings.system(step++, using_, bench.world);
    timings.system(step++, opening, bench.world);
    timings.system(step++, restore, bench.world);
    timings.system(step++, velocity, bench.world);
    timings.measure(step++, "deferred_spawns", [&] { bench.world.maintain(); });
    state.SetIterationTime(timings.end_tick());
    bench.between_ticks();
  }
  grappling.dispose(bench.world);
  timings.report(state);
  state.counters["acting_players"] = bench.acting / double(bench.tick);
  state.counters["hits_per_tick"] = bench.hits / double(bench.tick);
  state.SetLabel(bench.map_note);
}
BENCHMARK(BM_OnFootActionsTick)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
