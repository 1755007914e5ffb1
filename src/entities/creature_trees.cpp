/*
 * Builds the behaviour trees from small node specs and hands each out as one shared, read-only
 * tree. Leaves wrap action codes, the helpers nest them into sequences, loops and selects, and
 * each public function passes its finished shape through the check once, on its first call. Later
 * calls return the same tree.
 */
#include "entities/creature_trees.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "entities/log_target.h"
#include "modules/ai/mob_actions.h"
#include "utils/log.h"

namespace velmoran::entities {
namespace {

namespace bt = core::behavior_tree;
using modules::ai::MobAction;

// The enum value itself is the action's code in the tree, so it must fit in one byte; checked()
// gives kMobActionCount to the build as the number of codes.
bt::NodeSpec leaf(MobAction action) { return bt::action(static_cast<std::uint8_t>(action)); }

// The order of the list is the order in which the sequence runs its actions.
bt::NodeSpec steps(std::vector<MobAction> actions) {
  std::vector<bt::NodeSpec> leaves;
  leaves.reserve(actions.size());
  for (const MobAction action : actions) leaves.push_back(leaf(action));
  return bt::sequence(std::move(leaves));
}

// The shapes are fixed in this file: one that does not check is a
// programming error, met on the first creature built.
std::shared_ptr<const bt::BehaviorTree> checked(const char* name, const bt::NodeSpec& root) {
  auto tree = bt::build_tree(root, modules::ai::kMobActionCount);
  if (!tree) {
    VLOG_ERROR(kLogTarget, "the {} behaviour tree does not check: {}", name, tree.error());
    // Stopping here means a caller never receives a missing tree, so the creature rows store the
    // pointer without a test.
    std::abort();
  }
  return std::move(tree).value();
}

// Its guard is the opposite of the one on the attack loop in fights(), so one of the two loops
// applies whether or not a target is held.
bt::NodeSpec wander() {
  return bt::while_loop(leaf(MobAction::while_no_target),
                        {steps({MobAction::choose_free_point, MobAction::move_to_free_point, MobAction::free_wait})});
}

// The fighting shapes: `attack` while a target is held, else the wander.
bt::NodeSpec fights(bt::NodeSpec attack) {
  return bt::select({bt::while_loop(leaf(MobAction::while_has_target), {std::move(attack)}), wander()});
}

// The order carries the timing: the wind-up lies between announcement and blow, and the recovery
// delays the loop's next round.
bt::NodeSpec hunt() {
  return steps({MobAction::prepare_attack, MobAction::approach_target, MobAction::announce_attack,
                MobAction::wait_attack_pre_time, MobAction::strike, MobAction::wait_attack_post_time});
}

// Differs from hunt() only by the check before the approach, so a chase can be given up before the
// creature walks on.
bt::NodeSpec guarded_hunt() {
  return steps({MobAction::prepare_attack, MobAction::check_break_attack, MobAction::approach_target,
                MobAction::announce_attack, MobAction::wait_attack_pre_time, MobAction::strike,
                MobAction::wait_attack_post_time});
}

// The blow all around, chosen only while the target stands within the area
// radius when the attack starts (the radius is not tested again during it),
// else `otherwise`.
bt::NodeSpec area_strike_or(bt::NodeSpec otherwise) {
  std::vector<bt::NodeSpec> area;
  // A guard leaf reports running while its condition holds, which would keep the sequence waiting
  // on it; counted as success, it lets the attack steps follow.
  area.push_back(bt::running_as_success(leaf(MobAction::while_target_in_aoe_radius)));
  // There is no approach step, because the target already stands within the radius.
  for (const MobAction action : {MobAction::prepare_attack, MobAction::check_break_attack,
                                 MobAction::announce_area_attack, MobAction::wait_attack_pre_time,
                                 MobAction::area_strike, MobAction::wait_attack_post_time}) {
    area.push_back(leaf(action));
  }
  return bt::select({bt::sequence(std::move(area)), std::move(otherwise)});
}

}  // namespace

std::shared_ptr<const bt::BehaviorTree> hunter_tree() {
  static const auto tree = checked("hunter", fights(hunt()));
  return tree;
}

std::shared_ptr<const bt::BehaviorTree> guarded_hunter_tree() {
  static const auto tree = checked("guarded hunter", fights(guarded_hunt()));
  return tree;
}

// Only the wind-up and the strike are doubled: both blows share one approach and one announcement.
std::shared_ptr<const bt::BehaviorTree> double_striker_tree() {
  static const auto tree = checked(
      "double striker",
      fights(steps({MobAction::prepare_attack, MobAction::check_break_attack, MobAction::approach_target,
                    MobAction::announce_attack, MobAction::wait_attack_pre_time, MobAction::strike,
                    MobAction::wait_attack_pre_time, MobAction::strike, MobAction::wait_attack_post_time})));
  return tree;
}

std::shared_ptr<const bt::BehaviorTree> area_striker_tree() {
  static const auto tree = checked("area striker", fights(area_strike_or(guarded_hunt())));
  return tree;
}

// Only the fallback lacks the break-off check; the area branch still has it.
std::shared_ptr<const bt::BehaviorTree> white_area_striker_tree() {
  static const auto tree = checked("white area striker", fights(area_strike_or(hunt())));
  return tree;
}

// The guards ask about a threat, not a target, so wander() cannot serve here although its three
// steps are the same.
std::shared_ptr<const bt::BehaviorTree> fleer_tree() {
  static const auto tree = checked(
      "fleer",
      bt::select({bt::while_loop(leaf(MobAction::while_has_threat),
                                 {steps({MobAction::choose_flee_point, MobAction::move_to_flee_point,
                                         MobAction::halt_wait})}),
                  bt::while_loop(leaf(MobAction::while_no_threat),
                                 {steps({MobAction::choose_free_point, MobAction::move_to_free_point,
                                         MobAction::free_wait})})}));
  return tree;
}

// The shape holds no loop: one pass picks a position, stops the old path and walks, and repeating
// it is left to whatever runs the tree.
std::shared_ptr<const bt::BehaviorTree> path_walker_tree() {
  static const auto tree = checked(
      "path walker", bt::select({steps({MobAction::choose_free_position, MobAction::stop_path,
                                        MobAction::walk_to_free_position})}));
  return tree;
}

}  // namespace velmoran::entities
