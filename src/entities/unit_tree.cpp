#include "entities/unit_tree.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "entities/log_target.h"
#include "modules/ai_unit/unit_actions.h"
#include "utils/log.h"

namespace velmoran::entities {
namespace {

namespace bt = core::behavior_tree;
using modules::ai_unit::UnitAction;

bt::NodeSpec leaf(UnitAction action) { return bt::action(static_cast<std::uint8_t>(action)); }

bt::NodeSpec steps(const std::vector<UnitAction>& actions) {
  std::vector<bt::NodeSpec> leaves;
  leaves.reserve(actions.size());
  for (const UnitAction action : actions) leaves.push_back(leaf(action));
  return bt::sequence(std::move(leaves));
}

// Runs `body` while both tests answer Running: the first test as the outer
// condition, the second as the inner one.
bt::NodeSpec while_both(bt::NodeSpec first, bt::NodeSpec second, bt::NodeSpec body) {
  return bt::while_loop(std::move(first), {bt::while_loop(std::move(second), {std::move(body)})});
}

bt::NodeSpec unit_root() {
  const auto within = [](UnitAction test) { return bt::not_running(leaf(test)); };
  return bt::select({
      bt::sequence({bt::running_as_success(leaf(UnitAction::OutsideHardLimit)),
                    leaf(UnitAction::ReturnToAnchor)}),
      while_both(within(UnitAction::OutsideHardLimit), leaf(UnitAction::TargetHeld),
                 steps({UnitAction::StopPath, UnitAction::ArmWeapon, UnitAction::CloseIn,
                        UnitAction::AnnounceAttack, UnitAction::WaitBeforeStrike, UnitAction::Strike,
                        UnitAction::WaitAfterStrike})),
      while_both(leaf(UnitAction::OutsideSoftLimit), within(UnitAction::TargetHeld),
                 steps({UnitAction::ReturnToAnchor})),
      while_both(within(UnitAction::OutsideSoftLimit), within(UnitAction::TargetHeld),
                 steps({UnitAction::StopPath, UnitAction::StandStill})),
  });
}

}  // namespace

std::shared_ptr<const bt::BehaviorTree> unit_tree() {
  // The shape is fixed here: one that does not check is a programming error,
  // met on the first unit built.
  static const auto tree = [] {
    auto built = bt::build_tree(unit_root(), modules::ai_unit::kUnitActionCount);
    if (!built) {
      VLOG_ERROR(kLogTarget, "the unit behaviour tree does not check: {}", built.error());
      std::abort();
    }
    return std::move(built).value();
  }();
  return tree;
}

}  // namespace velmoran::entities
