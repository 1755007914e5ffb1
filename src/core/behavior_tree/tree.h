#pragma once
// Behaviour trees: the fixed description of how a creature decides what to do
// each tick. A tree is built once per creature kind from a nested description,
// checked, and then shared read-only by every creature of the kind; what a
// creature remembers between ticks is its BehaviorState (update.h).
//
// Six node kinds make up every tree (the numbers are the kinds' places in the
// node enumeration that the trees are described with):
//   Action (4)            a leaf: an action number answered by the caller's leaf
//   Select (7)            children in order until one succeeds
//   Sequence (9)          children in order until one fails
//   While (10)            a condition, then a body of children repeated while
//                         the condition answers Running
//   NotRunning (14)       one child; Running becomes Failure, a finished child Running
//   RunningAsSuccess (15) one child; Running becomes Success, a finished child Failure
//
// The tree is stored flat, in pre-order: a node's first child follows it, and
// each node knows where its subtree ends, so the next sibling of a child is
// found without pointers. Every Select, Sequence and While owns one cursor in
// the state (the node index of its current child), and the cursors of a
// subtree are contiguous, so starting a subtree afresh is one copy of a range.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "utils/expected.h"

namespace velmoran::core::behavior_tree {

enum class Status : std::uint8_t { Success = 0, Failure = 1, Running = 2 };

enum class NodeKind : std::uint8_t {
  Action = 4,
  Select = 7,
  Sequence = 9,
  While = 10,
  NotRunning = 14,
  RunningAsSuccess = 15,
};

// The nested description a kind's builder writes. A While's first child is
// its condition, the others its body.
struct NodeSpec {
  NodeKind kind = NodeKind::Action;
  std::uint8_t action = 0;
  std::vector<NodeSpec> children = {};
};

NodeSpec action(std::uint8_t number);
NodeSpec select(std::vector<NodeSpec> children);
NodeSpec sequence(std::vector<NodeSpec> children);
NodeSpec while_loop(NodeSpec condition, std::vector<NodeSpec> body);
NodeSpec not_running(NodeSpec child);
NodeSpec running_as_success(NodeSpec child);

// Node and cursor indices; a tree holds at most 65535 nodes.
using Index = std::uint16_t;

struct Node {
  NodeKind kind = NodeKind::Action;
  std::uint8_t action = 0;
  // One past the last node of this node's subtree: its next sibling.
  Index end = 0;
  // The first cursor of the subtree (a Select, Sequence or While's own one).
  Index slot = 0;
  // One past the last cursor of the subtree.
  Index slot_end = 0;
};

class BehaviorTree {
 public:
  std::span<const Node> nodes() const { return nodes_; }
  // Each cursor as a fresh pass starts it: the node of the first child (the
  // first body child for a While).
  std::span<const Index> initial_cursors() const { return initial_cursors_; }
  // The number of leaf actions the tree was checked against.
  std::uint32_t action_count() const { return action_count_; }

 private:
  friend Expected<std::shared_ptr<const BehaviorTree>> build_tree(const NodeSpec& root, std::uint32_t action_count);
  std::vector<Node> nodes_;
  std::vector<Index> initial_cursors_;
  std::uint32_t action_count_ = 0;
};

// Builds and checks a tree whose leaves may use action numbers 0 to
// action_count - 1. Refused, with a message naming the node in pre-order: a
// Select or Sequence without children, a While without a condition or body,
// a NotRunning or RunningAsSuccess without exactly one child, an action number
// out of range, a node kind none of the six, more nodes than an Index holds.
Expected<std::shared_ptr<const BehaviorTree>> build_tree(const NodeSpec& root, std::uint32_t action_count);

}  // namespace velmoran::core::behavior_tree
