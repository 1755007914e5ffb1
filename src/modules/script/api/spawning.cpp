// Spawning entities and adding components. Both functions turn the script's
// parameters into a one-call configuration whose only top-level key is
// "root" and let the entity builders' own readers read it with the prefix
// "root", as they read the server's settings under "entities.<kind>". The
// scripts make at most kMadePerTick entities and components a tick together,
// and the entities they spawned number at most kMaxLiveSpawned while they live.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/argconfig/config_json.h"
#include "core/argconfig/config_overrides.h"
#include "core/argconfig/settings_reader.h"
#include "core/gameworld/resources.h"
#include "entities/factory.h"
#include "entities/kinds.h"
#include "modules/damage/components.h"
#include "modules/damage/settings.h"
#include "modules/guid/components.h"
#include "modules/health/components.h"
#include "modules/health/settings.h"
#include "modules/interaction/components.h"
#include "modules/physics/components.h"
#include "modules/physics/settings.h"
#include "modules/script/api/common.h"
#include "modules/transform/components.h"
#include "utils/log.h"

namespace velmoran::modules::script::api {
namespace spawning_functions {

constexpr std::string_view kLogTarget = "velmoran::modules::script";
constexpr std::string_view kPrefix = "root";

// A key as the error shows it: a long one cut after kShownKeyBytes (at a
// character's start) and marked so.
constexpr std::size_t kShownKeyBytes = 80;

std::string shown_key(std::string_view key) {
  if (key.size() <= kShownKeyBytes) return std::string(key);
  std::size_t cut = kShownKeyBytes;
  while (cut > 0 && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80) --cut;
  return std::string(key.substr(0, cut)) + "...";
}

// Sets "root.<key>" to each parameter's text as the script language prints
// it, in ascending key order (the map's own order). A key the configuration
// cannot take as a path (also one too long or too deep for an override path)
// ends the call before anything is made.
void override_parameters(rhai::NativeCall& call, ConfigOverrides& overrides, const rhai::Map& parameters) {
  for (const auto& [key, value] : parameters) {
    if (key.size() > kMaxOverridePathBytes || !overrides.set_text("root." + key, call.engine.to_display(value))) {
      call.fail("Can't override parameter: \"" + shown_key(key) + "\"");
    }
  }
}

// What the scripts may make together in one tick, spawned entities and added
// components alike: a timer that spawns on every call would else fill the
// world faster than any tick can run it.
constexpr std::uint32_t kMadePerTick = 200;
constexpr double kBudgetWarningEverySeconds = 60.0;

// What the entities the scripts spawned may number while they live: the
// tick's budget alone would let a timer grow the world, its physics and its
// memory by thousands of entities a second for as long as it runs.
constexpr std::size_t kMaxLiveSpawned = 250;

// World resource: what the scripts made in the tick whose Time total is
// `tick`, and the entities they spawned that may still live.
struct MadeBudget {
  double tick = -1.0;
  std::uint32_t made = 0;
  std::optional<double> warned_at;
  std::vector<ecs::Entity> spawned;
  std::optional<double> live_warned_at;
};

MadeBudget& made_budget(ecs::World& world) {
  MadeBudget* budget = world.try_fetch_mut<MadeBudget>();
  return budget != nullptr ? *budget : world.insert_resource(MadeBudget{});
}

double tick_time(const ecs::World& world) {
  const auto* time = world.try_fetch<core::gameworld::Time>();
  return time != nullptr ? time->total : 0.0;
}

// Makes room for one more spawned entity: the dead are forgotten once the
// list is full; while every place holds a living one the call fails, and a
// warning says so at most once a minute of game time.
void take_live_place(rhai::NativeCall& call, ecs::World& world) {
  MadeBudget& budget = made_budget(world);
  if (budget.spawned.size() < kMaxLiveSpawned) return;
  std::erase_if(budget.spawned, [&](ecs::Entity entity) { return !world.is_alive(entity); });
  if (budget.spawned.size() < kMaxLiveSpawned) return;
  const double tick = tick_time(world);
  if (!budget.live_warned_at || tick - *budget.live_warned_at >= kBudgetWarningEverySeconds) {
    budget.live_warned_at = tick;
    VLOG_WARN(kLogTarget, "Scripts keep {} spawned entities alive: spawn_entity fails until some of them are gone",
              kMaxLiveSpawned);
  }
  call.fail("Too many entities spawned by scripts alive: at most " + std::to_string(kMaxLiveSpawned));
}

// Counts one entity or component against the tick's budget; past it the call
// fails, and a warning says so at most once a minute of game time.
void take_made_budget(rhai::NativeCall& call, ecs::World& world) {
  const double tick = tick_time(world);
  MadeBudget* budget = &made_budget(world);
  if (budget->tick != tick) {
    budget->tick = tick;
    budget->made = 0;
  }
  if (budget->made >= kMadePerTick) {
    if (!budget->warned_at || tick - *budget->warned_at >= kBudgetWarningEverySeconds) {
      budget->warned_at = tick;
      VLOG_WARN(kLogTarget,
                "Scripts tried to make more than {} entities and components in one tick: spawn_entity and "
                "add_component_by_type fail until the next tick",
                kMadePerTick);
    }
    call.fail("Too many entities made by scripts in one tick: at most " + std::to_string(kMadePerTick));
  }
  ++budget->made;
}

Config build_spawn_config(rhai::NativeCall& call, const ConfigOverrides& overrides) {
  auto config = overrides.build();
  if (!config) call.fail("Can't build config");
  return *std::move(config);
}

// A coordinate of the position map; 0 when the entry gives no number (also
// one beyond the 32-bit range: the world takes finite positions only).
float coordinate(const rhai::Map& position, std::string_view key) { return float_at(position, key).value_or(0.0f); }

rhai::Value spawn_entity(rhai::NativeCall& call, const ScriptTypes& types) {
  const std::string& kind_name = call.arg(1).as_string();
  const auto kind = entities::parse_entity_type(kind_name);
  if (!kind) return rhai::Value();
  LockedWorld world(call, types);
  take_live_place(call, *world);
  take_made_budget(call, *world);

  // The kind's section as the script named it: lookups are lower-cased, so
  // "Wolf" finds the section of "wolf".
  ConfigOverrides overrides("the script's parameters");
  const Config* settings = world->try_fetch<Config>();
  (void)overrides.set_table(kPrefix, settings != nullptr ? settings->node("entities." + kind_name) : nullptr);
  override_parameters(call, overrides, call.arg(3).as_map());
  const Config config = build_spawn_config(call, overrides);

  const ecs::Entity entity = entities::create_entity_of_type_with_config(*kind, *world, kPrefix, config);
  TransformComponent* transform =
      world->has_storage<TransformComponent>() ? world->get_mut<TransformComponent>(entity) : nullptr;
  if (transform == nullptr) {
    world->delete_entity(entity);
    call.fail("Can't find transform component on entity '" + kind_name + "'");
  }
  const rhai::Map& position = call.arg(2).as_map();
  const Vec2 at{coordinate(position, "x"), coordinate(position, "y")};
  transform->position.set(at);
  if (world->has_storage<InitialPositionComponent>()) {
    if (auto* initial = world->get_mut<InitialPositionComponent>(entity)) initial->position = at;
  }
  if (auto guid = config.get_string("root.guid")) {
    world->register_component<guid::GUIDComponent>().insert(entity, guid::GUIDComponent{*std::move(guid)});
  }
  made_budget(*world).spawned.push_back(entity);
  return core::scripts::entity_value(types, entity);
}

// ---- add_component_by_type ---------------------------------------------------

enum class AddedComponent { health, damage, physics, interactable };

std::optional<AddedComponent> added_component(std::string_view name) {
  std::string lowered(name);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lowered == "health") return AddedComponent::health;
  if (lowered == "damage") return AddedComponent::damage;
  if (lowered == "physics") return AddedComponent::physics;
  if (lowered == "interactable") return AddedComponent::interactable;
  return std::nullopt;
}

// A physics setting the reader refuses (a shape of no known kind) keeps the
// component as the builders preset it, as the entity factory does.
physics::PhysicsComponent script_physics_component(const Config& config) {
  try {
    return physics::physics_component_from_settings(kPrefix, config);
  } catch (const settings::SettingsError& error) {
    VLOG_WARN(kLogTarget, "add_component_by_type keeps the preset physics: {}", error.what());
    return physics::new_physics_component();
  }
}

// Inserts C made by MAKE (from the parameters' configuration) unless the
// entity has one already; a dead entity gets nothing.
template <class C, class Make>
void add_once(rhai::NativeCall& call, ecs::World& world, ecs::Entity entity, Make make) {
  if (!world.is_alive(entity)) return;
  if (world.has_storage<C>() && world.has<C>(entity)) return;
  take_made_budget(call, world);
  ConfigOverrides overrides("the script's parameters");
  override_parameters(call, overrides, call.arg(3).as_map());
  const Config config = build_spawn_config(call, overrides);
  world.register_component<C>().insert(entity, make(config));
}

rhai::Value add_component_by_type(rhai::NativeCall& call, const ScriptTypes& types) {
  const auto component = added_component(call.arg(2).as_string());
  if (!component) return rhai::Value();
  const ecs::Entity entity = entity_arg(call, types, 1);
  LockedWorld world(call, types);
  switch (*component) {
    case AddedComponent::health:
      add_once<health::HealthComponent>(call, *world, entity, [](const Config& config) {
        return health::read_script_health_component(config, kPrefix);
      });
      break;
    case AddedComponent::damage:
      add_once<damage::DamageReceiverComponent>(call, *world, entity, [](const Config& config) {
        damage::DamageReceiverComponent receiver;
        damage::read_damage_receiver_types(receiver, kPrefix, config);
        return receiver;
      });
      break;
    case AddedComponent::physics:
      add_once<physics::PhysicsComponent>(call, *world, entity, &script_physics_component);
      break;
    case AddedComponent::interactable:
      add_once<interaction::InteractComponent>(call, *world, entity, [](const Config&) {
        return interaction::InteractComponent{1, interaction::InteractAccess::Anyone, interaction::InteractKind::Item,
                                              0};
      });
      break;
  }
  return rhai::Value();
}

}  // namespace spawning_functions

void add_spawning_functions(FunctionList& list, const ScriptTypes& types) {
  list.push_back({"spawn_entity",
                  {kind_param(rhai::Kind::String), kind_param(rhai::Kind::Map), kind_param(rhai::Kind::Map)},
                  [types](rhai::NativeCall& call) { return spawning_functions::spawn_entity(call, types); }});
  list.push_back({"add_component_by_type",
                  {entity_param(types), kind_param(rhai::Kind::String), kind_param(rhai::Kind::Map)},
                  [types](rhai::NativeCall& call) { return spawning_functions::add_component_by_type(call, types); }});
}

}  // namespace velmoran::modules::script::api
