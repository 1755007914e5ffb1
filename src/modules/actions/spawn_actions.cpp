#include "modules/actions/spawn_actions.h"

#include <algorithm>
#include <bitset>
#include <mutex>
#include <string>
#include <utility>

#include "entities/factory.h"
#include "modules/actions/area.h"
#include "modules/actions/components.h"
#include "modules/dropset/components.h"
#include "modules/transform/components.h"
#include "utils/log.h"

namespace velmoran::modules::actions {
namespace {

using records::Json;

void log_unplaced_once(entities::EntityType kind) {
  static std::mutex mutex;
  static std::bitset<entities::kMaxEntityTypeCode + 1> logged;
  const std::size_t index = entities::entity_type_code(kind);
  std::lock_guard lock(mutex);
  if (logged.test(index)) return;
  logged.set(index);
  VLOG_ERROR(kActionsLogTarget, "[NativeAction] action: spawn made a {}, which has no transform: it is deleted", kind);
}

}  // namespace

Expected<ActionSpawnArgs> read_action_spawn_args(const Json& value) {
  auto fields = records::record_fields<4>(value, "ActionSpawnArgs", {"ty", "count", "remove_tags", "remove_dropset"},
                                          {true, true, false, false}, records::ArrayForm::leading_fields);
  if (!fields) return fail(fields.error());
  const auto& [ty, count, remove_tags, remove_dropset] = *fields;
  ActionSpawnArgs args;
  auto name = records::read_text(*ty);
  if (!name) return fail(name.error());
  auto kind = entities::parse_entity_type(*name);
  if (!kind) return fail(records::unknown_variant(*name, {}));
  args.ty = *kind;
  auto number = records::read_count(*count);
  if (!number) return fail(number.error());
  if (*number > kMaxSpawnCount) {
    return fail("invalid value: integer `" + std::to_string(*number) + "`, expected a count of at most " +
                std::to_string(kMaxSpawnCount));
  }
  args.count = *number;
  if (remove_tags != nullptr) {
    auto list = records::read_list<tags::Tag>(*remove_tags, [](const Json& element) -> Expected<tags::Tag> {
      auto text = records::read_text(element);
      if (!text) return fail(text.error());
      auto tag = tags::parse_tag_name(*text);
      if (!tag) return fail(records::unknown_variant(*text, {}));
      return *tag;
    });
    if (!list) return fail(list.error());
    args.remove_tags = std::move(*list);
  }
  if (remove_dropset != nullptr) {
    auto flag = records::read_bool(*remove_dropset);
    if (!flag) return fail(flag.error());
    args.remove_dropset = *flag;
  }
  return args;
}

bool SpawnAction::prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation,
                          const Args& args) {
  positions.clear();
  // Players and spectators belong to connections: one without a connection
  // would count as a player to every system that joins players.
  if (args.ty == entities::EntityType::Player || args.ty == entities::EntityType::Spectator) {
    const bool player = args.ty == entities::EntityType::Player;
    if (!std::exchange(player ? refused_player_logged : refused_spectator_logged, true)) {
      VLOG_ERROR(kActionsLogTarget, "[NativeAction] action: spawn, err: a {} belongs to a connection, spawn makes none",
                 args.ty);
    }
    return false;
  }
  target_positions(context, invoker, invocation, positions);
  if (positions.empty()) return false;
  // The count holds for each place: many listed targets would otherwise make
  // a maintenance create count entities for each of them. Refused before the
  // active item is used up.
  const std::uint64_t total = positions.size() * args.count;
  if (total > kMaxSpawnCount) {
    if (std::exchange(refused_total, total) != total) {
      VLOG_ERROR(kActionsLogTarget, "[NativeAction] action: spawn, invocation: {}, err: the invocation would spawn {} "
                 "entities, at most {}", invocation_debug(invocation), total, kMaxSpawnCount);
    }
    return false;
  }
  return true;
}

std::optional<std::string> SpawnAction::perform(NativeActionContext& context, ecs::Entity, const ActionInvocation&,
                                                const Args& args) {
  if (args.count == 0) return std::nullopt;
  context.lazy.exec([job = ActionSpawnJob{positions, args}](ecs::World& world) { job.run(world); });
  return std::nullopt;
}

void ActionSpawnJob::run(ecs::World& world) const {
  const std::string prefix = entities::entity_config_prefix(args.ty);
  for (const Vec2 at : positions) {
    for (std::uint64_t i = 0; i < args.count; ++i) {
      const ecs::Entity made = entities::create_entity_of_type(args.ty, world, prefix);
      TransformComponent* transform = world.has_storage<TransformComponent>() ? world.get_mut<TransformComponent>(made)
                                                                              : nullptr;
      if (transform == nullptr) {
        log_unplaced_once(args.ty);
        world.delete_entity(made);
        continue;
      }
      transform->position.set(at);
      if (world.has_storage<InitialPositionComponent>()) {
        if (auto* initial = world.get_mut<InitialPositionComponent>(made)) initial->position = at;
      }
      if (!args.remove_tags.empty() && world.has_storage<tags::TagsComponent>()) {
        if (auto* own = world.get_mut<tags::TagsComponent>(made)) {
          std::erase_if(own->tags, [&](tags::Tag tag) {
            return std::find(args.remove_tags.begin(), args.remove_tags.end(), tag) != args.remove_tags.end();
          });
        }
      }
      if (args.remove_dropset && world.has_storage<dropset::DropSetComponent>()) {
        if (auto* drops = world.get_mut<dropset::DropSetComponent>(made)) {
          drops->allowance.assign(1, 0);
          drops->experience = 0;
          drops->prevent_bonus_allowance = true;
        }
      }
      world.register_component<ActionSpawnMarker>();
      world.insert(made, ActionSpawnMarker{});
    }
  }
}

}  // namespace velmoran::modules::actions
