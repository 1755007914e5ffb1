#include "modules/cheat/executor.h"

#include <fmt/format.h>

#include <array>
#include <limits>

#include "core/ecs/join.h"
#include "modules/cheat/words.h"
#include "modules/interaction/components.h"
#include "modules/inventory/items_database.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"
#include "utils/log.h"
#include "utils/text.h"

namespace velmoran::modules::cheat {
namespace executor_detail {

// Edits a near-enough name may differ by.
constexpr std::size_t kMaxNameEdits = 2;

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// The "[USER][CHEAT] " line: user id in its debug form, the sender's name
// (or Unknown) and the command, control characters escaped.
void log_command(const CheatCommandContext& context, std::string_view command) {
  std::string line = "[USER][CHEAT] ";
  line += optional_debug_text(context.sender_user_id != nullptr
                                  ? std::optional<std::string_view>(*context.sender_user_id)
                                  : std::nullopt);
  line += ' ';
  const auto* name = context.world.get<teams::NameComponent>(context.sender);
  if (name != nullptr) {
    append_debug_escaped(line, name->name.value);
  } else {
    line += "Unknown";
  }
  line += " command:";
  append_debug_escaped(line, command);
  VLOG_WARN(kCheatLogTarget, "{}", line);
}

}  // namespace executor_detail
using namespace executor_detail;

const CheatCommand* find_cheat_command(std::string_view word, std::size_t word_count) {
  for (const auto family : {account_commands(), player_commands(), world_commands()}) {
    for (const CheatCommand& command : family) {
      if (command.word != word) continue;
      if (command.needs_two_words && word_count < 2) return nullptr;
      return &command;
    }
  }
  return nullptr;
}

void execute_cheat_command(CheatCommandContext& context, const CheatMessage& message) {
  if (message.command.size() > kMaxCommandBytes) return;
  const Words words = collect_words(message.command);
  const auto* badges_component = context.world.get<authentication::BadgeComponent>(context.sender);
  const std::vector<authentication::BadgeKind>* badges =
      badges_component != nullptr ? &badges_component->badges.value : nullptr;
  if (has_badge(badges, kSuperDeveloperBadge)) answer(context, "You need to switch to admin mode. Enter /cmd sw⍁");

  Sender sender;
  sender.user_id = context.sender_user_id;
  sender.badges = badges;
  if (context.sender_record != nullptr) sender.role = &context.sender_record->data.role;
  if (!may_run_command(sender, context.admin_ids, context.roles, words.front())) return;

  if (!has_badge(badges, kDeveloperBadge)) log_command(context, message.command);
  const CheatCommand* command = find_cheat_command(words.front(), words.size());
  if (command != nullptr) command->handler(context, message, words);
}

const std::string* user_id_of(const ecs::World& world, ecs::Entity entity) {
  if (!world.is_alive(entity)) return nullptr;
  const auto* link = world.get<authentication::AuthenticationComponent>(entity);
  return link != nullptr ? &link->user_id : nullptr;
}

void answer(CheatCommandContext& context, std::string text) {
  context.lists.command_answers.push_back({std::move(text), context.sender});
}

std::optional<std::pair<ecs::Entity, std::string>> find_player_by_nickname(const ecs::World& world,
                                                                           std::string_view name) {
  const std::string typed = to_lower_unicode(trim_unicode(name));
  if (typed.empty()) return std::nullopt;
  const std::size_t typed_characters = character_count(typed);
  std::optional<std::pair<ecs::Entity, std::string>> best;
  std::size_t best_distance = std::numeric_limits<std::size_t>::max();
  ecs::join(world.entities(), world.read<teams::NameComponent>())
      .each([&](ecs::Entity entity, const teams::NameComponent& named) {
        const std::size_t distance = name_distance(named.name.value, typed);
        if (distance < best_distance) {
          best_distance = distance;
          best.emplace(entity, named.name.value);
        }
      });
  if (!best) return std::nullopt;
  const bool near_enough =
      best_distance == 0 || (best_distance <= kMaxNameEdits && 2 * best_distance < typed_characters);
  if (!near_enough) return std::nullopt;
  return best;
}

std::optional<Vec2> find_place_by_name(const ecs::World& world, std::string_view name) {
  const std::string wanted = to_lower_unicode(name);
  std::optional<Vec2> found;
  ecs::join(world.entities(), world.read<interaction::PlaceComponent>(), world.read<TransformComponent>())
      .each([&](ecs::Entity, const interaction::PlaceComponent& place, const TransformComponent& transform) {
        if (!found && to_lower_unicode(place.name) == wanted) found = transform.position.value;
      });
  return found;
}

bool move_body_to_point(ecs::World& world, ecs::Entity mover, Vec2 point) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
  const auto* body = world.get<physics::PhysicsComponent>(mover);
  if (body == nullptr || !body->body) return false;
  auto& physics_world = world.fetch_mut<physics::PhysicsWorld>();
  const auto state = physics_world.body(*body->body);
  if (!state) return false;
  return physics_world.set_position(*body->body, point, state->angle);
}

void move_body_to_entity(ecs::World& world, ecs::Entity mover, ecs::Entity target) {
  if (!world.is_alive(mover) || !world.is_alive(target)) return;
  const auto* transform = world.get<TransformComponent>(target);
  if (transform == nullptr) return;
  (void)move_body_to_point(world, mover, transform->position.value);
}

std::optional<inventory::ItemStack> command_stack(inventory::ItemType kind, std::uint64_t count, bool with_source) {
  const inventory::ItemInfo* info = inventory::find_item_info(inventory::items_database(), kind);
  if (info == nullptr) return std::nullopt;
  inventory::ItemStack stack = inventory::make_item_stack(*info, count);
  if (with_source) stack.source = "cheat";
  return stack;
}

}  // namespace velmoran::modules::cheat
