/*
 * Turns a nested NodeSpec description into the flat, pre-order arrays of a BehaviorTree. The small
 * builder functions only assemble specs and check nothing. build_tree runs a Flattener over the
 * root, which checks each node before storing it, descends into its children, and fills in the
 * subtree bounds on the way back. The first fault stops the walk, and the partial arrays are then
 * dropped with the Flattener, so a finished tree has passed every check.
 */
#include "core/behavior_tree/tree.h"

#include <fmt/format.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace velmoran::core::behavior_tree {
namespace {

// Node::end is one past the subtree, so for the root it equals the node count; 65535 is the
// largest count an Index can still hold.
constexpr std::size_t kMaxNodes = std::numeric_limits<Index>::max();

// These kinds must remember which child is current between updates; the others have one child or
// none.
bool has_cursor(NodeKind kind) {
  return kind == NodeKind::Select || kind == NodeKind::Sequence || kind == NodeKind::While;
}

std::string_view kind_name(NodeKind kind) {
  switch (kind) {
    case NodeKind::Action:
      return "action";
    case NodeKind::Select:
      return "select";
    case NodeKind::Sequence:
      return "sequence";
    case NodeKind::While:
      return "while";
    case NodeKind::NotRunning:
      return "not-running";
    case NodeKind::RunningAsSuccess:
      return "running-as-success";
  }
  return "unknown";
}

// The fault of one node taken by itself, if any.
std::optional<std::string> node_fault(const NodeSpec& spec, std::uint32_t action_count) {
  switch (spec.kind) {
    case NodeKind::Action:
      if (spec.action >= action_count) {
        return fmt::format("action number {} is none of the {} actions", spec.action, action_count);
      }
      if (!spec.children.empty()) return std::string("an action node has children");
      return std::nullopt;
    case NodeKind::Select:
    case NodeKind::Sequence:
      if (spec.children.empty()) return fmt::format("a {} node has no children", kind_name(spec.kind));
      return std::nullopt;
    case NodeKind::While:
      // The Flattener relies on this minimum: the node after the condition's subtree must be a
      // body child for the cursor to start at.
      if (spec.children.size() < 2) return std::string("a while node needs a condition and at least one body child");
      return std::nullopt;
    case NodeKind::NotRunning:
    case NodeKind::RunningAsSuccess:
      if (spec.children.size() != 1) return fmt::format("a {} node needs exactly one child", kind_name(spec.kind));
      return std::nullopt;
  }
  // Reached only when the enum holds a value outside its named kinds, for instance after a cast
  // from a number.
  return fmt::format("node kind {} is none of the six kinds", static_cast<unsigned>(spec.kind));
}

// Example: a sequence of action A and a while with condition C and body B is stored as sequence 0,
// A 1, while 2, C 3, B 4. Their ends are 5, 2, 5, 4, 5. The initial cursors are [1, 4]: the
// sequence starts at A, the while at B.
struct Flattener {
  std::uint32_t action_count = 0;
  std::vector<Node> nodes = {};
  std::vector<Index> initial = {};
  std::optional<std::string> fault = {};

  void add(const NodeSpec& spec) {
    // Skips the remaining siblings once a fault is set, so the reported fault is the first in
    // pre-order.
    if (fault) return;
    if (nodes.size() >= kMaxNodes) {
      fault = fmt::format("the tree has more than {} nodes", kMaxNodes - 1);
      return;
    }
    const std::size_t at = nodes.size();
    if (auto problem = node_fault(spec, action_count)) {
      fault = fmt::format("node {}: {}", at, *problem);
      return;
    }
    nodes.push_back(Node{.kind = spec.kind, .action = spec.action});
    // Nodes are reached by index throughout, because adding children can reallocate the vector and
    // would leave a reference dangling. A node without a cursor gets the position where the next
    // cursor would go, so a lone action has an empty range.
    nodes[at].slot = static_cast<Index>(initial.size());
    // The place is taken before the children are added, so a node's own cursor comes first and
    // those of its subtree follow without gaps.
    if (has_cursor(spec.kind)) initial.push_back(0);  // filled in below
    for (const NodeSpec& child : spec.children) add(child);
    if (fault) return;
    // Both ends are known only now, when the whole subtree has been appended.
    nodes[at].end = static_cast<Index>(nodes.size());
    nodes[at].slot_end = static_cast<Index>(initial.size());
    if (spec.kind == NodeKind::While) {
      initial[nodes[at].slot] = nodes[at + 1].end;  // the first body child, after the condition
    } else if (has_cursor(spec.kind)) {
      initial[nodes[at].slot] = static_cast<Index>(at + 1);
    }
  }
};

}  // namespace

NodeSpec action(std::uint8_t number) { return NodeSpec{.kind = NodeKind::Action, .action = number}; }
NodeSpec select(std::vector<NodeSpec> children) {
  return NodeSpec{.kind = NodeKind::Select, .children = std::move(children)};
}
NodeSpec sequence(std::vector<NodeSpec> children) {
  return NodeSpec{.kind = NodeKind::Sequence, .children = std::move(children)};
}
// The condition goes in first because flattening and evaluation both take the child right after
// the While node as its condition.
NodeSpec while_loop(NodeSpec condition, std::vector<NodeSpec> body) {
  NodeSpec node{.kind = NodeKind::While};
  node.children.reserve(body.size() + 1);
  node.children.push_back(std::move(condition));
  for (NodeSpec& child : body) node.children.push_back(std::move(child));
  return node;
}
NodeSpec not_running(NodeSpec child) {
  NodeSpec node{.kind = NodeKind::NotRunning};
  node.children.push_back(std::move(child));
  return node;
}
NodeSpec running_as_success(NodeSpec child) {
  NodeSpec node{.kind = NodeKind::RunningAsSuccess};
  node.children.push_back(std::move(child));
  return node;
}

Expected<std::shared_ptr<const BehaviorTree>> build_tree(const NodeSpec& root, std::uint32_t action_count) {
  Flattener flat{.action_count = action_count};
  flat.add(root);
  if (flat.fault) return fail("behaviour tree refused: " + *flat.fault);
  // Created non-const so that this friend function can fill the private fields, then handed out as
  // a pointer to const.
  auto tree = std::make_shared<BehaviorTree>();
  tree->nodes_ = std::move(flat.nodes);
  tree->initial_cursors_ = std::move(flat.initial);
  tree->action_count_ = action_count;
  return std::shared_ptr<const BehaviorTree>(std::move(tree));
}

}  // namespace velmoran::core::behavior_tree
