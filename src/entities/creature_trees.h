#pragma once
// The four behaviour-tree shapes of the creature prefabs. Each is built and
// checked once, on first use, and shared read-only by every creature that
// carries it; each creature keeps its own running state (BehaviorComponent).
//
//   fleeing wanderer (pig, chicken, rabbit, cow): flees while something
//     scary is known (choose a flee point, run there, wait), otherwise
//     wanders (choose a point, walk there, wait);
//   path walker (golden cow): picks a free spot near it and walks there along
//     a computed path, again and again;
//   fighter (spider): while it holds a target it readies its weapon, checks
//     whether to give up a long chase, closes in, announces, winds up, strikes
//     and recovers; without a target it wanders;
//   steady fighter (gnomes, nightmare): the fighter without the give-up check.
#include <memory>

#include "core/behavior_tree/tree.h"

namespace velmoran::entities {

std::shared_ptr<const core::behavior_tree::BehaviorTree> fleeing_wanderer_tree();
std::shared_ptr<const core::behavior_tree::BehaviorTree> path_walker_tree();
std::shared_ptr<const core::behavior_tree::BehaviorTree> fighter_tree();
std::shared_ptr<const core::behavior_tree::BehaviorTree> steady_fighter_tree();

}  // namespace velmoran::entities
