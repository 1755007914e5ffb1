#pragma once
// The behaviour tree every AI unit carries, built and checked once on first
// use and shared read-only; each unit keeps its own running state
// (UnitBehaviorComponent). A select of four branches, tried in order:
//
//   return  a unit beyond its hard limit walks back to its anchor until it is
//           within the distance limit, whatever its target;
//   fight   while it holds a target within its hard limit: stop the path,
//           arm, close in, announce, wind up, strike, recover;
//   follow  without a target and beyond its soft limit: walk to the anchor;
//   rest    without a target and within its soft limit: stop and stand.
//
// A branch whose condition joins two tests is a while inside a while: each
// test answers only Running or Failure and leaves no time, so the nested form
// answers, tick by tick and with the same time left, as one while over both
// tests would.
#include <memory>

#include "core/behavior_tree/tree.h"

namespace velmoran::entities {

std::shared_ptr<const core::behavior_tree::BehaviorTree> unit_tree();

}  // namespace velmoran::entities
