// The player state and movement commands: the six on/off switches (one
// handler over a table), speed, nickname, teleport, cometo, cometo_eid and
// move.
#include <cmath>

#include "modules/authentication/components.h"
#include "modules/building/components.h"
#include "modules/character/components.h"
#include "modules/cheat/executor.h"
#include "modules/cheat/words.h"
#include "modules/damage/components.h"
#include "modules/network/spawning.h"
#include "modules/physics/collision_groups.h"
#include "modules/physics/components.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"
#include "modules/visibility/components.h"
#include "utils/text.h"

namespace velmoran::modules::cheat {
namespace player_detail {

using SwitchChange = void (*)(ecs::World&, ecs::Entity, bool on);

template <class Marker>
void set_marker(ecs::World& world, ecs::Entity sender, bool on) {
  if (on) {
    world.write<Marker>().insert(sender, Marker{});
  } else {
    world.write<Marker>().remove(sender);
  }
}

void set_invisibility(ecs::World& world, ecs::Entity sender, bool on) {
  auto* visibility = world.get_mut<visibility::VisibilityComponent>(sender);
  if (visibility == nullptr) return;
  visibility->visibility.set(on ? 0.0f : 1.0f);
  visibility->locked = on;
}

void set_hide_badges(ecs::World& world, ecs::Entity sender, bool on) {
  if (auto* badges = world.get_mut<authentication::BadgeComponent>(sender)) badges->hide_badges.set(on);
}

void set_ignore_collisions(ecs::World& world, ecs::Entity sender, bool on) {
  auto* body = world.get_mut<physics::PhysicsComponent>(sender);
  if (body == nullptr) return;
  body->collision_groups = physics::collision_groups_for(on ? physics::CollisionGroupKind::ZeroGroup
                                                            : physics::CollisionGroupKind::DefaultGroup);
  body->rebuild = true;
}

struct Switch {
  std::string_view word;
  SwitchChange change;
  std::string_view on_answer;
  std::string_view off_answer;
  bool needs_physics = false;
};

constexpr Switch kSwitches[] = {
    {"godmode", set_marker<damage::GodMarkerComponent>, "Godmode enabled", "Godmode disabled"},
    {"oneshot", set_marker<damage::OneShotMarkerComponent>, "Oneshot enabled", "Oneshot disabled"},
    {"fastbuild", set_marker<building::FastBuildMarkerComponent>, "Fastbuild enabled", "Fastbuild disabled"},
    {"invisibility", set_invisibility, "Invisibility enabled", "Invisibility disabled"},
    {"hide_badge", set_hide_badges, "Hide badges enabled", "Hide badges disabled"},
    {"ignorecollisions", set_ignore_collisions, "Ignore collisions enabled", "Ignore collisions disabled", true},
};

void switch_command(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  const Switch* row = nullptr;
  for (const Switch& candidate : kSwitches) {
    if (candidate.word == words[0]) row = &candidate;
  }
  if (row == nullptr) return;
  const std::string usage = "Use " + std::string(row->word) + " on/off";
  if (words.size() < 2) return answer(context, usage);
  if (row->needs_physics && context.world.get<physics::PhysicsComponent>(context.sender) == nullptr) return;
  const std::string state = to_lower_unicode(trim_unicode(words[1]));
  if (state != "on" && state != "off") return answer(context, usage);
  const bool on = state == "on";
  row->change(context.world, context.sender, on);
  answer(context, std::string(on ? row->on_answer : row->off_answer));
}

void speed(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 2) return;
  const auto value = read_f32(words[1]);
  // A non-finite or negative speed would poison the physics world.
  if (!value || !std::isfinite(*value) || *value < 0.0f) return;
  if (auto* component = context.world.get_mut<character::SpeedComponent>(context.sender)) component->speed = *value;
}

void nickname(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 2) return;
  auto* name = context.world.get_mut<teams::NameComponent>(context.sender);
  if (name == nullptr) return;
  // The spawn step's rules; a name they refuse changes nothing.
  if (words[1].size() >= network::kNicknameReplacedFromBytes) return;
  std::string cleaned = network::clean_nickname(words[1], context.settings.max_nickname_length);
  if (cleaned == network::kUnknownNickname && words[1] != network::kUnknownNickname) return;
  name->name.set(std::move(cleaned));
}

void teleport(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 3) return;
  const auto x = read_f32(words[1]);
  const auto y = read_f32(words[2]);
  if (!x || !y) return;
  (void)move_body_to_point(context.world, context.sender, {*x, *y});
}

void cometo(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 2) return;
  const auto found = find_player_by_nickname(context.world, words[1]);
  if (!found) return answer(context, "Can't find player " + std::string(words[1]));
  move_body_to_entity(context.world, context.sender, found->first);
}

void cometo_eid(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 2) return;
  const auto index = read_u32(words[1]);
  const ecs::Entity target = index ? context.world.entities().at(*index) : ecs::Entity{};
  if (!index || !context.world.is_alive(target) || target.generation == 0) {
    return answer(context, "Can't find entity " + std::string(words[1]));
  }
  move_body_to_entity(context.world, context.sender, target);
}

void move(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 2) return;
  const auto found = find_player_by_nickname(context.world, words[1]);
  if (!found) return answer(context, "Can't find player " + std::string(words[1]));
  if (words.size() == 2) return answer(context, "Use move {{nickname}} {{place}}");
  // A place named "here" goes before the keyword.
  if (const auto place = find_place_by_name(context.world, words[2])) {
    (void)move_body_to_point(context.world, found->first, *place);
    return;
  }
  if (to_lower_unicode(words[2]) != "here") return;
  const auto* transform = context.world.get<TransformComponent>(context.sender);
  if (transform != nullptr) (void)move_body_to_point(context.world, found->first, transform->position.value);
}

inline constexpr CheatCommand kPlayerCommands[] = {
    {"move", false, move},
    {"speed", false, speed},
    {"cometo", false, cometo},
    {"godmode", false, switch_command},
    {"oneshot", false, switch_command},
    {"nickname", false, nickname},
    {"teleport", true, teleport},
    {"fastbuild", false, switch_command},
    {"cometo_eid", false, cometo_eid},
    {"hide_badge", false, switch_command},
    {"invisibility", false, switch_command},
    {"ignorecollisions", false, switch_command},
};

}  // namespace player_detail

std::span<const CheatCommand> player_commands() { return player_detail::kPlayerCommands; }

}  // namespace velmoran::modules::cheat
