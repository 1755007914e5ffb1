// The world and server commands: spawn, lockdown, release, fps, hour, sysmsg,
// server_state and the three error-path commands.
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "core/ecs/join.h"
#include "core/gameworld/shared_world.h"

#include "core/gameworld/resources.h"
#include "modules/accounts/components.h"
#include "modules/admin/components.h"
#include "modules/cheat/deferred.h"
#include "modules/cheat/executor.h"
#include "modules/cheat/words.h"
#include "modules/environment/components.h"
#include "modules/network/components.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/grouploader/group_loader.h"
#include "modules/grouploader/group_spawn.h"
#include "modules/script/components.h"
#include "modules/spatial/free_position.h"
#include "modules/spatial/position_rules.h"
#include "modules/serverstate/components.h"
#include "core/scripts/store.h"
#include "utils/log.h"
#include "utils/panic.h"

namespace velmoran::modules::cheat {
namespace world_detail {

void spawn(CheatCommandContext& context, const CheatMessage& message, const Words& words) {
  if (words.size() < 2) return;
  std::int32_t count = 1;
  if (words.size() > 2) {
    if (const auto read = read_i32(words[2])) count = *read;
  }
  if (count < 1 || count > kMaxSpawnCount) return;
  const auto kind = entities::parse_entity_type(words[1]);
  // Players and spectators belong to connections.
  if (!kind || *kind == entities::EntityType::Player || *kind == entities::EntityType::Spectator) return;
  if (!std::isfinite(message.x) || !std::isfinite(message.y)) return;
  const Vec2 point{message.x, message.y};
  for (std::int32_t i = 0; i < count; ++i) {
    context.world.lazy().exec([kind = *kind, point](ecs::World& world) { deferred_spawn(world, kind, point); });
  }
}

constexpr std::size_t kGroupPlaceAttempts = 500;

// Places a copy of the named map group at a free spot near the message point
// and queues its spawn. The name is only looked up among the loaded groups.
void spawn_group(CheatCommandContext& context, const CheatMessage& message, const Words& words) {
  if (words.size() < 2) return;
  ecs::World& world = context.world;
  const auto* loader = world.try_fetch<GroupLoader>();
  if (loader == nullptr || world.try_fetch<GroupObjectLoader>() == nullptr) return;
  std::optional<ObjectGroup> group = find_object_group(*loader, words[1]);
  if (!group) return;
  const auto bounds = group_bounds(*group);
  if (!bounds || !std::isfinite(message.x) || !std::isfinite(message.y)) return;
  const float width = bounds->max.x - bounds->min.x;
  const float height = bounds->max.y - bounds->min.y;
  const float diagonal = std::sqrt(width * width + height * height);
  const spatial::PlacementView view = spatial::placement_view(world);
  if (view.physics == nullptr || view.owners == nullptr) return;
  const spatial::Area area{view.borders.min_x, view.borders.min_y, view.borders.max_x - view.borders.min_x,
                           view.borders.max_y - view.borders.min_y};
  const ecs::Entity sender[] = {context.sender};
  const auto spot = spatial::find_free_position({message.x, message.y}, 2.0f * diagonal, 0.5f * diagonal,
                                                kGroupPlaceAttempts, area, *view.physics, *view.owners, sender,
                                                [](ecs::Entity) { return false; });
  if (!spot) return;
  move_group(*group, *spot);
  queue_group_spawn(world, std::move(*group), {});
}

void lockdown(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  const auto minutes = words.size() >= 2 ? read_f64(words[1]) : std::nullopt;
  // NaN minutes would answer "locked down" while nothing blocks.
  if (!minutes || std::isnan(*minutes)) return answer(context, "Use format: lockdown time reason");
  const std::string reason = joined_words(words, 2);
  auto& state = context.world.fetch_mut<admin::Lockdown>();
  state.text = reason;
  state.until = context.world.fetch<core::gameworld::Time>().total + *minutes * 60.0;
  answer(context, "Server successfully locked down for " + std::to_string(whole_minutes(*minutes)) +
                      " minutes with reason: " + reason);
}

void release(CheatCommandContext& context, const CheatMessage&, const Words&) {
  context.world.fetch_mut<admin::Lockdown>().until = 0.0;
  answer(context, "Lockdown removed");
}

void fps(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 2) return;
  const auto n = read_i32(words[1]);
  // 0 or below would store an infinite or negative frame period.
  if (!n || *n < 1 || *n > kMaxFps) return;
  auto& step = context.world.fetch_mut<core::gameworld::TimeStep>();
  step.period = 1.0f / static_cast<float>(*n);
  step.fixed_step = step.period;
}

void hour(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 2) return;
  const auto value = read_f32(words[1]);
  if (!value || !std::isfinite(*value) || *value < 0.0f || *value > 24.0f) return;
  if (auto* day = context.world.try_fetch_mut<environment::DayTime>()) day->hour = *value;
}

void sysmsg(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  std::string text = joined_words(words, 1);
  if (text.empty()) return;
  protos::RPCSystemMessage message;
  message.message = std::move(text);
  context.world.fetch_mut<network::NetworkBroadcastQueue>().push(network::BroadcastToAll{},
                                                                 protos::make_message(std::move(message)));
}

void server_state(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  const std::string text = joined_words(words, 1);
  if (auto* channel = context.world.try_fetch_mut<ecs::EventChannel<accounts::PubSubOutcomingEvent>>()) {
    channel->write(accounts::PubSubOutcomingEvent{text, std::string(serverstate::kServerStateTopic)});
  }
  if (auto* state = context.world.try_fetch_mut<serverstate::ServerStateResource>()) {
    serverstate::set_server_state(*state, std::string_view(text));
  }
}

// Recompiles every file script ("@" + name) of the world, one entity at a
// time under the script lock; a compiled one is initialised again after the
// dispatch (script_init_job). The name is resolved by the script store for
// the current map; nothing typed takes part in it.
void reload_scripts(CheatCommandContext& context, const CheatMessage&, const Words&) {
  ecs::World& world = context.world;
  const auto* ref = world.try_fetch<core::scripts::ScriptContextRef>();
  if (ref == nullptr || ref->cell == nullptr || !world.has_storage<script::ScriptComponent>()) return;
  core::scripts::ScriptContextCell& cell = *ref->cell;
  {
    // Modules may have changed as well: the next import reads them anew (also one that failed).
    std::lock_guard guard(cell.lock);
    cell.context.engine->forget_modules();
  }
  const auto* map = world.try_fetch<core::gameworld::Map>();
  const std::string map_name = map != nullptr ? map->name : std::string();
  const auto& jobs = world.fetch<core::gameworld::ScriptExecutionQueue>();
  auto& registrations = world.fetch_mut<script::ScriptRegistrations>().by_index;
  auto& scripts = world.write<script::ScriptComponent>();
  std::vector<ecs::Entity> entities;
  ecs::join(world.entities(), std::as_const(scripts)).each([&](ecs::Entity e, const script::ScriptComponent& component) {
    if (core::scripts::is_script_file_text(component.script) && component.script_id) entities.push_back(e);
  });
  for (const ecs::Entity entity : entities) {
    script::ScriptComponent* component = scripts.get_mut(entity);
    Expected<core::scripts::ScriptId> id = [&] {
      std::lock_guard guard(cell.lock);
      return core::scripts::reload_script_file(cell.context, *component->script_id, component->script, map_name);
    }();
    if (!id) {
      // The old script is gone: the entity has none until a reload compiles.
      registrations.erase(entity.index);
      VLOG_ERROR(kCheatLogTarget, "Can't reload script: {}", id.error());
      continue;
    }
    component->script_id = *id;
    registrations[entity.index] = *id;
    jobs.push([&cell, entity, id = *id](core::gameworld::SharedWorld) { script_init_job(cell, entity, id); });
  }
}

void call_warning(CheatCommandContext&, const CheatMessage&, const Words&) {
  VLOG_ERROR(kCheatLogTarget, "Server warning called.");
}
void call_error(CheatCommandContext&, const CheatMessage&, const Words&) {
  VLOG_ERROR(kCheatLogTarget, "Server error called.");
}
void call_panic(CheatCommandContext&, const CheatMessage&, const Words&) { panic("Server panicked specially."); }

inline constexpr CheatCommand kWorldCommands[] = {
    {"fps", false, fps},
    {"hour", false, hour},
    {"spawn", false, spawn},
    {"sysmsg", false, sysmsg},
    {"release", false, release},
    {"lockdown", false, lockdown},
    {"call_panic", false, call_panic},
    {"call_error", false, call_error},
    {"call_warning", false, call_warning},
    {"spawn_group", false, spawn_group},
    {"server_state", false, server_state},
    {"reload_scripts", false, reload_scripts},
};

}  // namespace world_detail

std::span<const CheatCommand> world_commands() { return world_detail::kWorldCommands; }

}  // namespace velmoran::modules::cheat
