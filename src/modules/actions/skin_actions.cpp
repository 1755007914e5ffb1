#include "modules/actions/skin_actions.h"

#include "modules/appearance/skins.h"
#include "utils/random.h"

namespace velmoran::modules::actions {

using records::Json;

Expected<ActionSetSkinArgs> read_action_set_skin_args(const Json& value) {
  auto fields = records::record_fields<1>(value, "ActionSetSkinArgs", {"ty"}, {true});
  if (!fields) return fail(fields.error());
  auto list = records::read_list<appearance::SkinKind>(*(*fields)[0], [](const Json& element)
                                                                          -> Expected<appearance::SkinKind> {
    auto text = records::read_text(element);
    if (!text) return fail(text.error());
    auto skin = appearance::parse_skin_name(*text);
    if (!skin) return fail(records::unknown_variant(*text, {}));
    return *skin;
  });
  if (!list) return fail(list.error());
  return ActionSetSkinArgs{std::move(*list)};
}

bool SetSkinAction::prepare(NativeActionContext&, ecs::Entity, const ActionInvocation& invocation, const Args&) {
  if (std::holds_alternative<ActionTargetPosition>(invocation.target)) return false;
  if (const auto* list = std::get_if<ActionTargetEntities>(&invocation.target)) return !list->entities.empty();
  return true;
}

std::optional<std::string> SetSkinAction::perform(NativeActionContext& context, ecs::Entity invoker,
                                                  const ActionInvocation& invocation, const Args& args) {
  if (args.ty.empty() || context.appearances == nullptr) return std::nullopt;
  const auto dress = [&](ecs::Entity e) {
    if (!context.entities.is_alive(e)) return;
    accounts::AppearanceComponent* appearance = context.appearances->get_mut(e);
    if (appearance == nullptr) return;
    const appearance::SkinKind skin = args.ty[random::uniform_below(args.ty.size())];
    appearance->skin_idx.set(static_cast<std::int32_t>(skin));
  };
  if (const auto* list = std::get_if<ActionTargetEntities>(&invocation.target)) {
    for (const ecs::Entity e : list->entities) dress(e);
  } else {
    dress(invoker);
  }
  return std::nullopt;
}

}  // namespace velmoran::modules::actions
