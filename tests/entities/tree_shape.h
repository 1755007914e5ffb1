#pragma once
// A behaviour tree written as text, to compare a built tree with its
// notation: the nodes in pre-order, composites as letters (S select,
// Q sequence, W while, R running check), leaves as their action codes.
#include <string>

#include "core/behavior_tree/tree.h"

namespace velmoran::entities::testing {

inline std::string shape_of(const core::behavior_tree::BehaviorTree& tree) {
  std::string out;
  for (const core::behavior_tree::Node& node : tree.nodes()) {
    switch (node.kind) {
      case core::behavior_tree::NodeKind::Select: out += "S "; break;
      case core::behavior_tree::NodeKind::Sequence: out += "Q "; break;
      case core::behavior_tree::NodeKind::While: out += "W "; break;
      case core::behavior_tree::NodeKind::RunningAsSuccess: out += "R "; break;
      case core::behavior_tree::NodeKind::Action: out += std::to_string(node.action) + " "; break;
      default: out += "? ";
    }
  }
  return out;
}

}  // namespace velmoran::entities::testing
