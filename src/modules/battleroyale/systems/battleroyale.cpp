#include "modules/battleroyale/systems/battleroyale.h"

#include <cmath>
#include <limits>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/cut_off.h"
#include "modules/grouploader/group_spawn.h"
#include "modules/inventory/grid.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"
#include "utils/log.h"
#include "utils/random.h"

namespace velmoran::modules::battleroyale {
namespace {

constexpr std::string_view kTarget = "velmoran::modules::battleroyale";

void tell_everyone(ecs::World& world, std::string text) {
  protos::RPCSystemMessage notice;
  notice.message = std::move(text);
  world.fetch_mut<network::NetworkBroadcastQueue>().push(network::BroadcastToAll{},
                                                         protos::make_message(std::move(notice)));
}

}  // namespace

std::string countdown_text(double seconds_left) {
  std::int32_t whole = 0;
  if (std::isnan(seconds_left)) {
    whole = 0;
  } else if (seconds_left >= 2147483647.0) {
    whole = std::numeric_limits<std::int32_t>::max();
  } else if (seconds_left <= -2147483648.0) {
    whole = std::numeric_limits<std::int32_t>::min();
  } else {
    whole = static_cast<std::int32_t>(seconds_left);
  }
  return std::to_string(whole);
}

BattleRoyaleSystem::BattleRoyaleSystem(const Config& config) : config_(read_battleroyale_config(config)) {}

BattleRoyaleSystem::BattleRoyaleSystem(BattleRoyaleConfig config) : config_(std::move(config)) {}

void BattleRoyaleSystem::run(ecs::World& world) {
  const auto* mode = world.try_fetch<gamemode::GameModeResource>();
  if (mode == nullptr || mode->mode != gamemode::GameMode::BattleRoyale) return;
  core::gameworld::timed_run(world, timer_name, [&] {
    countdown_ -= world.fetch<core::gameworld::Time>().delta;
    if (!(countdown_ < 0.0)) return;
    countdown_ = 1.0;
    step(world);
  });
}

void BattleRoyaleSystem::step(ecs::World& world) {
  if (std::holds_alternative<SpawnArena>(state_)) {
    spawn_arena(world);
  } else if (std::holds_alternative<FindArena>(state_)) {
    if (const auto* marks = ecs::try_read<BattleRoyaleComponent>(world)) {
      // The first live entity in index order.
      for (auto [e, mark] : ecs::join(world.entities(), *marks)) {
        (void)mark;
        state_ = ArenaAlive{e};
        break;
      }
    }
  } else if (const auto* alive = std::get_if<ArenaAlive>(&state_)) {
    const ecs::Entity arena = alive->arena;
    if (!world.is_alive(arena) || !world.has_storage<TransformComponent>() ||
        !world.read<TransformComponent>().contains(arena)) {
      state_ = RespawnCountdown{config_.timeout};
    }
  } else if (auto* countdown = std::get_if<RespawnCountdown>(&state_)) {
    countdown->seconds_left -= 1.0;
    if (countdown->seconds_left <= 0.0) {
      state_ = ResetArena{};
    } else {
      tell_everyone(world, countdown_text(countdown->seconds_left));
    }
  } else {
    reset_arena(world);
  }
}

std::optional<Vec2> BattleRoyaleSystem::find_place(const ecs::World& world) {
  const auto* places = ecs::try_read<interaction::PlaceComponent>(world);
  const auto* transforms = ecs::try_read<TransformComponent>(world);
  if (places != nullptr && transforms != nullptr) {
    for (auto [e, place, transform] : ecs::join(world.entities(), *places, *transforms)) {
      (void)e;
      if (place.name != config_.place) continue;
      warned_no_place_ = false;
      return transform.position.value;
    }
  }
  if (!warned_no_place_) {
    VLOG_WARN(kTarget, "No place named \"{}\" (battleroyale.place): the round waits for it", config_.place);
    warned_no_place_ = true;
  }
  return std::nullopt;
}

void BattleRoyaleSystem::spawn_arena(ecs::World& world) {
  // Without its place the arena has nowhere to stand: the clients hear of no
  // round and the forts are not forced until the place exists.
  const auto origin = find_place(world);
  if (!origin) return;
  const auto* loader = world.try_fetch<GroupLoader>();
  auto group = loader != nullptr ? find_object_group(*loader, config_.group) : std::nullopt;
  if (!group) return;  // the start-up refuses a battle royale without its group
  tell_everyone(world, "system.battleroyale_respawn");
  move_group(*group, *origin);
  queue_group_spawn(world, std::move(*group), [](ecs::World& w, ecs::Entity main) {
    w.register_component<BattleRoyaleComponent>().insert(main, BattleRoyaleComponent{});
  });
  world.fetch_mut<ecs::EventChannel<gamemode::FortSpawnAllEvent>>().write(gamemode::FortSpawnAllEvent{});
  state_ = FindArena{};
}

void BattleRoyaleSystem::reset_arena(ecs::World& world) {
  const auto origin = find_place(world);
  if (!origin) return;
  const auto* loader = world.try_fetch<GroupLoader>();
  const auto group = loader != nullptr ? find_object_group(*loader, config_.group) : std::nullopt;
  const auto bounds = group ? group_bounds(*group) : std::nullopt;
  if (!bounds) return;

  const ecs::Entities& entities = world.entities();
  const auto* kinds = ecs::try_read<entities::EntityTypeComponent>(world);
  const auto is_player = [kinds](ecs::Entity e) {
    const auto* kind = ecs::try_get(kinds, e);
    return kind != nullptr && kind->kind == entities::EntityType::Player;
  };

  if (world.has_storage<inventory::InventoryComponent>()) {
    ecs::join(entities, world.write<inventory::InventoryComponent>())
        .each([&](ecs::Entity e, inventory::InventoryComponent& inventory) {
          if (is_player(e)) inventory::clear_inventory(inventory);
        });
  }

  if (const auto* drops = ecs::try_read<drop::DropComponent>(world)) {
    ecs::join(entities, *drops).each([&](ecs::Entity e, const drop::DropComponent&) { world.delete_entity(e); });
  }

  spawn_points_.clear();
  const auto* marks = ecs::try_read<entities::SpawnPointComponent>(world);
  if (marks != nullptr && world.has_storage<TransformComponent>()) {
    ecs::join(entities, *marks, world.read<TransformComponent>())
        .each([&](ecs::Entity, const entities::SpawnPointComponent&, const TransformComponent& transform) {
          spawn_points_.push_back(transform.position.value);
        });
  }
  if (spawn_points_.empty()) spawn_points_.push_back(kNoSpawnPoint);

  // A seated player has no body in the physics world (its seat carries it):
  // it gets off first, as a resurrection takes a rider off, and stands at
  // its spawn point, its body rebuilt there; no health is lost.
  if (world.has_storage<character::CharacterComponent>() && world.has_storage<TransformComponent>()) {
    ecs::join(entities, world.write<character::CharacterComponent>(), world.write<TransformComponent>())
        .each([&](ecs::Entity e, character::CharacterComponent& character, TransformComponent& transform) {
          if (!is_player(e)) return;
          const auto* seated = std::get_if<character::TransportState>(&character.state);
          if (seated == nullptr) return;
          const ecs::Entity seat = seated->seat;
          character::announce_cut_off_action(world, e, character.state);
          character.state = character::NormalState{};
          character.transport.set(0);
          if (auto* place = world.is_alive(seat) ? ecs::try_get_mut<transport::TransportSeatComponent>(world, seat)
                                                 : nullptr) {
            if (place->occupant == e) place->occupant.reset();
          }
          if (world.has_storage<transport::TransportDriverComponent>()) {
            world.write<transport::TransportDriverComponent>().remove(e);
          }
          if (auto* body = ecs::try_get_mut<physics::PhysicsComponent>(world, e)) {
            body->enabled = true;
            body->rebuild = true;
          }
          transform.position.set(spawn_points_[random::uniform_below(spawn_points_.size())]);
          transform.position_changed = true;
        });
  }

  auto* physics = world.try_fetch_mut<physics::PhysicsWorld>();
  const auto* bodies = ecs::try_read<physics::PhysicsComponent>(world);
  if (physics != nullptr && bodies != nullptr && world.has_storage<TransformComponent>()) {
    ecs::join(entities, world.write<TransformComponent>(), *bodies)
        .each([&](ecs::Entity e, TransformComponent& transform, const physics::PhysicsComponent& body) {
          if (!is_player(e) || !body.body) return;
          const auto state = physics->body(*body.body);
          if (!state) return;
          const Vec2 point = spawn_points_[random::uniform_below(spawn_points_.size())];
          const Vec2 offset{point.x - transform.position.value.x, point.y - transform.position.value.y};
          const Vec2 moved{state->position.x + offset.x, state->position.y + offset.y};
          if (!physics->set_position(*body.body, moved, state->angle)) return;
          physics->wake(*body.body);
          transform.position.set(moved);
          transform.position_changed = true;
        });
  }

  // The clearing radius: the arena group's larger side.
  const float width = bounds->max.x - bounds->min.x;
  const float height = bounds->max.y - bounds->min.y;
  const float radius = std::isnan(width) ? height : std::max(width, height);
  near_.clear();
  if (const auto* hash = world.try_fetch<spatial::SpatialHash>()) hash->query_into(*origin, radius, near_);
  const auto* transforms = ecs::try_read<TransformComponent>(world);
  const auto* networks = ecs::try_read<network::NetworkComponent>(world);
  for (const ecs::Entity e : near_) {
    if (!world.is_alive(e)) continue;
    const auto* transform = ecs::try_get(transforms, e);
    const auto* kind = ecs::try_get(kinds, e);
    if (transform == nullptr || kind == nullptr) continue;
    const Vec2 at = transform->position.value;
    const float dx = at.x - origin->x;
    const float dy = at.y - origin->y;
    if (!(std::sqrt(dx * dx + dy * dy) < radius)) continue;
    // Places, spawn points and every connected client's entity stay: a player
    // sent back to a spawn point inside the circle keeps its entity.
    if (kind->kind == entities::EntityType::Place || ecs::try_get(marks, e) != nullptr ||
        ecs::try_get(networks, e) != nullptr) {
      continue;
    }
    world.delete_entity(e);
  }
  state_ = SpawnArena{};
}

}  // namespace velmoran::modules::battleroyale
