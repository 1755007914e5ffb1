#include "modules/minimap/systems/minimap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ecs/system.h"
#include "modules/network/protos/main.msg.h"
#include "modules/visibility/components.h"

namespace velmoran::modules::minimap {
namespace minimap_cases {

using entities::EntityType;
using inventory::ItemType;
namespace item = inventory::item;

// Map 1024 x 512 world units shown on a 256 x 128 minimap: a quarter pixel
// per unit on both axes, exact in floats. Reach 20 units is 2 cells; the
// tourist hat doubles it to 4.
constexpr const char* kConfig = R"({"minimap": {"interval": 0.5, "width": 256, "height": 128, "distance": 20.0},
                                    "hats": {"touristhat": {"distance": 2.0}}})";

std::string config_with_interval(double interval) {
  return R"({"minimap": {"interval": )" + std::to_string(interval) +
         R"(, "width": 256, "height": 128, "distance": 20.0}})";
}

struct Shown {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t kind = 0;
  std::uint8_t relation = 0;
  std::uint8_t leader = 0;
  friend bool operator==(const Shown&, const Shown&) = default;
};

std::vector<Shown> decode(const std::string& bytes) {
  EXPECT_EQ(bytes.size() % 8, 0u);
  std::vector<Shown> out;
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    out.push_back({std::uint16_t(b(i) << 8 | b(i + 1)), std::uint16_t(b(i + 2) << 8 | b(i + 3)),
                   std::uint16_t(b(i + 4) | b(i + 5) << 8), b(i + 6), b(i + 7)});
  }
  return out;
}

std::vector<std::uint16_t> kinds_of(const std::vector<Shown>& shown) {
  std::vector<std::uint16_t> kinds;
  for (const Shown& s : shown) kinds.push_back(s.kind);
  return kinds;
}

std::uint16_t code(EntityType kind) { return entities::entity_type_code(kind); }

class MinimapWorld {
 public:
  explicit MinimapWorld(const std::string& config = kConfig) : system(Config::from_json_text(config).value()) {
    ecs::ensure_access<MinimapSystem>(world);
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, 1024.0f, 512.0f});
    // Noon, with night from 20 to 6 o'clock.
    world.insert_resource(environment::DayTime{.hour = 12.0f, .night_start = 20.0f, .night_end = 6.0f});
    system.setup(world);
  }

  ecs::Entity creature(Vec2 at, EntityType kind, MinimapComponent minimap) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, 0.0f));
    world.insert(e, entities::EntityTypeComponent{kind});
    world.insert(e, minimap);
    return e;
  }

  ecs::Entity player(Vec2 at) {
    const ecs::Entity e = creature(at, EntityType::Player, {.icon = 3, .always_listed = true});
    world.insert(e, network::NetworkComponent{});
    world.insert(e, hierarchy::ParentComponent{});
    const std::uint64_t id = next_id++;
    world.insert(e, id::IdComponent{id});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
    return e;
  }

  std::uint64_t id_of(ecs::Entity e) { return world.get<id::IdComponent>(e)->id; }

  void join_team(std::uint64_t team, ecs::Entity member) {
    auto& teams = world.fetch_mut<teams::TeamManager>();
    teams.member_to_team[id_of(member)] = team;
    teams.members[team].push_back(id_of(member));
  }

  void adopt(ecs::Entity parent, ecs::Entity child) {
    world.insert(child, hierarchy::ChildComponent{parent, {}});
    if (!world.get<hierarchy::ParentComponent>(parent)) world.insert(parent, hierarchy::ParentComponent{});
    world.get_mut<hierarchy::ParentComponent>(parent)->children.push_back(child);
  }

  void wear(ecs::Entity e, ItemType hat) {
    inventory::InventoryComponent inventory;
    inventory::ItemStack stack;
    stack.item.item_type = hat;
    stack.count = 1;
    inventory.hat_slot.value.stack = stack;
    world.insert(e, std::move(inventory));
  }

  // Entities made since the last tick join the world at its maintenance.
  void tick(double total) {
    world.maintain();
    world.fetch_mut<core::gameworld::Time>().total = total;
    system.run(world);
  }

  // The minimap messages queued for the entity since the last call: frames
  // of the tick's shared frames, decoded as the send pass would send them.
  std::vector<std::string> take_sent(ecs::Entity e) {
    std::vector<std::string> out;
    auto& network = *world.get_mut<network::NetworkComponent>(e);
    const auto& shared = world.fetch<network::SharedFrames>();
    const auto& codec = world.fetch<network::NetworkCodec>().codec;
    for (const network::SharedFrameRef& ref : network.shared_outgoing) {
      const protos::AnyMessage message = codec.decode_message(shared.frame(ref));
      if (const auto* minimap = message.as<protos::ReplicateMinimap>()) {
        out.emplace_back(minimap->positions.begin(), minimap->positions.end());
      }
    }
    network.shared_outgoing.clear();
    network.outgoing.clear();
    return out;
  }

  // The one minimap message the entity got since the last call, decoded.
  std::vector<Shown> take_view(ecs::Entity e) {
    const auto sent = take_sent(e);
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? std::vector<Shown>{} : decode(sent.front());
  }

  ecs::World world;
  MinimapSystem system;
  std::uint64_t next_id = 1;
};

TEST(Minimap, ReadsItsSettingsAndDefaultsToZero) {
  const MinimapSystem configured(Config::from_json_text(kConfig).value());
  EXPECT_EQ(configured.interval(), 0.5);
  EXPECT_EQ(configured.width(), 256);
  EXPECT_EQ(configured.height(), 128);
  EXPECT_EQ(configured.distance(), 20.0f);
  EXPECT_EQ(configured.tourist_factor(), 2.0f);

  const MinimapSystem bare(Config::from_json_text(R"({"minimap": {"width": "wide", "height": 5000000000}})").value());
  EXPECT_EQ(bare.interval(), 0.0);
  EXPECT_EQ(bare.width(), 0);
  EXPECT_EQ(bare.height(), 0);
  EXPECT_EQ(bare.distance(), 0.0f);
  EXPECT_EQ(bare.tourist_factor(), 0.0f);
}

TEST(Minimap, PointsAreEncodedInEntityOrderAsEightBytesEach) {
  MinimapWorld w;
  const ecs::Entity viewer = w.player({512.0f, 256.0f});
  w.world.insert(viewer, score::ScoreComponent{});  // the only score: the viewer leads
  w.creature({520.0f, 260.0f}, EntityType::VacuumChest, {.icon = 266});
  // Far outside the map, global: listed, clamped to the minimap's edges.
  w.creature({5000.0f, -30.0f}, EntityType::AreaMarker, {.icon = 232, .global = true});
  w.tick(1.0);

  const auto sent = w.take_sent(viewer);
  ASSERT_EQ(sent.size(), 1u);
  const std::string expected(
      "\x00\x80\x00\x40\x03\x00\x10\x01"   // itself: (128, 64), kind 3, same entity, leader
      "\x00\x82\x00\x41\x0A\x01\x00\x00"   // the chest: (130, 65), kind 266 low byte first, no relation
      "\x01\x00\x00\x00\xE8\x00\x00\x00",  // the marker: x held at 256, y at 0
      24);
  EXPECT_EQ(sent.front(), expected);
}

TEST(Minimap, EmptyMinimapStillSendsAMessage) {
  MinimapWorld w;
  const ecs::Entity viewer = w.player({100.0f, 100.0f});
  w.world.remove<MinimapComponent>(viewer);
  w.tick(1.0);
  const auto sent = w.take_sent(viewer);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent.front().empty());
}

TEST(Minimap, AtMostTenMessagesPerTickAndOnePerPlayerPerInterval) {
  MinimapWorld w(config_with_interval(5.0));
  std::vector<ecs::Entity> players;
  for (int i = 0; i < 25; ++i) players.push_back(w.player({float(40 * i), 10.0f}));

  const auto served = [&] {
    std::vector<int> out;
    for (int i = 0; i < 25; ++i) out.push_back(int(w.take_sent(players[i]).size()));
    return out;
  };
  const auto first = [](int n, int from = 0) {
    std::vector<int> out(25, 0);
    for (int i = from; i < from + n; ++i) out[i] = 1;
    return out;
  };

  w.tick(4.0);
  EXPECT_EQ(served(), first(0)) << "nobody is due before the interval has passed since start";
  w.tick(6.0);
  EXPECT_EQ(served(), first(10, 0));
  w.tick(6.05);
  EXPECT_EQ(served(), first(10, 10));
  w.tick(6.1);
  EXPECT_EQ(served(), first(5, 20));
  w.tick(6.15);
  EXPECT_EQ(served(), first(0));
  w.tick(11.01);
  EXPECT_EQ(served(), first(10, 0)) << "due again once more than the interval has passed";
}

TEST(Minimap, PlayersAreServedFromTheSnapshotOfTheLastRebuild) {
  MinimapWorld w(config_with_interval(5.0));
  std::vector<ecs::Entity> players;
  for (int i = 0; i < 11; ++i) players.push_back(w.player({512.0f, 256.0f}));
  const ecs::Entity bat = w.creature({512.0f, 256.0f}, EntityType::Bat, {.icon = 29});

  const auto bat_x = [&](ecs::Entity viewer) -> std::optional<std::uint16_t> {
    for (const Shown& s : w.take_view(viewer))
      if (s.kind == code(EntityType::Bat)) return s.x;
    return std::nullopt;
  };

  w.tick(6.0);  // rebuild; the first ten players are served
  EXPECT_EQ(bat_x(players[0]), 128);
  w.world.get_mut<TransformComponent>(bat)->position.set({516.0f, 256.0f});
  w.tick(6.05);  // no rebuild: the eleventh player sees the old position
  EXPECT_EQ(bat_x(players[10]), 128);
  w.tick(11.5);  // rebuild
  EXPECT_EQ(bat_x(players[0]), 129);
}

TEST(Minimap, ZeroIntervalSendsInEveryTickInWhichTimeAdvanced) {
  MinimapWorld w(R"({"minimap": {"width": 256, "height": 128}})");
  const ecs::Entity viewer = w.player({100.0f, 100.0f});
  w.tick(1.0);
  EXPECT_EQ(w.take_sent(viewer).size(), 1u);
  w.tick(1.0);
  EXPECT_EQ(w.take_sent(viewer).size(), 0u);
  w.tick(1.05);
  EXPECT_EQ(w.take_sent(viewer).size(), 1u);
}

TEST(Minimap, CellsAreGatheredWithinReach) {
  // The viewer stands in cell (40, 20); the bat k cells to the east.
  struct Case {
    const char* name;
    int cells_away;
    std::optional<ItemType> viewer_hat;
    std::optional<float> bat_health;
    bool night_only;
    bool listed;
  };
  const Case cases[] = {
      {"two cells east: in reach", 2, {}, {}, false, true},
      {"three cells east: out of reach", 3, {}, {}, false, false},
      {"two cells west: in reach", -2, {}, {}, false, true},
      {"three cells west: out of reach", -3, {}, {}, false, false},
      {"tourist hat: four cells", 4, item::TouristHat, {}, false, true},
      {"tourist hat: five cells", 5, item::TouristHat, {}, false, false},
      {"another hat does not widen the reach", 3, item::BushHat, {}, false, false},
      {"alive: listed", 0, {}, 1.0f, false, true},
      {"no health left: left out", 0, {}, 0.0f, false, false},
      {"night only, by day: left out", 0, {}, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MinimapWorld w;
    const ecs::Entity viewer = w.player({13.0f * 40 - 1, 13.0f * 20 - 1});
    if (c.viewer_hat) w.wear(viewer, *c.viewer_hat);
    const ecs::Entity bat =
        w.creature({13.0f * float(40 + c.cells_away) - 1, 13.0f * 20 - 1}, EntityType::Bat,
                   {.icon = 29, .night_only = c.night_only});
    if (c.bat_health) {
      health::HealthComponent health;
      health.health.set(*c.bat_health);
      w.world.insert(bat, health);
    }
    w.tick(1.0);
    const auto expected =
        c.listed ? std::vector<std::uint16_t>{3, code(EntityType::Bat)} : std::vector<std::uint16_t>{3};
    EXPECT_EQ(kinds_of(w.take_view(viewer)), expected);
  }
}

// A field of points, one in each cell of 9 x 9 around the viewer's: more
// cells than the window holds, so the window's cells are looked up rather
// than every cell walked. Exactly the cells within reach on both axes are
// gathered: 5 x 5 bare-headed, 9 x 9 with the tourist hat.
TEST(Minimap, AFieldOfCellsIsGatheredWithinReachOnBothAxes) {
  for (const bool tourist : {false, true}) {
    SCOPED_TRACE(tourist ? "tourist hat" : "no hat");
    MinimapWorld w;
    const ecs::Entity viewer = w.player({13.0f * 40 - 1, 13.0f * 20 - 1});
    if (tourist) w.wear(viewer, item::TouristHat);
    const int reach = tourist ? 4 : 2;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> expected;
    // Bats further out than any reach, each in a cell of its own, so the
    // window is always smaller than the count of cells.
    for (int far = 0; far < 90; ++far) {
      w.creature({13.0f * float(100 + far) - 1, 13.0f * 35 - 1}, EntityType::Bat, {.icon = 29});
    }
    for (int dx = -4; dx <= 4; ++dx) {
      for (int dy = -4; dy <= 4; ++dy) {
        const Vec2 at{13.0f * float(40 + dx) - 5, 13.0f * float(20 + dy) - 5};
        w.creature(at, EntityType::Bat, {.icon = 29});
        if (std::abs(dx) <= reach && std::abs(dy) <= reach) {
          expected.emplace_back(std::uint16_t(at.x / 4), std::uint16_t(at.y / 4));
        }
      }
    }
    w.tick(1.0);
    std::vector<std::pair<std::uint16_t, std::uint16_t>> shown;
    for (const Shown& point : w.take_view(viewer)) {
      if (point.kind == code(EntityType::Bat)) shown.emplace_back(point.x, point.y);
    }
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
  }
}

TEST(Minimap, OnePointPerIconAndCellUnlessAlwaysListed) {
  MinimapWorld w;
  const ecs::Entity viewer = w.player({100.0f, 100.0f});
  w.creature({101.0f, 101.0f}, EntityType::Bat, {.icon = 7});
  w.creature({102.0f, 102.0f}, EntityType::Guard, {.icon = 7});                          // same icon and cell
  w.creature({102.0f, 101.0f}, EntityType::Archer, {.icon = 7, .always_listed = true});  // listed anyway
  w.creature({101.0f, 102.0f}, EntityType::Mercenary, {.icon = 8});                      // another icon
  w.creature({110.0f, 101.0f}, EntityType::Guard, {.icon = 7});                          // another cell
  w.tick(1.0);
  EXPECT_EQ(kinds_of(w.take_view(viewer)),
            (std::vector<std::uint16_t>{3, code(EntityType::Bat), code(EntityType::Archer),
                                        code(EntityType::Mercenary), code(EntityType::Guard)}))
      << "the viewer once, although it is both in its cell and itself";
}

TEST(Minimap, RelationDecidesWhoSeesHiddenAndOwnerOnlyPoints) {
  enum class Link { Stranger, Teammate, OtherIsChild, OtherIsParent };
  struct Case {
    const char* name;
    MinimapComponent minimap;
    std::optional<ItemType> hat;
    std::optional<progression::Skill> skill;
    Link link;
    std::optional<std::uint8_t> relation;  // the byte sent, or nothing when left out
  };
  // An icon of its own, so that sharing the viewer's cell does not hide it.
  const MinimapComponent plain{.icon = 9};
  const MinimapComponent hidden{.icon = 9, .hidden_from_strangers = true};
  const MinimapComponent owner_only{.icon = 9, .owner_only = true};
  const Case cases[] = {
      {"plain: a stranger sees it", plain, {}, {}, Link::Stranger, 0},
      {"hidden from strangers: stranger", hidden, {}, {}, Link::Stranger, {}},
      {"hidden from strangers: teammate", hidden, {}, {}, Link::Teammate, 8},
      {"bush hat: stranger", plain, item::BushHat, {}, Link::Stranger, {}},
      {"christmas hat: teammate", plain, item::ChristmasHat, {}, Link::Teammate, 8},
      {"tourist hat hides nothing", plain, item::TouristHat, {}, Link::Stranger, 0},
      {"hidden-on-map skill: stranger", plain, {}, 16, Link::Stranger, {}},
      {"hidden-on-map skill: teammate", plain, {}, 16, Link::Teammate, 8},
      {"another skill hides nothing", plain, {}, 3, Link::Stranger, 0},
      {"owner only: the viewer owns it", owner_only, {}, {}, Link::OtherIsChild, 1},
      {"owner only: it owns the viewer", owner_only, {}, {}, Link::OtherIsParent, 2},
      {"owner only: stranger", owner_only, {}, {}, Link::Stranger, {}},
      {"owner only: teammate", owner_only, {}, {}, Link::Teammate, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MinimapWorld w;
    const ecs::Entity viewer = w.player({100.0f, 100.0f});
    const ecs::Entity other = w.player({104.0f, 100.0f});
    w.world.insert(other, c.minimap);
    if (c.hat) w.wear(other, *c.hat);
    if (c.skill) w.world.insert(other, progression::SkillTreeComponent{.selected_skills = {1, *c.skill}});
    switch (c.link) {
      case Link::Stranger: break;
      case Link::Teammate:
        w.join_team(77, viewer);
        w.join_team(77, other);
        break;
      case Link::OtherIsChild: w.adopt(viewer, other); break;
      case Link::OtherIsParent: w.adopt(other, viewer); break;
    }
    w.tick(1.0);
    std::vector<Shown> expected{{25, 25, 3, 0x10, 0}};
    if (c.relation) expected.push_back({26, 25, 3, *c.relation, 0});
    EXPECT_EQ(w.take_view(viewer), expected);
  }
}

// The day clock decides: at night a rebuild lists the night-only points (the
// diamond is global as well, so everybody sees it), and the send step leaves
// out every unrelated point that is not global, while the player itself, its
// teammate and its child stay. By day night-only points are not listed and
// strangers are. Night runs from 20 to 6 o'clock, both bounds included.
TEST(Minimap, TheDayClockDecidesNightOnlyPointsAndWhatStrangersShowAtNight) {
  const MinimapComponent diamond{.icon = 34, .global = true, .night_only = true};
  struct Case {
    const char* name;
    float hour;
    std::vector<std::uint16_t> kinds;  // what the viewer is sent, in entity order
  };
  const std::uint16_t player = code(EntityType::Player);
  const std::uint16_t bat = code(EntityType::Bat);
  const std::uint16_t gem = code(EntityType::Diamond);
  const std::uint16_t marker = code(EntityType::AreaMarker);
  const Case cases[] = {
      {"noon: strangers listed, no diamond", 12.0f, {player, player, player, bat, bat, marker}},
      {"just before night", 19.9f, {player, player, player, bat, bat, marker}},
      {"night begins at its start hour", 20.0f, {player, player, bat, marker, gem}},
      {"midnight", 0.0f, {player, player, bat, marker, gem}},
      {"night ends at its end hour", 6.0f, {player, player, bat, marker, gem}},
      {"just after night", 6.1f, {player, player, player, bat, bat, marker}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MinimapWorld w;
    w.world.insert_resource(environment::DayTime{.hour = c.hour, .night_start = 20.0f, .night_end = 6.0f});
    const ecs::Entity viewer = w.player({100.0f, 100.0f});
    const ecs::Entity mate = w.player({104.0f, 100.0f});
    w.player({100.0f, 104.0f});  // a stranger beside the viewer
    w.join_team(3, viewer);
    w.join_team(3, mate);
    const ecs::Entity pet = w.creature({108.0f, 100.0f}, EntityType::Bat, {.icon = 29});
    w.adopt(viewer, pet);
    w.creature({100.0f, 108.0f}, EntityType::Bat, {.icon = 28});  // a stranger's creature
    w.creature({900.0f, 400.0f}, EntityType::AreaMarker, {.icon = 232, .global = true});
    w.creature({600.0f, 20.0f}, EntityType::Diamond, diamond);
    w.tick(1.0);
    EXPECT_EQ(kinds_of(w.take_view(viewer)), c.kinds);
  }
}

TEST(Minimap, ChildrenAndTeammatesAreListedWhereverTheyAre) {
  MinimapWorld w;
  const ecs::Entity viewer = w.player({100.0f, 100.0f});
  const ecs::Entity mate = w.player({900.0f, 400.0f});
  w.player({904.0f, 400.0f});  // a stranger as far away
  const ecs::Entity pet = w.creature({1000.0f, 20.0f}, EntityType::Bat, {.icon = 29});
  w.adopt(viewer, pet);
  w.join_team(5, viewer);
  w.join_team(5, mate);
  w.tick(1.0);
  EXPECT_EQ(w.take_view(viewer), (std::vector<Shown>{{25, 25, 3, 0x10, 0}, {225, 100, 3, 0x08, 0},
                                                      {250, 5, code(EntityType::Bat), 0x01, 0}}));
}

TEST(Minimap, LeaderIsTheConnectedPlayerWithTheHighestScoreReadUnsigned) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> scores;  // one player each, far from the viewer and each other
    std::optional<std::size_t> dead;   // a player with no health left
    bool unconnected_top_scorer;       // a creature with a higher score but no connection
    std::optional<std::size_t> leader;
    std::vector<double> survival_starts = {};  // per player; 0 when not given
    std::optional<std::size_t> hidden = {};    // a player whose visibility is hidden
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"a negative score reads as a huge one and leads", {5, -3}, {}, false, 1},
      {"a negative score leads from the first place too", {-3, 5}, {}, false, 0},
      {"the higher of two negative scores", {-3, -1}, {}, false, 1},
      {"the highest positive score", {3, 9, 4}, {}, false, 1},
      {"the last of equal scores", {7, 7, 2}, {}, false, 1},
      {"the most negative score still leads alone", {std::numeric_limits<std::int32_t>::min()}, {}, false, 0},
      {"a creature's score does not count", {1}, {}, true, 0},
      {"a dead leader is not listed", {9, 1}, 0, false, {}},
      {"no scores: no leader", {}, {}, false, {}},
      {"equal scores: the earlier survival start", {7, 7}, {}, false, 0, {10.0, 20.0}},
      {"equal scores: a later start does not replace", {7, 7, 7}, {}, false, 1, {30.0, 5.0, 8.0}},
      {"equal scores and starts: the last", {7, 7}, {}, false, 1, {4.0, 4.0}},
      {"times that do not compare: the last", {7, 7}, {}, false, 1, {1.0, nan}},
      {"a hidden leader is not listed", {9, 1}, {}, false, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MinimapWorld w;
    const ecs::Entity viewer = w.player({4.0f, 4.0f});
    for (std::size_t i = 0; i < c.scores.size(); ++i) {
      const ecs::Entity p = w.player({200.0f + 200.0f * float(i), 400.0f});
      score::ScoreComponent score;
      score.score.set(static_cast<std::uint32_t>(c.scores[i]));
      w.world.insert(p, score);
      if (c.dead == i) w.world.insert(p, health::HealthComponent{});
      if (i < c.survival_starts.size()) {
        w.world.get_mut<network::NetworkComponent>(p)->survival_start = c.survival_starts[i];
      }
      if (c.hidden == i) w.world.insert(p, visibility::VisibilityComponent{.hidden = true});
    }
    if (c.unconnected_top_scorer) {
      const ecs::Entity bat = w.creature({600.0f, 100.0f}, EntityType::Bat, {.icon = 29});
      score::ScoreComponent score;
      score.score.set(1000);
      w.world.insert(bat, score);
    }
    w.tick(1.0);
    std::vector<Shown> expected{{1, 1, 3, 0x10, 0}};
    if (c.leader) expected.push_back({std::uint16_t(50 + 50 * *c.leader), 100, 3, 0, 1});
    EXPECT_EQ(w.take_view(viewer), expected);
  }
}

}  // namespace minimap_cases
}  // namespace velmoran::modules::minimap
