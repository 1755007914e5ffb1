#pragma once
// The steps every native action takes, written once over the action:
//
//   1. its argument record, read from the invocation's argument value. A
//      record read before from the same value is used again; an argument
//      value that does not read ends the invocation, its error logged once
//      per distinct text for the action (a later success does not forget the
//      texts already logged: the last one is not logged again);
//   2. the target kind, tested against the action's table: an unsupported
//      kind ends the invocation, logged once per action and kind;
//   3. the action's preparation (targets, conditions): nothing to act on ends
//      the invocation;
//   4. the active item (consume.h): missing, it ends the invocation;
//   5. a dry run stops here and keeps the invocation pending;
//   6. the effect; an error is logged with the invocation, and the invocation
//      is finished either way.
//
// An action is a type with
//
//   using Args = ...;                                   // its argument record
//   static constexpr TargetSupport targets{...};        // This / Position / Entities
//   static Expected<Args> read_args(const records::Json& value);
//   bool prepare(NativeActionContext&, ecs::Entity invoker, const ActionInvocation&, const Args&);
//   std::optional<std::string> perform(NativeActionContext&, ecs::Entity invoker,
//                                      const ActionInvocation&, const Args&);
//
// and whatever working memory it keeps between prepare and perform (reused
// from call to call). Nothing pending from earlier calls leaks into a call.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/argconfig/record_reader.h"
#include "modules/actions/consume.h"
#include "modules/actions/handler.h"
#include "utils/log.h"

namespace velmoran::modules::actions {

template <class Action>
class ActionHandler final : public NativeActionHandler {
 public:
  using Args = typename Action::Args;

  explicit ActionHandler(Action action = {}) : action_(std::move(action)) {}

  bool call(std::string_view name, NativeActionContext& context, ecs::Entity entity,
            ActionInvocation& invocation) override {
    const Args* args = arguments(name, invocation);
    if (args == nullptr) return false;
    const TargetKind kind = target_kind(invocation.target);
    if (!Action::targets.accepts(kind)) {
      auto& logged = refused_[static_cast<std::size_t>(kind)];
      if (!logged) {
        logged = true;
        VLOG_ERROR(kActionsLogTarget, "[NativeAction] action: {}, invocation: {}, err: a target of kind {} is not supported",
                   name, invocation_debug(invocation), target_kind_name(kind));
      }
      return false;
    }
    if (!action_.prepare(context, entity, invocation, *args)) return false;
    if (!consume_active_item(context.inventories, entity, invocation.active_item, invocation.dry_run)) {
      return false;
    }
    if (invocation.dry_run) return true;
    if (auto error = action_.perform(context, entity, invocation, *args)) {
      VLOG_ERROR(kActionsLogTarget, "[NativeAction] action: {}, invocation: {}, err: {}", name,
                 invocation_debug(invocation), *error);
    }
    return false;
  }

  const std::optional<Args>& last_args() const { return last_args_; }
  const std::optional<std::string>& last_error() const { return last_error_; }
  Action& action() { return action_; }

 private:
  // The record of the invocation's own argument value, or null when it does
  // not read. The same value as last time is the common case (every tick of
  // an item use, every invocation of one content entry): it costs one
  // comparison, the reading is out of line.
  const Args* arguments(std::string_view name, const ActionInvocation& invocation) {
    if (last_args_ && parsed_from_ == invocation.args) [[likely]] return &*last_args_;
    return read_arguments(name, invocation);
  }
  [[gnu::noinline]] const Args* read_arguments(std::string_view name, const ActionInvocation& invocation) {
    static const records::Json kNil;
    auto read = Action::read_args(invocation.args != nullptr ? invocation.args->value : kNil);
    if (!read) {
      if (last_error_ != read.error()) {
        VLOG_ERROR(kActionsLogTarget, "Can't deserialize args of action {}, args: {}, err: {}", name,
                   args_debug(invocation.args), read.error());
        last_error_ = read.error();
      }
      return nullptr;
    }
    last_args_ = std::move(*read);
    parsed_from_ = invocation.args;
    return &*last_args_;
  }

  Action action_;
  // The last record read and the value it was read from (kept alive so that
  // the address cannot come back for another value).
  std::optional<Args> last_args_;
  std::shared_ptr<const ConfigNode> parsed_from_;
  std::optional<std::string> last_error_;
  std::array<bool, 3> refused_{};
};

template <class Action>
std::unique_ptr<NativeActionHandler> make_action_handler(Action action = {}) {
  return std::make_unique<ActionHandler<Action>>(std::move(action));
}

}  // namespace velmoran::modules::actions
