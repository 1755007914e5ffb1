#include "modules/actions/teleport_actions.h"

#include <array>

#include "modules/actions/ground_effect.h"
#include "modules/physics/teleport.h"
#include "modules/spatial/position_rules.h"
#include "utils/random.h"

namespace velmoran::modules::actions {
namespace {

using records::Json;

spatial::PlacementView placement_view_of(const NativeActionContext& context) {
  spatial::PlacementView view;
  // A world without borders has no place to go: every search fails.
  if (context.borders != nullptr) view.borders = *context.borders;
  view.physics = context.physics_world;
  view.owners = context.body_owners;
  view.tilemap = context.tilemap;
  return view;
}

Vec2 destination_of(const spatial::PlacementView& view, const ActionRandomTeleportArgs& args) {
  const tiled::Biom biome =
      args.biom.empty() ? tiled::Biom::Summer : args.biom[random::uniform_below(args.biom.size())];
  const std::array<spatial::PlacementRule, 2> rules = {spatial::Biome{biome},
                                                        spatial::Clearance{args.free_radius, {}}};
  return spatial::find_position_by_rules(rules, kRandomTeleportAttempts, view).value_or(Vec2{0.0f, 0.0f});
}

}  // namespace

Expected<ActionRandomTeleportArgs> read_action_random_teleport_args(const Json& value) {
  auto fields = records::record_fields<2>(value, "ActionRandomTeleportArgs", {"biom", "free_radius"}, {false, false},
                                          records::ArrayForm::leading_fields);
  if (!fields) return fail(fields.error());
  const auto& [biom, free_radius] = *fields;
  ActionRandomTeleportArgs args;
  if (biom != nullptr) {
    auto list = records::read_list<tiled::Biom>(*biom, [](const Json& element) -> Expected<tiled::Biom> {
      auto text = records::read_text(element);
      if (!text) return fail(text.error());
      auto biome = tiled::parse_biom(*text);
      if (!biome) return fail(records::unknown_variant(*text, {}));
      return *biome;
    });
    if (!list) return fail(list.error());
    args.biom = std::move(*list);
  }
  if (free_radius != nullptr) {
    auto radius = records::read_f32(*free_radius);
    if (!radius) return fail(radius.error());
    args.free_radius = *radius;
  }
  return args;
}

bool RandomTeleportAction::prepare(NativeActionContext& context, ecs::Entity invoker,
                                   const ActionInvocation& invocation, const Args& args) {
  movers.clear();
  destinations.clear();
  if (std::holds_alternative<ActionTargetPosition>(invocation.target)) return false;
  if (const auto* list = std::get_if<ActionTargetEntities>(&invocation.target)) {
    movers.insert(movers.end(), list->entities.begin(), list->entities.end());
  } else {
    movers.push_back(invoker);
  }
  if (movers.empty()) return false;
  const spatial::PlacementView view = placement_view_of(context);
  for (std::size_t i = 0; i < movers.size(); ++i) destinations.push_back(destination_of(view, args));
  return true;
}

std::optional<std::string> RandomTeleportAction::perform(NativeActionContext& context, ecs::Entity,
                                                         const ActionInvocation&, const Args&) {
  if (context.physics_world == nullptr || context.bodies == nullptr || context.transforms == nullptr) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < movers.size(); ++i) {
    const ecs::Entity e = movers[i];
    if (!context.entities.is_alive(e)) continue;
    const physics::PhysicsComponent* body = context.bodies->get(e);
    if (body == nullptr || !body->body || !context.physics_world->body(*body->body)) continue;
    if (context.transforms->get(e) == nullptr) continue;
    TransformComponent& at = *context.transforms->get_mut(e);
    const Vec2 left = at.position.value;
    // A trap would put the body back onto itself in this very tick: the
    // target is freed first, as "return" frees its invoker.
    if (const std::optional<ecs::Entity> trap = context.traps.trap_of(e)) context.traps.release(*trap, e);
    if (!physics::teleport_body(*context.physics_world, *body->body, at, destinations[i])) continue;
    if (context.broadcasts != nullptr) {
      queue_ground_effect(*context.broadcasts, left);
      queue_ground_effect(*context.broadcasts, at.position.value);
    }
  }
  return std::nullopt;
}

}  // namespace velmoran::modules::actions
