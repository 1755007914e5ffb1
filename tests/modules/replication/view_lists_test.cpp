// Who sees what: the rectangle with its margin inside the cell window, the
// replication modes and visibility, attached entities, entities without an
// id, and the set handed to culling.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

#include "modules/hierarchy/components.h"
#include "modules/replication/components.h"
#include "modules/visibility/components.h"
#include "modules/replication/replication_world.h"

namespace velmoran::modules::replication {
namespace view_lists_cases {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using testing::config_of;
using testing::ReplicationWorld;

// The hash has 20-unit cells; a client at (500, 500) with a 24-unit viewport
// sits in cell 25 and its window spans cells 24 to 26, positions (460, 520].
struct MarginCase {
  // Doubles as the text gtest prints for a failing case, through PrintTo below, so a failure names
  // the case instead of dumping its bytes.
  std::string name;
  friend void PrintTo(const MarginCase& c, std::ostream* os) { *os << c.name; }
  std::string config;
  float x = 0.0f;
  // Whether the entity at (x, 500) is expected in the client's first batch of adds. Its y equals
  // the client's, so x alone decides.
  bool seen = false;
};

class MarginTest : public ::testing::TestWithParam<MarginCase> {};

// The client carries a transform and an id like any other entity, so its own add is expected in
// both branches. That keeps the unseen cases meaningful: a tick that sent nothing at all would
// fail them too. Both matchers compare the whole list, so an extra id fails as well.
TEST_P(MarginTest, RectangleWidenedByTheMarginInsideTheCellWindow) {
  const MarginCase& c = GetParam();
  ReplicationWorld w(config_of(c.config));
  const ecs::Entity client = w.add_client({500.0f, 500.0f});
  const ecs::Entity other = w.spawn({c.x, 500.0f});
  w.tick();
  if (c.seen) {
    EXPECT_THAT(w.added_ids(client), UnorderedElementsAre(w.id_of(client), w.id_of(other)));
  } else {
    EXPECT_THAT(w.added_ids(client), ElementsAre(w.id_of(client)));
  }
}

// With padding 5 the half width is 24 / 2 + 5 = 17. The border values and the .5 steps are exact
// in binary floating point, so the cases at 517 and 483 really test the open border and not
// rounding. With the default margin the rectangle is (288, 712): 521 lies well inside it and is
// left out only because it falls in cell 27.
INSTANTIATE_TEST_SUITE_P(
    ViewLists, MarginTest,
    ::testing::Values(
        // Margin 5: the rectangle is (483, 517) on x, open at both ends.
        MarginCase{"InsideTheMargin", R"({"server": {"padding": 5.0}})", 516.5f, true},
        MarginCase{"OnTheRightBorder", R"({"server": {"padding": 5.0}})", 517.0f, false},
        MarginCase{"PastTheRightBorder", R"({"server": {"padding": 5.0}})", 517.5f, false},
        MarginCase{"OnTheLeftBorder", R"({"server": {"padding": 5.0}})", 483.0f, false},
        MarginCase{"InsideOnTheLeft", R"({"server": {"padding": 5.0}})", 483.5f, true},
        // The default margin of 200 reaches past the window, which then decides.
        MarginCase{"DefaultMarginLastCellOfTheWindow", "{}", 519.0f, true},
        MarginCase{"DefaultMarginCellPastTheWindow", "{}", 521.0f, false},
        MarginCase{"PaddingNotANumberKeepsTheDefault", R"({"server": {"padding": "wide"}})", 519.0f, true},
        // Taken as they are, these would hide everything, the client's own entity too.
        MarginCase{"PaddingNaNKeepsTheDefault", R"({"server": {"padding": "nan"}})", 519.0f, true},
        MarginCase{"PaddingMinusInfinityKeepsTheDefault", R"({"server": {"padding": "-inf"}})", 519.0f, true}));

// Reads the margin straight from the system, without a world or a tick. Visibility alone could not
// tell these values apart: an infinite margin would show an entity at 519 just as 200 does, since
// the cell window cuts both off.
TEST(ViewListsTest, APaddingThatIsNotAFiniteNumberGivesTheDefaultMargin) {
  const std::pair<const char*, float> cases[] = {
      {"{}", 200.0f},
      {R"({"server": {"padding": 7.5}})", 7.5f},
      {R"({"server": {"padding": "wide"}})", 200.0f},
      {R"({"server": {"padding": "nan"}})", 200.0f},
      {R"({"server": {"padding": "inf"}})", 200.0f},
      {R"({"server": {"padding": "-inf"}})", 200.0f},
      {R"({"server": {"padding": 1e39}})", 200.0f},  // finite, but no 32-bit float
  };
  for (const auto& [settings, margin] : cases) {
    EXPECT_EQ(ReplicationSystem(config_of(settings)).view_margin(), margin) << settings;
  }
}

// Each tick replaces the recorded messages, so the expectations after a tick speak of that tick
// only. The padding of 5 puts the border at 517, well within the cell window, so the rectangle is
// what drops the entity here.
TEST(ViewListsTest, AnEntityLeavingAndComingBackIsRemovedThenAddedAgain) {
  ReplicationWorld w(config_of(R"({"server": {"padding": 5.0}})"));
  const ecs::Entity client = w.add_client({500.0f, 500.0f});
  const ecs::Entity other = w.spawn({510.0f, 500.0f});
  w.tick();
  ASSERT_THAT(w.added_ids(client), UnorderedElementsAre(w.id_of(client), w.id_of(other)));

  w.move(other, {517.0f, 500.0f});  // onto the border: out
  w.tick();
  EXPECT_THAT(w.removed_ids(client), ElementsAre(w.id_of(other)));
  EXPECT_THAT(w.added_ids(client), IsEmpty());
  // The stored view must change together with the message, otherwise the client and the server
  // would disagree about what is known.
  EXPECT_FALSE(w.network(client).in_view.contains(other));

  // 16 from the client, below the limit of 17. The client was told to remove the entity, so it
  // needs a full add again.
  w.move(other, {516.0f, 500.0f});
  w.tick();
  EXPECT_THAT(w.added_ids(client), ElementsAre(w.id_of(other)));
  EXPECT_THAT(w.removed_ids(client), IsEmpty());
}

// Who sees the entity, by its mode, its visibility and its link to the client.
enum class Link { self, child, teammate, stranger };
// plain means no VisibilityComponent at all, while visible means one with its default values. The
// two are separate cases because a missing component must not hide anything.
enum class Look { plain, visible, faint, threshold, hidden };

struct ModeCase {
  std::string name;
  friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
  // Empty means the target gets no ReplicationControllerComponent, which is expected to behave
  // like All for a stranger.
  std::optional<ReplicationMode> mode;
  Link link = Link::stranger;
  Look look = Look::plain;
  bool seen = false;
};

class ModeTest : public ::testing::TestWithParam<ModeCase> {};

// Builds one target from the three choices and checks it after a single tick. The target is near
// enough to be seen in every case, so a false result can come only from the mode, the visibility
// or the link.
TEST_P(ModeTest, ModeAndVisibilityDecideWhoSeesTheEntity) {
  const ModeCase& c = GetParam();
  ReplicationWorld w;
  const ecs::Entity client = w.add_client({500.0f, 500.0f});
  // For Link::self the target stays the client's own entity, and the mode and visibility below are
  // then put on the client itself.
  ecs::Entity target = client;
  if (c.link != Link::self) target = w.spawn({505.0f, 500.0f});
  if (c.link == Link::child) {
    w.world.insert(target, hierarchy::ChildComponent{client, {}});
  }
  // Teams are keyed by replicated id, not by entity handle, so both entities must have their ids
  // before this point. The link is written in both directions, member to team and team to members,
  // to keep the manager consistent.
  if (c.link == Link::teammate) {
    auto& teams = w.world.fetch_mut<teams::TeamManager>();
    teams.member_to_team[w.id_of(client)] = 7;
    teams.member_to_team[w.id_of(target)] = 7;
    teams.members[7] = {w.id_of(client), w.id_of(target)};
  }
  if (c.mode) w.world.insert(target, ReplicationControllerComponent{*c.mode});
  if (c.look != Look::plain) {
    visibility::VisibilityComponent visibility;
    if (c.look == Look::faint) visibility.visibility.value = 0.005f;
    if (c.look == Look::threshold) visibility.visibility.value = 0.01f;
    if (c.look == Look::hidden) visibility.hidden = true;
    w.world.insert(target, visibility);
  }
  w.tick();
  // The stored view and the sent add are checked separately, so a target that is put in view
  // without being announced, or the reverse, fails the case.
  EXPECT_EQ(w.network(client).in_view.contains(target), c.seen);
  const auto added = w.added_ids(client);
  EXPECT_EQ(std::find(added.begin(), added.end(), w.id_of(target)) != added.end(), c.seen);
}

// The cases pin down which rule wins. Noone beats everything, even the client's own entity. Owner
// admits self's children but not teammates, while Team admits both. Low visibility is overruled
// for the client itself and for teammates, but the hidden flag is overruled only for the client
// itself. A visibility of exactly 0.01 is still invisible to a stranger.
INSTANTIATE_TEST_SUITE_P(
    ViewLists, ModeTest,
    ::testing::Values(
        ModeCase{"NoControllerStranger", std::nullopt, Link::stranger, Look::plain, true},
        ModeCase{"AllStranger", ReplicationMode::All, Link::stranger, Look::plain, true},
        ModeCase{"SelfIsSeen", std::nullopt, Link::self, Look::plain, true},
        ModeCase{"NooneNotEvenItself", ReplicationMode::Noone, Link::self, Look::plain, false},
        ModeCase{"NooneStranger", ReplicationMode::Noone, Link::stranger, Look::plain, false},
        ModeCase{"OwnerChild", ReplicationMode::Owner, Link::child, Look::plain, true},
        ModeCase{"OwnerTeammateIsNoFamily", ReplicationMode::Owner, Link::teammate, Look::plain, false},
        ModeCase{"OwnerStranger", ReplicationMode::Owner, Link::stranger, Look::plain, false},
        ModeCase{"TeamTeammate", ReplicationMode::Team, Link::teammate, Look::plain, true},
        ModeCase{"TeamChild", ReplicationMode::Team, Link::child, Look::plain, true},
        ModeCase{"TeamStranger", ReplicationMode::Team, Link::stranger, Look::plain, false},
        ModeCase{"VisibleStranger", std::nullopt, Link::stranger, Look::visible, true},
        ModeCase{"FaintStranger", std::nullopt, Link::stranger, Look::faint, false},
        ModeCase{"ThresholdCountsAsInvisible", std::nullopt, Link::stranger, Look::threshold, false},
        ModeCase{"FaintTeammate", std::nullopt, Link::teammate, Look::faint, true},
        ModeCase{"FaintSelf", std::nullopt, Link::self, Look::faint, true},
        ModeCase{"HiddenSelf", std::nullopt, Link::self, Look::hidden, true},
        ModeCase{"HiddenTeammate", std::nullopt, Link::teammate, Look::hidden, false},
        ModeCase{"HiddenSelfUnderNoone", ReplicationMode::Noone, Link::self, Look::hidden, false}));

// The storage is in neither the spatial hash nor the transform storage, so the attached entry is
// the only thing that can bring it into view. The entry names the shown entity, its anchor and the
// greatest distance: the client starts 3 from the chest, within the 5 allowed.
TEST(ViewListsTest, AttachedEntityIsShownWhileItsAnchorIsNearAndIsGoneForGoodOnceNot) {
  ReplicationWorld w;
  const ecs::Entity client = w.add_client({500.0f, 500.0f});
  const ecs::Entity chest = w.spawn({503.0f, 500.0f});
  const ecs::Entity storage = w.world.create_entity();  // no transform, far from any view
  w.give_id(storage);
  w.network(client).attached.push_back({storage, chest, 5.0f});
  w.tick();
  EXPECT_TRUE(w.network(client).in_view.contains(storage));
  const auto adds = w.of_type<protos::ReplicateAdd>(client);
  const auto storage_add = std::find_if(adds.begin(), adds.end(), [&](const auto& a) { return a.id == w.id_of(storage); });
  // Guards the dereferences below: without the add, the iterator would be the end of the list.
  ASSERT_NE(storage_add, adds.end());
  EXPECT_THAT(storage_add->messages, IsEmpty()) << "an entity with no replicated component is added empty";
  EXPECT_EQ(storage_add->type, 2u) << "no EntityTypeComponent: the spectator kind";

  w.move(client, {509.0f, 500.0f});  // 6 from the chest, which is still in view
  w.tick();
  // An exact match, so it also shows that the chest itself was not removed: only the attached
  // range was exceeded, not the view.
  EXPECT_THAT(w.removed_ids(client), ElementsAre(w.id_of(storage)));
  EXPECT_THAT(w.network(client).attached, IsEmpty());

  // Back at distance 3, so the range alone would allow the storage again. It stays out because the
  // entry was erased on the previous tick.
  w.move(client, {500.0f, 500.0f});
  w.tick();
  EXPECT_FALSE(w.network(client).in_view.contains(storage)) << "the entry does not come back by itself";
}

// An entity can be in range before it has an id, and no message can name it until then. The test
// follows it through two ticks without an id and one with it.
TEST(ViewListsTest, EntityWithoutIdIsAnnouncedOnceItHasOneAndCountsAsShownMeanwhile) {
  ReplicationWorld w;
  const ecs::Entity client = w.add_client({500.0f, 500.0f});
  const ecs::Entity late = w.spawn({505.0f, 500.0f}, /*with_id=*/false);
  w.tick();
  EXPECT_THAT(w.added_ids(client), ElementsAre(w.id_of(client)));
  EXPECT_TRUE(w.world.fetch<culling::CullingVisibleEntities>().contains(late)) << "shown, so not culled";

  w.tick();  // still no id: still nothing, and not taken as seen
  EXPECT_THAT(w.messages(client), IsEmpty());

  const std::uint64_t id = w.give_id(late);
  // Makes the rotation dirty in the same tick the id appears. For an entity the client already
  // knew this would give an update, so it checks that the add replaces the update and does not
  // come with one.
  w.world.get_mut<TransformComponent>(late)->rotation.set(1.0f);
  w.tick();
  EXPECT_THAT(w.added_ids(client), ElementsAre(id));
  EXPECT_THAT(w.updated_ids(client), IsEmpty()) << "the first message about it is its full state";
}

// The per-index tables of the view lists, the frame cache and the culling set
// must tell a dead entity from the next one made in its index.
TEST(ViewListsTest, ADeletedEntityAndTheNextOneInItsIndexAreRemovedAndAddedInOneTick) {
  ReplicationWorld w;
  const ecs::Entity client = w.add_client({500.0f, 500.0f});
  const ecs::Entity crate = w.spawn({502.0f, 500.0f});
  // Ids are handed out in sequence and not reused: the client has 1, the crate 2 and the successor
  // will get 3. The tick after the deletion must therefore remove 2 and add 3, although both
  // entities share an index.
  const std::uint64_t old_id = w.id_of(crate);
  w.tick();
  w.delete_entity(crate);
  const ecs::Entity successor = w.spawn({503.0f, 500.0f});
  // A precondition of the test: with a different index, the checks below would pass without
  // touching the case they are for. delete_entity runs the maintenance itself, which is what frees
  // the index before the spawn.
  ASSERT_EQ(successor.index, crate.index) << "the freed index is taken again";
  ASSERT_NE(successor, crate);
  w.tick();
  EXPECT_THAT(w.removed_ids(client), ElementsAre(old_id));
  EXPECT_THAT(w.added_ids(client), ElementsAre(w.id_of(successor)));
  EXPECT_THAT(w.updated_ids(client), IsEmpty());
  EXPECT_TRUE(w.network(client).in_view.contains(successor));
  EXPECT_FALSE(w.network(client).in_view.contains(crate));
  const auto& culling = w.world.fetch<culling::CullingVisibleEntities>();
  EXPECT_TRUE(culling.contains(successor));
  EXPECT_FALSE(culling.contains(crate));

  // A dirty rotation now has to give an update and not a second add, which shows the successor is
  // held as known under its own handle.
  w.world.get_mut<TransformComponent>(successor)->rotation.set(2.0f);
  w.tick();
  EXPECT_THAT(w.updated_ids(client), ElementsAre(w.id_of(successor))) << "kept from now on";
  EXPECT_THAT(w.removed_ids(client), IsEmpty());
}

// The two clients are far apart, so neither sees the other's neighbour and the set must be the
// union of both views. The entity at (400, 400) is outside both cell windows, and the size check
// rules out duplicates and strays.
TEST(ViewListsTest, CullingGetsEveryEntityShownToSomeClientThisTick) {
  ReplicationWorld w;
  const ecs::Entity a = w.add_client({100.0f, 100.0f});
  const ecs::Entity b = w.add_client({800.0f, 800.0f});
  const ecs::Entity near_a = w.spawn({105.0f, 100.0f});
  const ecs::Entity near_b = w.spawn({805.0f, 800.0f});
  const ecs::Entity nowhere = w.spawn({400.0f, 400.0f});
  w.tick();
  const auto& culling = w.world.fetch<culling::CullingVisibleEntities>();
  EXPECT_EQ(culling.size(), 4u);
  for (const ecs::Entity e : {a, b, near_a, near_b}) EXPECT_TRUE(culling.contains(e));
  EXPECT_FALSE(culling.contains(nowhere));

  // Takes the entity out of both views. A set that only grew would still contain it after the
  // tick.
  w.move(near_a, {400.0f, 420.0f});
  w.tick();
  EXPECT_FALSE(w.world.fetch<culling::CullingVisibleEntities>().contains(near_a)) << "refilled, not added to";
}

// Positions off the grid must still find neighbours. The default margin stretches the rectangle to
// -50 + 12 + 200 = 162 on both axes, so the entity at (15, 15) passes it and the clamped cell
// window is what is being tested.
TEST(ViewListsTest, ClientNearTheMapEdgeOrOutsideTheGridUsesTheBorderCells) {
  ReplicationWorld w;
  const ecs::Entity client = w.add_client({-50.0f, -50.0f});  // outside: the corner cell is its centre
  const ecs::Entity corner = w.spawn({-45.0f, -50.0f});
  const ecs::Entity inside = w.spawn({15.0f, 15.0f});  // cell (1, 1), in the window, and in the rectangle
  w.tick();
  EXPECT_THAT(w.added_ids(client), UnorderedElementsAre(w.id_of(client), w.id_of(corner), w.id_of(inside)));
}

}  // namespace view_lists_cases
}  // namespace velmoran::modules::replication
