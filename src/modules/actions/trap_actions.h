#pragma once
// The native actions that catch entities in traps: "trap" lays one trap on
// the invoker or on each suitable listed entity, "aoetrap" on each suitable
// entity within a circle around a point (or of a list). Each trap is an
// ordinary trap of the chosen kind, laid already holding its victim at the
// victim's position (entities/traps.h); the traps system takes it from there.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/record_reader.h"
#include "entities/kinds.h"
#include "modules/actions/context.h"
#include "modules/actions/handler.h"

namespace velmoran::modules::actions {

// The kind of trap laid: "trap", "webtrap", "icetrap" or "slimetrap", in any
// letter case.
enum class TrapKind : std::uint8_t { Trap = 0, WebTrap = 1, IceTrap = 2, SlimeTrap = 3 };
Expected<TrapKind> read_trap_kind(const records::Json& value);
entities::EntityType trap_entity_type(TrapKind kind);

// {trap} (required) from a table or an array.
struct ActionTrapArgs {
  TrapKind trap = TrapKind::Trap;
};
Expected<ActionTrapArgs> read_action_trap_args(const records::Json& value);

// {trap, radius} (both required) from a table or an array.
struct ActionAOETrapArgs {
  TrapKind trap = TrapKind::Trap;
  float radius = 0.0f;
};
Expected<ActionAOETrapArgs> read_action_aoe_trap_args(const records::Json& value);

// The targets both actions collect, and the laying of their traps. The lists
// are kept from call to call, so that collecting allocates nothing once they
// have grown.
class TrapTargets {
 public:
  // The invoker alone, when it is alive with a position and an id: no tag,
  // hold or buff test applies to it.
  bool collect_invoker(const NativeActionContext& context, ecs::Entity invoker);
  // Each listed entity, in list order, that passes the trap tests and is
  // alive with a position and an id; `skip` (when given) is passed over.
  bool collect_listed(const NativeActionContext& context, const ActionTargetList& listed,
                      std::optional<ecs::Entity> skip);
  // The entities within `radius` of `centre` (area.h) that pass the trap
  // tests, are not `invoker` and have an id.
  bool collect_in_circle(const NativeActionContext& context, ecs::Entity invoker, Vec2 centre, float radius);
  // One trap of `kind` on each collected target, in collection order.
  void lay(const NativeActionContext& context, TrapKind kind) const;

  const std::vector<ecs::Entity>& targets() const { return targets_; }

 private:
  std::vector<ecs::Entity> targets_;
  std::vector<ecs::Entity> nearby_;
};

// A candidate may be trapped when it carries "trappable" or "webtrappable",
// no trap holds it now, and it does not have the "notraps" buff.
bool passes_trap_tests(const NativeActionContext& context, ecs::Entity candidate);

// "trap": This and Position trap the invoker itself (the point is not used);
// Entities traps the suitable listed entities.
struct TrapAction {
  using Args = ActionTrapArgs;
  static constexpr TargetSupport targets{.self = true, .position = true, .entities = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_trap_args(value); }
  bool prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation, const Args&);
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity, const ActionInvocation&,
                                     const Args& args) {
    found.lay(context, args.trap);
    return std::nullopt;
  }

  TrapTargets found;
};

// "aoetrap": This traps the invoker; Position the suitable entities within
// `radius` of the point, never the invoker; Entities the suitable listed
// entities other than the invoker, at any distance.
struct AOETrapAction {
  using Args = ActionAOETrapArgs;
  static constexpr TargetSupport targets{.self = true, .position = true, .entities = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_aoe_trap_args(value); }
  bool prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation,
               const Args& args);
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity, const ActionInvocation&,
                                     const Args& args) {
    found.lay(context, args.trap);
    return std::nullopt;
  }

  TrapTargets found;
};

}  // namespace velmoran::modules::actions
