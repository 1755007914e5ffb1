#include "modules/actions/trap_actions.h"

#include <array>
#include <string_view>
#include <variant>

#include "modules/actions/area.h"
#include "modules/buff/components.h"
#include "modules/tags/tags.h"

namespace velmoran::modules::actions {
namespace {

constexpr std::array<std::string_view, 4> kTrapKindNames = {"trap", "webtrap", "icetrap", "slimetrap"};

bool placeable(const NativeActionContext& context, ecs::Entity e) {
  return context.transforms != nullptr && context.transforms->get(e) != nullptr && context.entities.is_alive(e) &&
         context.entity_table != nullptr && context.entity_table->id_of(e).has_value();
}

}  // namespace

Expected<TrapKind> read_trap_kind(const records::Json& value) {
  auto text = records::read_text(value);
  if (!text) return fail(text.error());
  const std::string lowered = records::lower(*text);
  for (std::size_t i = 0; i < kTrapKindNames.size(); ++i) {
    if (lowered == kTrapKindNames[i]) return static_cast<TrapKind>(i);
  }
  return fail(records::unknown_variant(*text, {}));
}

entities::EntityType trap_entity_type(TrapKind kind) {
  switch (kind) {
    case TrapKind::Trap: return entities::EntityType::Trap;
    case TrapKind::WebTrap: return entities::EntityType::WebTrap;
    case TrapKind::IceTrap: return entities::EntityType::IceTrap;
    case TrapKind::SlimeTrap: return entities::EntityType::SlimeTrap;
  }
  return entities::EntityType::Trap;
}

Expected<ActionTrapArgs> read_action_trap_args(const records::Json& value) {
  auto fields = records::record_fields<1>(value, "ActionTrapArgs", {"trap"}, {true},
                                          records::ArrayForm::leading_fields);
  if (!fields) return fail(fields.error());
  auto kind = read_trap_kind(*(*fields)[0]);
  if (!kind) return fail(kind.error());
  return ActionTrapArgs{*kind};
}

Expected<ActionAOETrapArgs> read_action_aoe_trap_args(const records::Json& value) {
  auto fields = records::record_fields<2>(value, "ActionAOETrapArgs", {"trap", "radius"}, {true, true},
                                          records::ArrayForm::leading_fields);
  if (!fields) return fail(fields.error());
  auto kind = read_trap_kind(*(*fields)[0]);
  if (!kind) return fail(kind.error());
  auto radius = records::read_f32(*(*fields)[1]);
  if (!radius) return fail(radius.error());
  return ActionAOETrapArgs{*kind, *radius};
}

bool passes_trap_tests(const NativeActionContext& context, ecs::Entity candidate) {
  static const tags::TagMask kTrappable = tags::tag_mask({tags::Tag::Trappable, tags::Tag::WebTrappable});
  if (context.tags == nullptr || !context.tags->has_any_tag(candidate.index, kTrappable)) return false;
  if (context.traps.holds(candidate)) return false;
  if (context.buffs != nullptr && context.entities.is_alive(candidate)) {
    const buff::BuffComponent* buffs = context.buffs->get(candidate);
    if (buffs != nullptr && buff::has_buff(*buffs, buff::BuffKind::NoTraps)) return false;
  }
  return true;
}

bool TrapTargets::collect_invoker(const NativeActionContext& context, ecs::Entity invoker) {
  targets_.clear();
  if (placeable(context, invoker)) targets_.push_back(invoker);
  return !targets_.empty();
}

bool TrapTargets::collect_listed(const NativeActionContext& context, const ActionTargetList& listed,
                                 std::optional<ecs::Entity> skip) {
  targets_.clear();
  for (const ecs::Entity e : listed) {
    if (skip == e) continue;
    if (passes_trap_tests(context, e) && placeable(context, e)) targets_.push_back(e);
  }
  return !targets_.empty();
}

bool TrapTargets::collect_in_circle(const NativeActionContext& context, ecs::Entity invoker, Vec2 centre,
                                    float radius) {
  targets_.clear();
  if (context.spatial_hash == nullptr || context.transforms == nullptr) return false;
  entities_in_circle(*context.spatial_hash, context.entities, *context.transforms, centre, radius, nearby_);
  for (const ecs::Entity e : nearby_) {
    if (!passes_trap_tests(context, e) || e == invoker) continue;
    if (context.entity_table != nullptr && context.entity_table->id_of(e)) targets_.push_back(e);
  }
  return !targets_.empty();
}

void TrapTargets::lay(const NativeActionContext& context, TrapKind kind) const {
  for (const ecs::Entity victim : targets_) context.traps.lay(trap_entity_type(kind), victim);
}

bool TrapAction::prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation,
                         const Args&) {
  if (const auto* listed = std::get_if<ActionTargetEntities>(&invocation.target)) {
    return found.collect_listed(context, listed->entities, std::nullopt);
  }
  return found.collect_invoker(context, invoker);
}

bool AOETrapAction::prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation,
                            const Args& args) {
  if (const auto* listed = std::get_if<ActionTargetEntities>(&invocation.target)) {
    return found.collect_listed(context, listed->entities, invoker);
  }
  if (const auto* at = std::get_if<ActionTargetPosition>(&invocation.target)) {
    return found.collect_in_circle(context, invoker, at->point, args.radius);
  }
  return found.collect_invoker(context, invoker);
}

}  // namespace velmoran::modules::actions
