#pragma once
// Evaluating a behaviour tree: one update per tick with the tick's seconds.
//
// A node answers a Status and the part of the seconds it did not use
// (`remaining`). Leaves hand back either nothing or all of the seconds they
// were given; a Select, Sequence or While starts its next child in the same
// update only when the finished child left time (remaining not exactly 0),
// otherwise on the next update. So after a leaf that answers (Success, 0) the
// next leaf of a sequence runs one tick later, after (Success, dt) at once.
//
//   Sequence  runs the current child: Running gives (Running, 0); Failure
//             gives (Failure, r); Success moves to the next child, and past
//             the last one gives (Success, r).
//   Select    the same with Success and Failure exchanged.
//   While     updates its condition first, every update; a finished condition
//             is the While's answer. While the condition answers Running the
//             current body child runs with the whole seconds: Failure gives
//             (Failure, r), Running gives (Running, 0), Success moves to the
//             next body child, from the last back to the first. A body whose
//             children all finish with time left would go round for ever: after
//             one lap within an update the While answers (Running, 0).
//   NotRunning, RunningAsSuccess  map the child's status, keep its remaining.
//
// Moving to a child starts that child's subtree afresh. A composite that has
// finished and is updated again (only the child of a NotRunning can be) starts
// over from its first child instead of reading past its list.
//
// The state is the tree's cursors in one flat array; updates never allocate.
// The leaf is called as leaf(action number, seconds) and answers an Answer.
#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/behavior_tree/tree.h"

namespace velmoran::core::behavior_tree {

struct Answer {
  Status status = Status::Success;
  double remaining = 0.0;
};

// The evaluation state of one creature's tree: absent between passes, started
// afresh at the root when a pass begins.
class BehaviorState {
 public:
  bool active() const { return active_; }
  // A fresh pass at the root. Allocates only the first time (per creature).
  void start(const BehaviorTree& tree) {
    const auto initial = tree.initial_cursors();
    cursors_.assign(initial.begin(), initial.end());
    active_ = true;
  }
  // Drops the pass; the next update starts a fresh one.
  void stop() { active_ = false; }
  std::span<const Index> cursors() const { return cursors_; }

 private:
  template <class Leaf>
  friend Answer update(const BehaviorTree& tree, BehaviorState& state, double dt, Leaf&& leaf);

  std::vector<Index> cursors_;
  bool active_ = false;
};

namespace detail {

template <class Leaf>
class Evaluator {
 public:
  Evaluator(const BehaviorTree& tree, std::span<Index> cursors, Leaf& leaf)
      : nodes_(tree.nodes()), initial_(tree.initial_cursors()), cursors_(cursors), leaf_(leaf) {}

  Answer run(Index at, double dt) {
    const Node& node = nodes_[at];
    switch (node.kind) {
      case NodeKind::Action:
        return leaf_(node.action, dt);
      case NodeKind::Sequence:
        return run_list(at, dt, Status::Success);
      case NodeKind::Select:
        return run_list(at, dt, Status::Failure);
      case NodeKind::While:
        return run_while(at, dt);
      case NodeKind::NotRunning: {
        const Answer a = run(static_cast<Index>(at + 1), dt);
        return {a.status == Status::Running ? Status::Failure : Status::Running, a.remaining};
      }
      case NodeKind::RunningAsSuccess: {
        const Answer a = run(static_cast<Index>(at + 1), dt);
        return {a.status == Status::Running ? Status::Success : Status::Failure, a.remaining};
      }
    }
    return {Status::Failure, 0.0};  // trees hold only the six kinds (checked when built)
  }

 private:
  void restart(Index at) {
    const Node& node = nodes_[at];
    std::copy(initial_.begin() + node.slot, initial_.begin() + node.slot_end, cursors_.begin() + node.slot);
  }

  // Sequence (moves on after Success) and Select (moves on after Failure).
  Answer run_list(Index at, double dt, Status moves_on) {
    const Node& node = nodes_[at];
    Index& current = cursors_[node.slot];
    if (current == node.end) restart(at);
    double t = dt;
    for (;;) {
      const Answer a = run(current, t);
      if (a.status == Status::Running) return {Status::Running, 0.0};
      if (a.status != moves_on) return a;
      current = nodes_[current].end;
      if (current == node.end) return a;
      restart(current);
      if (a.remaining == 0.0) return {Status::Running, 0.0};
      t = a.remaining;
    }
  }

  Answer run_while(Index at, double dt) {
    const Node& node = nodes_[at];
    const Index condition = static_cast<Index>(at + 1);
    const Answer c = run(condition, dt);
    if (c.status != Status::Running) return c;
    const Index first = nodes_[condition].end;
    Index& current = cursors_[node.slot];
    std::size_t body_size = 0;
    for (Index child = first; child != node.end; child = nodes_[child].end) ++body_size;
    double t = dt;
    for (std::size_t finished = 0;;) {
      const Answer a = run(current, t);
      if (a.status == Status::Failure) return a;
      if (a.status == Status::Running) return {Status::Running, 0.0};
      current = nodes_[current].end;
      if (current == node.end) current = first;
      restart(current);
      if (a.remaining == 0.0 || ++finished == body_size) return {Status::Running, 0.0};
      t = a.remaining;
    }
  }

  std::span<const Node> nodes_;
  std::span<const Index> initial_;
  std::span<Index> cursors_;
  Leaf& leaf_;
};

}  // namespace detail

// Advances a started state by one update of `dt` seconds.
template <class Leaf>
Answer update(const BehaviorTree& tree, BehaviorState& state, double dt, Leaf&& leaf) {
  detail::Evaluator<std::remove_reference_t<Leaf>> evaluator(tree, state.cursors_, leaf);
  return evaluator.run(0, dt);
}

// One tick of a creature's tree with its pass lifecycle: no tree, no
// evaluation (and no state); no pass yet, a fresh one from the root; a root
// that answers Success or Failure ends the pass, so the next tick starts at the
// root again. Gives the root's status, or nothing when there is no tree.
template <class Leaf>
std::optional<Status> advance(const std::shared_ptr<const BehaviorTree>& tree, BehaviorState& state, double dt,
                              Leaf&& leaf) {
  if (!tree) return std::nullopt;
  if (!state.active()) state.start(*tree);
  const Answer a = update(*tree, state, dt, leaf);
  if (a.status != Status::Running) state.stop();
  return a.status;
}

}  // namespace velmoran::core::behavior_tree
