#pragma once
// The behaviour-tree shapes of the creature prefabs. Each is built and
// checked once, on first use, and shared read-only by every creature that
// carries it; each creature keeps its own running state (BehaviorComponent).
//
// Every fighting shape is a select over two loops: while the creature holds
// a target it runs its attack, while it holds none it wanders (choose a
// point, walk there, wait).
//   hunter (bat, red spider, shadows, zombie, Christmas deer, gnomes,
//     nightmare): readies its weapon, closes in, announces, winds up,
//     strikes and recovers;
//   guarded hunter (wolf, skeleton, spider): the hunter that first checks
//     whether to give up a long chase far from home;
//   double striker (werewolf): the guarded hunter striking twice per attack
//     (the second wind-up finds its timer run out, so the blows follow at
//     once) before one recovery;
//   area striker (bear): with its target within its area radius when the
//     attack starts, it announces a blow all around, winds up, hits every
//     one near and recovers; otherwise the guarded hunter's attack;
//   white area striker (white bear): the same, with the hunter's attack as
//     the other choice;
//   fleer (penguin, hedgehog, farm animals): flees while something scary is
//     known (choose a flee point, run there, wait), otherwise wanders; it
//     never attacks;
//   path walker (golden cow): picks a free spot near it and walks there along
//     a computed path, again and again.
#include <memory>

#include "core/behavior_tree/tree.h"

namespace velmoran::entities {

std::shared_ptr<const core::behavior_tree::BehaviorTree> hunter_tree();
std::shared_ptr<const core::behavior_tree::BehaviorTree> guarded_hunter_tree();
std::shared_ptr<const core::behavior_tree::BehaviorTree> double_striker_tree();
std::shared_ptr<const core::behavior_tree::BehaviorTree> area_striker_tree();
std::shared_ptr<const core::behavior_tree::BehaviorTree> white_area_striker_tree();
std::shared_ptr<const core::behavior_tree::BehaviorTree> fleer_tree();
std::shared_ptr<const core::behavior_tree::BehaviorTree> path_walker_tree();

}  // namespace velmoran::entities
