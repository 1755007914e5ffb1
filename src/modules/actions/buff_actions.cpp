#include "modules/actions/buff_actions.h"

#include <array>
#include <string_view>

#include "modules/actions/area.h"
#include "utils/random.h"

namespace velmoran::modules::actions {
namespace {

using records::Json;

Expected<double> read_timeout(const Json* value) {
  if (value == nullptr) return 0.0;
  return records::read_number(*value);
}

// Gives the kind for `seconds` to every target that is alive with buffs (the
// storage finds only the components of living entities).
template <class KindOf>
void give(NativeActionContext& context, const std::vector<ecs::Entity>& targets, double seconds, KindOf&& kind_of) {
  if (context.buffs == nullptr) return;
  for (const ecs::Entity e : targets) {
    if (buff::BuffComponent* buffs = context.buffs->get_mut(e)) buff::add_buff(*buffs, kind_of(), seconds);
  }
}

}  // namespace

Expected<buff::BuffKind> read_buff_kind(const Json& value) {
  auto text = records::read_text(value);
  if (!text) return fail(text.error());
  auto kind = buff::parse_buff_kind(records::lower(*text));
  if (!kind) return fail(records::unknown_variant(*text, {}));
  return *kind;
}

Expected<ActionBuffArgs> read_action_buff_args(const Json& value) {
  auto fields = records::record_fields<2>(value, "ActionBuffArgs", {"buff", "timeout"}, {true, false},
                                          records::ArrayForm::leading_fields);
  if (!fields) return fail(fields.error());
  auto kind = read_buff_kind(*(*fields)[0]);
  if (!kind) return fail(kind.error());
  auto timeout = read_timeout((*fields)[1]);
  if (!timeout) return fail(timeout.error());
  return ActionBuffArgs{*kind, *timeout};
}

Expected<ActionAOEBuffArgs> read_action_aoe_buff_args(const Json& value) {
  auto fields = records::record_fields<3>(value, "ActionAOEBuffArgs", {"buff", "timeout", "radius"},
                                          {true, false, true}, records::ArrayForm::leading_fields);
  if (!fields) return fail(fields.error());
  auto kind = read_buff_kind(*(*fields)[0]);
  if (!kind) return fail(kind.error());
  auto timeout = read_timeout((*fields)[1]);
  if (!timeout) return fail(timeout.error());
  auto radius = records::read_f32(*(*fields)[2]);
  if (!radius) return fail(radius.error());
  return ActionAOEBuffArgs{*kind, *timeout, *radius};
}

Expected<ActionRandomBuffArgs> read_action_random_buff_args(const Json& value) {
  auto fields = records::record_fields<2>(value, "ActionRandomBuffArgs", {"buffs", "timeout"}, {true, false},
                                          records::ArrayForm::leading_fields);
  if (!fields) return fail(fields.error());
  auto kinds = records::read_list<buff::BuffKind>(*(*fields)[0], read_buff_kind);
  if (!kinds) return fail(kinds.error());
  if (kinds->empty()) return fail("invalid length 0, expected at least one buff kind in `buffs` of struct ActionRandomBuffArgs");
  auto timeout = read_timeout((*fields)[1]);
  if (!timeout) return fail(timeout.error());
  return ActionRandomBuffArgs{std::move(*kinds), *timeout};
}

void BuffTargets::collect(ecs::Entity invoker, const ActionTarget& target) {
  targets.clear();
  if (const auto* list = std::get_if<ActionTargetEntities>(&target)) {
    targets.assign(list->entities.begin(), list->entities.end());
  } else {
    targets.push_back(invoker);
  }
}

std::optional<std::string> BuffAction::perform(NativeActionContext& context, ecs::Entity, const ActionInvocation&,
                                               const Args& args) {
  give(context, found.targets, args.timeout, [&] { return args.buff; });
  return std::nullopt;
}

std::optional<std::string> RandomBuffAction::perform(NativeActionContext& context, ecs::Entity,
                                                     const ActionInvocation&, const Args& args) {
  give(context, found.targets, args.timeout, [&] { return args.buffs[random::uniform_below(args.buffs.size())]; });
  return std::nullopt;
}

bool AOEBuffAction::prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation,
                            const Args& args) {
  kept.clear();
  // A storage finds only the components of living entities.
  const auto placed = [&](ecs::Entity e) { return context.transforms != nullptr && context.transforms->get(e) != nullptr; };
  const auto buffable = [&](ecs::Entity e) { return context.buffs != nullptr && context.buffs->get(e) != nullptr; };
  const auto has_id = [&](ecs::Entity e) {
    return context.entity_table != nullptr && context.entity_table->id_of(e).has_value();
  };
  if (std::holds_alternative<ActionTargetThis>(invocation.target)) {
    if (placed(invoker) && has_id(invoker)) kept.push_back(invoker);
  } else if (const auto* at = std::get_if<ActionTargetPosition>(&invocation.target)) {
    if (context.spatial_hash == nullptr || context.transforms == nullptr) return false;
    // Strictly inside: an entity exactly at the radius is out.
    entities_in_circle(*context.spatial_hash, context.entities, *context.transforms, at->point, args.radius, nearby);
    for (const ecs::Entity e : nearby) {
      if (e != invoker && buffable(e) && has_id(e)) kept.push_back(e);
    }
  } else {
    for (const ecs::Entity e : std::get<ActionTargetEntities>(invocation.target).entities) {
      if (buffable(e) && e != invoker && placed(e) && has_id(e)) kept.push_back(e);
    }
  }
  return !kept.empty();
}

std::optional<std::string> AOEBuffAction::perform(NativeActionContext& context, ecs::Entity, const ActionInvocation&,
                                                  const Args& args) {
  give(context, kept, args.timeout, [&] { return args.buff; });
  return std::nullopt;
}

}  // namespace velmoran::modules::actions
