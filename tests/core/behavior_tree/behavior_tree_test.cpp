// The behaviour-tree runtime: what each node kind answers, when the next
// child runs (same tick only with time left), the pass lifecycle, the lap
// guard of a While, and the trees refused when built.
#include "core/behavior_tree/update.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/behavior_tree/tree.h"

namespace velmoran::core::behavior_tree {
namespace behavior_tree_cases {

constexpr double kDt = 0.05;

// A leaf whose answers are set per action number; every call is logged.
struct ScriptedLeaf {
  std::map<std::uint8_t, Answer> answers;
  std::vector<std::uint8_t> calls;
  std::vector<double> seconds;

  Answer operator()(std::uint8_t action, double dt) {
    calls.push_back(action);
    seconds.push_back(dt);
    auto it = answers.find(action);
    if (it == answers.end()) return {Status::Running, 0.0};
    Answer a = it->second;
    if (a.remaining < 0.0) a.remaining = dt;  // -1 stands for "all of dt"
    return a;
  }
  // (status, 0) or (status, dt).
  void set(std::uint8_t action, Status status, bool hands_back_time) {
    answers[action] = {status, hands_back_time ? -1.0 : 0.0};
  }
};

std::shared_ptr<const BehaviorTree> built(const NodeSpec& spec, std::uint32_t actions = 30) {
  auto tree = build_tree(spec, actions);
  EXPECT_TRUE(tree.has_value()) << (tree ? "" : tree.error());
  return tree ? *tree : nullptr;
}

struct TreeRun {
  std::shared_ptr<const BehaviorTree> tree;
  BehaviorState state = {};
  ScriptedLeaf leaf = {};

  std::optional<Status> tick() { return advance(tree, state, kDt, leaf); }
  std::vector<std::uint8_t> take_calls() { return std::exchange(leaf.calls, {}); }
};

TEST(BehaviorTree, AbsentTreeIsNeverEvaluatedAndKeepsNoState) {
  BehaviorState state;
  ScriptedLeaf leaf;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(advance(nullptr, state, kDt, leaf), std::nullopt);
  EXPECT_FALSE(state.active());
  EXPECT_TRUE(leaf.calls.empty());
}

TEST(BehaviorTree, FinishedRootEndsThePassAndTheNextTickStartsAtTheRoot) {
  TreeRun run{built(sequence({action(0), action(1)}))};
  run.leaf.set(0, Status::Success, false);
  run.leaf.set(1, Status::Running, false);
  EXPECT_EQ(run.tick(), Status::Running);
  EXPECT_EQ(run.tick(), Status::Running);
  EXPECT_EQ(run.take_calls(), (std::vector<std::uint8_t>{0, 1}));
  EXPECT_TRUE(run.state.active());

  run.leaf.set(1, Status::Failure, false);
  EXPECT_EQ(run.tick(), Status::Failure);
  EXPECT_FALSE(run.state.active());
  // A fresh pass: the first child again, from its start.
  run.leaf.set(1, Status::Running, false);
  EXPECT_EQ(run.tick(), Status::Running);
  EXPECT_EQ(run.take_calls(), (std::vector<std::uint8_t>{1, 0}));
}

// Leaves answering (Success, 0) complete one per tick; (Success, dt) lets the
// next leaf run in the same tick with the time left.
TEST(BehaviorTree, TheNextChildRunsInTheSameTickOnlyWithTimeLeft) {
  struct Case {
    const char* name;
    NodeSpec (*composite)(std::vector<NodeSpec>);
    Status moves_on;
    bool time_left;
    std::vector<std::vector<std::uint8_t>> calls_per_tick;
    std::vector<Status> answers;
  };
  const Case cases[] = {
      {"sequence, (Success, 0)", &sequence, Status::Success, false, {{0}, {1}, {2}},
       {Status::Running, Status::Running, Status::Success}},
      {"sequence, (Success, dt)", &sequence, Status::Success, true, {{0, 1, 2}}, {Status::Success}},
      {"select, (Failure, 0)", &select, Status::Failure, false, {{0}, {1}, {2}},
       {Status::Running, Status::Running, Status::Failure}},
      {"select, (Failure, dt)", &select, Status::Failure, true, {{0, 1, 2}}, {Status::Failure}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TreeRun run{built(c.composite({action(0), action(1), action(2)}))};
    for (std::uint8_t a = 0; a < 3; ++a) run.leaf.set(a, c.moves_on, c.time_left);
    for (std::size_t t = 0; t < c.calls_per_tick.size(); ++t) {
      EXPECT_EQ(run.tick(), c.answers[t]) << "tick " << t;
      EXPECT_EQ(run.take_calls(), c.calls_per_tick[t]) << "tick " << t;
    }
    EXPECT_FALSE(run.state.active());
  }
}

TEST(BehaviorTree, TheEndingChildDecidesAndHandsOnItsTime) {
  const BehaviorTree* tree = nullptr;
  auto seq = built(sequence({action(0), action(1)}));
  tree = seq.get();
  BehaviorState state;
  state.start(*tree);
  ScriptedLeaf leaf;
  leaf.set(0, Status::Failure, true);
  const Answer a = update(*tree, state, kDt, leaf);
  EXPECT_EQ(a.status, Status::Failure);
  EXPECT_DOUBLE_EQ(a.remaining, kDt);
  EXPECT_EQ(leaf.calls, (std::vector<std::uint8_t>{0}));

  auto sel = built(select({action(0), action(1)}));
  state.start(*sel);
  leaf = {};
  leaf.set(0, Status::Failure, true);
  leaf.set(1, Status::Success, false);
  const Answer b = update(*sel, state, kDt, leaf);
  EXPECT_EQ(b.status, Status::Success);
  EXPECT_DOUBLE_EQ(b.remaining, 0.0);
  EXPECT_EQ(leaf.calls, (std::vector<std::uint8_t>{0, 1}));
}

TEST(BehaviorTree, WhileLoopsItsBodyWhileTheConditionRuns) {
  // Condition 9; body 0, 1 answering (Success, 0): one body child per tick,
  // the last one followed by the first again.
  TreeRun run{built(while_loop(action(9), {action(0), action(1)}))};
  run.leaf.set(9, Status::Running, false);
  run.leaf.set(0, Status::Success, false);
  run.leaf.set(1, Status::Success, false);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(run.tick(), Status::Running);
  EXPECT_EQ(run.take_calls(), (std::vector<std::uint8_t>{9, 0, 9, 1, 9, 0}));

  // The condition fails: at once, without the body.
  run.leaf.set(9, Status::Failure, true);
  EXPECT_EQ(run.tick(), Status::Failure);
  EXPECT_EQ(run.take_calls(), (std::vector<std::uint8_t>{9}));

  // A failing body child fails the While.
  run.leaf.set(9, Status::Running, false);
  run.leaf.set(0, Status::Failure, false);
  EXPECT_EQ(run.tick(), Status::Failure);
  EXPECT_EQ(run.take_calls(), (std::vector<std::uint8_t>{9, 0}));
}

// A Select of Whiles moves on to the next alternative in the same tick only
// when the failed condition handed back time.
TEST(BehaviorTree, SelectOfWhilesTriesTheNextModeOnlyWithTimeLeft) {
  for (const bool time_left : {false, true}) {
    SCOPED_TRACE(time_left ? "condition hands back dt" : "condition hands back 0");
    TreeRun run{built(select({while_loop(action(3), {action(5)}), while_loop(action(4), {action(0)})}))};
    run.leaf.set(3, Status::Failure, time_left);
    run.leaf.set(4, Status::Running, false);
    run.leaf.set(0, Status::Running, false);
    EXPECT_EQ(run.tick(), Status::Running);
    const std::vector<std::uint8_t> expected = time_left ? std::vector<std::uint8_t>{3, 4, 0}
                                                         : std::vector<std::uint8_t>{3};
    EXPECT_EQ(run.take_calls(), expected);
  }
}

// Fixed fault: a body whose children all finish with time left went round
// for ever within one update; it now stops after one lap.
TEST(BehaviorTree, WhileBodyThatAlwaysHandsBackTimeStopsAfterOneLap) {
  TreeRun run{built(while_loop(action(9), {action(0), action(1), action(2)}))};
  run.leaf.set(9, Status::Running, false);
  for (std::uint8_t a = 0; a < 3; ++a) run.leaf.set(a, Status::Success, true);
  BehaviorState& state = run.state;
  state.start(*run.tree);
  const Answer a = update(*run.tree, state, kDt, run.leaf);
  EXPECT_EQ(a.status, Status::Running);
  EXPECT_DOUBLE_EQ(a.remaining, 0.0);
  EXPECT_EQ(run.take_calls(), (std::vector<std::uint8_t>{9, 0, 1, 2}));
  // The next update starts the lap again at the first body child.
  (void)update(*run.tree, state, kDt, run.leaf);
  EXPECT_EQ(run.take_calls(), (std::vector<std::uint8_t>{9, 0, 1, 2}));
  // Every body child got the whole tick's seconds.
  for (const double s : run.leaf.seconds) EXPECT_DOUBLE_EQ(s, kDt);
}

TEST(BehaviorTree, DecoratorsMapTheStatusAndKeepTheRemainingTime) {
  struct Case {
    NodeSpec (*decorator)(NodeSpec);
    Status child;
    Status expected;
  };
  const Case cases[] = {
      {&not_running, Status::Running, Status::Failure},
      {&not_running, Status::Success, Status::Running},
      {&not_running, Status::Failure, Status::Running},
      {&running_as_success, Status::Running, Status::Success},
      {&running_as_success, Status::Success, Status::Failure},
      {&running_as_success, Status::Failure, Status::Failure},
  };
  for (const Case& c : cases) {
    auto tree = built(c.decorator(action(7)));
    BehaviorState state;
    state.start(*tree);
    ScriptedLeaf leaf;
    leaf.set(7, c.child, true);
    const Answer a = update(*tree, state, kDt, leaf);
    EXPECT_EQ(a.status, c.expected);
    EXPECT_DOUBLE_EQ(a.remaining, kDt);
  }
}

// Fixed fault: a finished composite under a NotRunning was read past its
// list on the next update; it now starts over from its first child.
TEST(BehaviorTree, FinishedCompositeUnderANotRunningStartsOver) {
  TreeRun run{built(while_loop(action(9), {not_running(sequence({action(0), action(1)}))}))};
  run.leaf.set(9, Status::Running, false);
  run.leaf.set(0, Status::Success, true);
  run.leaf.set(1, Status::Success, true);
  // The sequence finishes; the NotRunning answers Running; the While keeps its child.
  EXPECT_EQ(run.tick(), Status::Running);
  EXPECT_EQ(run.tick(), Status::Running);
  EXPECT_EQ(run.take_calls(), (std::vector<std::uint8_t>{9, 0, 1, 9, 0, 1}));
  // The cursors stay inside the tree.
  const auto nodes = run.tree->nodes();
  for (const Index cursor : run.state.cursors()) EXPECT_LE(cursor, nodes.size());
}

TEST(BehaviorTree, MalformedTreesAreRefusedWhenBuilt) {
  struct Case {
    const char* name;
    NodeSpec spec;
    const char* says;
  };
  const Case cases[] = {
      {"empty sequence", sequence({}), "sequence node has no children"},
      {"empty select deep inside", select({sequence({action(1)}), select({})}), "node 3: a select node"},
      {"while without body", NodeSpec{.kind = NodeKind::While, .children = {action(1)}}, "while node"},
      {"decorator with two children", NodeSpec{.kind = NodeKind::NotRunning, .children = {action(1), action(2)}},
       "exactly one child"},
      {"unknown action number", sequence({action(29), action(30)}), "action number 30"},
      {"node kind of no use", NodeSpec{.kind = static_cast<NodeKind>(5)}, "none of the six"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tree = build_tree(c.spec, 30);
    ASSERT_FALSE(tree.has_value());
    EXPECT_NE(tree.error().find(c.says), std::string::npos) << tree.error();
  }
  EXPECT_TRUE(build_tree(sequence({action(29)}), 30).has_value());
}

TEST(BehaviorTree, OneTreeIsSharedByManyStates) {
  auto tree = built(sequence({action(0), action(1)}));
  BehaviorState a, b;
  ScriptedLeaf leaf;
  leaf.set(0, Status::Success, false);
  leaf.set(1, Status::Running, false);
  (void)advance(tree, a, kDt, leaf);
  (void)advance(tree, a, kDt, leaf);
  (void)advance(tree, b, kDt, leaf);
  // a went on to its second child; b started at its first.
  EXPECT_EQ(leaf.calls, (std::vector<std::uint8_t>{0, 1, 0}));
}

}  // namespace behavior_tree_cases
}  // namespace velmoran::core::behavior_tree
