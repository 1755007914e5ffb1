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
//   Santa: with its target within its area radius when the attack starts,
//     it announces a blow all around, winds up, hits every one near and
//     fires three rings of projectiles (readying and winding up before the
//     second and third); otherwise it strikes once in reach and four times
//     more from where it stands, turned to the target, then recovers twice;
//   charger (buffalo, boar): with its target within its area radius when the
//     attack starts, it walks at normal speed again and fights as the
//     guarded hunter; otherwise it charges: readies, starts its run at the
//     charge speed toward a point past the target, switches its contact
//     damage on, runs there (or until stuck), switches it off and recovers.
//     The boar checks whether to give up before its charge, the buffalo
//     does not;
//   path walker (golden cow): picks a free spot near it and walks there along
//     a computed path, again and again;
//   triple striker (chimera): the guarded hunter striking three times per
//     attack (only the first wind-up waits) before one recovery;
//   still hunter (hermit crab): the guarded hunter that never walks while it
//     holds no target (it chooses a point and waits where it is).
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
std::shared_ptr<const core::behavior_tree::BehaviorTree> santa_tree();
std::shared_ptr<const core::behavior_tree::BehaviorTree> buffalo_tree();
std::shared_ptr<const core::behavior_tree::BehaviorTree> boar_tree();
std::shared_ptr<const core::behavior_tree::BehaviorTree> triple_striker_tree();
std::shared_ptr<const core::behavior_tree::BehaviorTree> still_hunter_tree();

}  // namespace velmoran::entities
