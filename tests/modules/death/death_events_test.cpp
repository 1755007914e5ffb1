// The death step in small worlds: who dies and when, the killer's rewards,
// statistics and analytics of both sides, and the notice to the viewers.
#include "modules/death/systems/death_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "modules/network/protos/rpc.msg.h"
#include "modules/death/test_world.h"
#include "modules/script/hook_scripts.h"
#include "utils/random.h"

namespace velmoran::modules::death {
namespace {

using entities::EntityType;
namespace item = inventory::item;

// A small world for one death step. A test creates entities, notes attackers with hit, sets up
// whatever rewards or teams it needs and calls run, which sends the dead through the system and
// returns their DeathEvents. Everything else the step emits waits in its own channel, read through
// the reader registered for it in the constructor. Health decides who dies, while hit only decides
// who gets the credit.
struct DeathWorld {
  ecs::World world;
  DeathEventSendSystem system;
  ecs::ReaderId deaths;
  ecs::ReaderId experience;
  ecs::ReaderId quests;
  ecs::ReaderId analytics;
  ecs::ReaderId drops;

  // prepare_world_for comes first so that the storages, resources and channels exist for the lines
  // after it. The readers are registered before any test acts, so each sees all events of the
  // first run. The clock is set to a fixed 1000 and the fixture never advances it.
  explicit DeathWorld(DeathSettings settings = {}) : system(settings, testing::items()) {
    testing::prepare_world_for<DeathEventSendSystem>(world);
    world.fetch_mut<core::gameworld::Time>().total = 1000.0;
    deaths = world.fetch_mut<ecs::EventChannel<DeathEvent>>().register_reader();
    experience = world.fetch_mut<ecs::EventChannel<experience::ExperienceEvent>>().register_reader();
    quests = world.fetch_mut<ecs::EventChannel<progression::QuestEvent>>().register_reader();
    analytics = world.fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>().register_reader();
    drops = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>().register_reader();
  }

  // Creates what every mortal in these tests shares: type, id, health and position. It adds no
  // DamageReceiverComponent, so a wolf has no attacker until hit is called.
  ecs::Entity entity(EntityType kind, float health, Vec2 at = {}) {
    // The counter is static and so shared by every DeathWorld in the process. Ids depend on which
    // tests ran before, so tests must read them from IdComponent and not write them as numbers.
    static std::uint64_t next_id = 100;
    const ecs::Entity e = world.create_entity();
    const std::uint64_t id = next_id++;
    world.insert(e, entities::EntityTypeComponent{kind});
    world.insert(e, id::IdComponent{id});
    // The id goes into the entity table as well as the component, so that lookups by id and by
    // entity agree.
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
    health::HealthComponent hp;
    hp.health.value = health;
    world.insert(e, hp);
    world.insert(e, TransformComponent(at, 0.0f));
    return e;
  }

  // A player with everything the rewards and statistics touch.
  ecs::Entity player(float health = 100.0f, Vec2 at = {}, std::int32_t level = 1) {
    // Builds on entity, so a player has all it sets up plus the components that rewards and
    // statistics write to. Health 0 gives a victim that dies in the next run.
    const ecs::Entity e = entity(EntityType::Player, health, at);
    world.insert(e, score::ScoreComponent{});
    world.insert(e, progression::KillCounterComponent{});
    world.insert(e, progression::StatisticsCollectorComponent{});
    world.insert(e, buff::BuffComponent{});
    experience::ExperienceComponent exp;
    exp.level.value = level;
    world.insert(e, std::move(exp));
    world.insert(e, damage::DamageReceiverComponent{});
    return e;
  }

  // Records the attacker and weapon but takes no health, so the victim needs health 0 from its
  // creation or from kill. A second call overwrites the first. Only the first weapon is set;
  // last_second_item has to be written by hand.
  void hit(ecs::Entity dead, ecs::Entity by, inventory::ItemType weapon = inventory::kNoItem) {
    auto* receiver = world.get_mut<damage::DamageReceiverComponent>(dead);
    if (receiver == nullptr) {
      world.insert(dead, damage::DamageReceiverComponent{});
      // The pointer from the first lookup was null, so it is fetched again once the component has
      // been inserted.
      receiver = world.get_mut<damage::DamageReceiverComponent>(dead);
    }
    receiver->last_attacker = by;
    receiver->last_item = weapon;
  }

  // Only empties the health. The death itself happens in the next run.
  void kill(ecs::Entity dead) { world.get_mut<health::HealthComponent>(dead)->health.value = 0.0f; }

  // Returns copies of the events since this reader's last read and moves the reader on, so a
  // second call gives only newer ones. A test that needs the same events twice must keep the
  // returned vector.
  template <class E>
  std::vector<E> read(ecs::ReaderId reader) {
    const auto out = world.fetch<ecs::EventChannel<E>>().read(reader);
    return {out.begin(), out.end()};
  }
  // Returns the deaths of this step only, since the reader has already passed those of earlier
  // runs.
  std::vector<DeathEvent> run() {
    world.maintain();  // entities created since the last maintenance join from the next one
    system.run(world);
    return read<DeathEvent>(deaths);
  }
  // Uses up the analytics reader, so a test takes either the names or the full events of a run,
  // not both. An event without a name shows up as an empty string.
  std::vector<std::string> analytics_names() {
    std::vector<std::string> names;
    for (const auto& e : read<accounts::AnalyticsEvent>(analytics)) names.push_back(e.name.value_or(""));
    return names;
  }
  // Statistics are kept by the numeric id and not by the entity, hence the detour through
  // IdComponent.
  const stats::UserStatisticsData& statistics(ecs::Entity e) {
    return stats::find_statistics(world.fetch_mut<stats::StatisticsData>(), world.get<id::IdComponent>(e)->id);
  }
};

TEST(DeathEvents, HealthNotAboveZeroDiesOnceInIndexOrder) {
  DeathWorld w;
  const ecs::Entity zero = w.entity(EntityType::Wolf, 0.0f, {1.0f, 2.0f});
  const ecs::Entity negative = w.entity(EntityType::Wolf, -1.0f);
  // NaN fails every ordered comparison, so a check for health <= 0 would let it live on. The rule
  // is "not above zero", which takes in NaN as well as 0 and -1.
  const ecs::Entity nan = w.entity(EntityType::Wolf, std::numeric_limits<float>::quiet_NaN());
  const ecs::Entity alive = w.entity(EntityType::Wolf, 0.0001f);
  // Has health but no id, type or position, and must add nothing to the three deaths expected
  // below.
  const ecs::Entity without_id = w.world.create_entity();
  w.world.insert(without_id, health::HealthComponent{});

  const auto first = w.run();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].entity, zero);
  EXPECT_EQ(first[1].entity, negative);
  EXPECT_EQ(first[2].entity, nan);
  EXPECT_EQ(first[0].position, (Vec2{1.0f, 2.0f}));
  // Nobody called hit on this wolf, so its death has no killer.
  EXPECT_FALSE(first[0].killer);
  for (const ecs::Entity e : {zero, negative, nan}) EXPECT_TRUE(w.world.has<DeadComponent>(e));
  EXPECT_FALSE(w.world.has<DeadComponent>(alive));

  // Each death is announced with one RPCObjectDeath to the viewers.
  const auto& broadcasts = w.world.fetch<network::NetworkBroadcastQueue>().items;
  ASSERT_EQ(broadcasts.size(), 3u);
  // std::get throws if the payload or the recipients hold another alternative, so these lines also
  // check which kind of broadcast was queued.
  const auto* notice = std::get<network::AnyMessage>(broadcasts[0].payload).as<protos::RPCObjectDeath>();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->id, w.world.get<id::IdComponent>(zero)->id);
  EXPECT_EQ(std::get<network::BroadcastToViewers>(broadcasts[0].recipients).entity, zero);

  EXPECT_TRUE(w.run().empty()) << "a dead entity is not announced again";
}

TEST(DeathEvents, KillExperienceGrowsWithTheVictimsLevel) {
  struct Case {
    std::int32_t level;
    bool has_drops;
    // With a base of 10, each victim level above the first adds 8: level 2 gives 10 + 8 = 18 and
    // level 6 gives 10 + 5 * 8 = 50. Without a DropSetComponent there is no base and the amount is
    // 0.
    std::int32_t experience;
  } cases[] = {{1, true, 10}, {2, true, 18}, {6, true, 50}, {3, false, 0}};
  for (const auto& c : cases) {
    DeathWorld w;
    const ecs::Entity killer = w.player();
    const ecs::Entity victim = w.entity(EntityType::Wolf, 0.0f);
    experience::ExperienceComponent exp;
    exp.level.value = c.level;
    w.world.insert(victim, std::move(exp));
    if (c.has_drops) {
      dropset::DropSetComponent drops;
      drops.experience = 10;
      w.world.insert(victim, std::move(drops));
    }
    w.hit(victim, killer);
    w.run();
    const auto grants = w.read<experience::ExperienceEvent>(w.experience);
    // The grant is sent even when its amount is 0, so the row without drops also expects exactly
    // one event.
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].kind, experience::ExperienceKind::Kill);
    EXPECT_EQ(grants[0].amount, c.experience) << "level " << c.level;
    EXPECT_EQ(grants[0].entity, killer);
    EXPECT_EQ(grants[0].source, victim);
  }
}

TEST(DeathEvents, RelatedKillersAndIgnoreExpVictimsGetNoRewards) {
  // A team mate gets nothing of the rewards; a victim tagged "ignoreexp" gives
  // no kill experience but still its score and reward experience.
  for (const bool team_mates : {true, false}) {
    DeathWorld w;
    const ecs::Entity killer = w.player();
    const ecs::Entity victim = w.player(0.0f);
    w.world.insert(victim, score::ScoreReward{7});
    w.world.insert(victim, experience::ExpirienceReward{3});
    // Both passes carry the tag, so kill experience is missing either way and the only grant that
    // can appear is the direct one of 3.
    w.world.insert(victim, tags::TagsComponent{{tags::Tag::IgnoreExp}});
    if (team_mates) {
      // Membership is stored twice, from member to team and from team to members. Both sides are
      // filled so that the two lookups agree.
      auto& teams = w.world.fetch_mut<teams::TeamManager>();
      for (const ecs::Entity e : {killer, victim}) {
        const std::uint64_t id = w.world.get<id::IdComponent>(e)->id;
        teams.member_to_team[id] = 1;
        teams.members[1].push_back(id);
      }
    }
    w.hit(victim, killer, item::Sword);
    w.run();
    const auto grants = w.read<experience::ExperienceEvent>(w.experience);
    const auto& killer_score = *w.world.get<score::ScoreComponent>(killer);
    if (team_mates) {
      EXPECT_TRUE(grants.empty());
      EXPECT_EQ(killer_score.score.value, 0u);
      EXPECT_EQ(w.world.get<progression::KillCounterComponent>(killer)->kills, 0u);
    } else {
      // One grant and not two: the ExpirienceReward of 3 arrives as Direct, and the Kill grant is
      // left out because of the tag.
      ASSERT_EQ(grants.size(), 1u);
      EXPECT_EQ(grants[0].kind, experience::ExperienceKind::Direct);
      EXPECT_EQ(grants[0].amount, 3);
      EXPECT_EQ(killer_score.score.value, 7u);
      // The reward of 7 has to mark the score dirty and raise best_score along with it, since the
      // killer started at 0.
      EXPECT_TRUE(killer_score.score.dirty);
      EXPECT_EQ(killer_score.best_score, 7u);
      EXPECT_EQ(w.world.get<progression::KillCounterComponent>(killer)->kills, 1u);
    }
    // Quests, statistics and analytics come either way.
    EXPECT_FALSE(w.read<progression::QuestEvent>(w.quests).empty());
    // The kill map is keyed by the victim's type, and at throws if that type was never counted.
    // The kill is recorded even between team mates.
    EXPECT_EQ(w.statistics(killer).kill.at(static_cast<std::uint32_t>(EntityType::Player)), 1u);
    EXPECT_EQ(w.analytics_names(), (std::vector<std::string>{"player_kill_player", "player_death"}));
  }
}

TEST(DeathEvents, ScoreRewardAndTransferStopAtTheLargestScore) {
  DeathWorld w;
  const ecs::Entity killer = w.player();
  const ecs::Entity victim = w.player(0.0f);
  // Five below the largest value: adding the reward of 100 in 32 bits would wrap round to 94. The
  // sum has to stop at the maximum instead, and best_score has to stop there too.
  w.world.get_mut<score::ScoreComponent>(killer)->score.value = std::numeric_limits<std::uint32_t>::max() - 5;
  w.world.get_mut<score::ScoreComponent>(victim)->score.value = 1000;
  w.world.insert(victim, score::ScoreReward{100});
  for (const auto& [e, address] : {std::pair{killer, "1.1.1.1"}, std::pair{victim, "2.2.2.2"}}) {
    network::NetworkComponent network;
    // The connection has to be created before its address can be written. player adds no
    // NetworkComponent, so both sides get theirs here.
    network.connection.emplace();
    network.connection->address = address;
    w.world.insert(e, std::move(network));
  }
  w.hit(victim, killer);
  w.run();
  const auto& score = *w.world.get<score::ScoreComponent>(killer);
  EXPECT_EQ(score.score.value, std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(score.best_score, std::numeric_limits<std::uint32_t>::max());
}

TEST(DeathEvents, SuicideThroughOwnChildCountsAsSuicide) {
  DeathWorld w;
  const ecs::Entity victim = w.player(0.0f);
  const ecs::Entity trap = w.entity(EntityType::Wolf, 10.0f);
  // The attacker is the trap, but its parent link leads back to the victim. The death therefore
  // counts as the victim's own doing and not as a kill by a wolf.
  w.world.insert(trap, hierarchy::ChildComponent{.parent = victim});
  // A recorded hit would add a damage source event to an ordinary death. For a suicide
  // "player_suicide" must remain the only event.
  w.world.get_mut<progression::StatisticsCollectorComponent>(victim)->recent_hits.push_back(
      {2000.0, item::Sword, inventory::kNoItem, 10.0f});
  w.hit(victim, trap);
  w.run();
  EXPECT_EQ(w.analytics_names(), std::vector<std::string>{"player_suicide"});
  // A suicide has its own counter and leaves the map of deaths by killer type empty.
  EXPECT_EQ(w.statistics(victim).suicide, 1u);
  EXPECT_TRUE(w.statistics(victim).death.empty());
}

TEST(DeathEvents, DeathAnalyticsNameKillerWeaponsAndTopDamage) {
  DeathWorld w;
  const ecs::Entity killer = w.player();
  const ecs::Entity victim = w.player(0.0f);
  auto& hits = w.world.get_mut<progression::StatisticsCollectorComponent>(victim)->recent_hits;
  // Hits are summed per pair of items, so the two plain sword hits make 4 + 6 = 10, while log with
  // sword stays a separate entry of 2.5. Sorted by damage, the sums are 10, 2.5, 1 and 0.5. Only
  // the three largest are sent, so the coin is dropped.
  hits = {{2000.0, item::Sword, inventory::kNoItem, 4.0f},
          {2000.0, item::Log, item::Sword, 2.5f},
          {2000.0, item::Sword, inventory::kNoItem, 6.0f},
          {2000.0, inventory::kNoItem, item::Log, 1.0f},
          {2000.0, item::Coin, inventory::kNoItem, 0.5f}};
  w.hit(victim, killer, item::Sword);
  // hit sets only the first weapon. This second item is what the death event reports as
  // "projectile".
  w.world.get_mut<damage::DamageReceiverComponent>(victim)->last_second_item = item::Log;
  w.run();
  const auto events = w.read<accounts::AnalyticsEvent>(w.analytics);
  ASSERT_EQ(events.size(), 5u);  // kill, death, three damage sources
  EXPECT_EQ(events[1].properties, (std::unordered_map<std::string, std::string>{
                                      {"killed_by", "player"}, {"killed_with", "sword"}, {"projectile", "log"}}));
  // Whole amounts are written without decimals, "10" beside "2.5". An item that is kNoItem leaves
  // its key out altogether, as with "item" in the last event.
  EXPECT_EQ(events[2].properties,
            (std::unordered_map<std::string, std::string>{{"damage", "10"}, {"item", "sword"}}));
  EXPECT_EQ(events[3].properties, (std::unordered_map<std::string, std::string>{
                                      {"damage", "2.5"}, {"item", "log"}, {"projectile", "sword"}}));
  EXPECT_EQ(events[4].properties,
            (std::unordered_map<std::string, std::string>{{"damage", "1"}, {"projectile", "log"}}));
  EXPECT_EQ(w.statistics(victim).death.at(static_cast<std::uint32_t>(EntityType::Player)), 1u);
}

// With every_n_kill_send at 1 each kill is sent. At 0 or below none is, and such a value must not
// end in a division by zero. The setting touches analytics only, so the statistics count all 5
// wolves in each case.
TEST(DeathEvents, KillsOfNonPlayersAreSampledAndAlwaysRecorded) {
  struct Case {
    std::int32_t every_n;
    bool always_sent;
  } cases[] = {{1, true}, {0, false}, {-3, false}};
  for (const auto& c : cases) {
    DeathWorld w(DeathSettings{.every_n_kill_send = c.every_n});
    const ecs::Entity killer = w.player();
    // All five wolves die in the same run. They are no players and have no death event of their
    // own, so the names counted below are kill events alone.
    for (int i = 0; i < 5; ++i) {
      const ecs::Entity wolf = w.entity(EntityType::Wolf, 0.0f);
      w.hit(wolf, killer);
    }
    w.run();
    const auto names = w.analytics_names();
    EXPECT_EQ(names.size(), c.always_sent ? 5u : 0u) << c.every_n;
    EXPECT_EQ(w.statistics(killer).kill.at(static_cast<std::uint32_t>(EntityType::Wolf)), 5u) << c.every_n;
  }
}

TEST(DeathEvents, StrongKillerFarFromHomeIsSlowedDown) {
  struct Case {
    float home_distance;
    std::int32_t victim_level;
    // The second and third rows each change one value of the first, distance 50 for 60 and victim
    // level 8 for 7, and either change alone prevents the slowdown. Both conditions are therefore
    // needed, and a distance of exactly 50 is not far enough.
    bool slowed;
  } cases[] = {{60.0f, 7, true}, {50.0f, 7, false}, {60.0f, 8, false}};
  for (const auto& c : cases) {
    DeathWorld w;
    const ecs::Entity killer = w.player(100.0f, {0.0f, 0.0f}, 15);
    const ecs::Entity home = w.entity(EntityType::Heartstone, 100.0f, {c.home_distance, 0.0f});
    // The home is found through the killer's list of children, so without this component the
    // killer would have no home to be far from.
    w.world.insert(killer, hierarchy::ParentComponent{{home}});
    const ecs::Entity victim = w.player(0.0f, {}, c.victim_level);
    w.hit(victim, killer);
    w.run();
    EXPECT_EQ(buff::has_buff(*w.world.get<buff::BuffComponent>(killer), buff::BuffKind::Slowdown), c.slowed)
        << c.home_distance << " " << c.victim_level;
  }
}

TEST(DeathEvents, QuestProgressOfAKillWithoutWeapon) {
  DeathWorld w;
  const ecs::Entity killer = w.player();
  const ecs::Entity victim = w.entity(EntityType::Wolf, 0.0f);
  w.world.insert(victim, tags::TagsComponent{{tags::Tag::Enemies}});
  w.hit(victim, killer);
  auto& history = w.world.get_mut<damage::DamageReceiverComponent>(victim)->damage_history;
  // The hit named no weapon, so the item has to come from the damage history. The expected events
  // name the log, which did 95 of the 100 damage, and not the sword with 5.
  history = {{5.0f, item::Sword}, {95.0f, item::Log}};
  w.run();
  const auto wolf = static_cast<std::uint16_t>(EntityType::Wolf);
  const auto quests = w.read<progression::QuestEvent>(w.quests);
  // The events are flattened into tuples so that one comparison covers kind, tag, both values and
  // the order of sending, which is 0, 2, 1, 4, 3 and not sorted by kind. Kind 0 carries the
  // victim's type first; the others carry the item first and the victim second.
  std::vector<std::tuple<int, int, int, int>> got;
  for (const auto& q : quests) got.emplace_back(q.kind, q.tag, q.a, q.b);
  const int enemies = static_cast<int>(tags::Tag::Enemies);
  const int log = static_cast<int>(item::Log);
  EXPECT_EQ(got, (std::vector<std::tuple<int, int, int, int>>{
                     {0, 0, wolf, 0}, {2, 0, log, wolf}, {1, enemies, log, wolf}, {4, enemies, log, wolf},
                     {3, 0, log, wolf}}));
}

TEST(DeathEvents, InventoryFallsAtTheDeath) {
  DeathWorld w;
  const ecs::Entity victim = w.entity(EntityType::Wolf, 0.0f, {3.0f, 4.0f});
  inventory::InventoryComponent inventory;
  // One filled slot must become one drop event with the whole stack of 4, placed where the victim
  // stood, and not four single items.
  inventory.grid.slots[0].stack = testing::stack_of(item::Log, 4);
  w.world.insert(victim, std::move(inventory));
  w.run();
  const auto dropped = w.read<drop::DropEvent>(w.drops);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].stack.count, 4u);
  EXPECT_EQ(dropped[0].position.x, 3.0f);
}

// A scripted entity's death calls its "on_death_event" after the dispatch,
// with its killer or () without one; a script that does not define the hook
// is not called at all (no error).
TEST(DeathEvents, AScriptedEntitysDeathCallsItsHookWithTheKiller) {
  DeathWorld w;
  script::hook_scripts::HookScripts scripts;
  const ecs::Entity killer = w.player();
  const ecs::Entity killed = w.entity(EntityType::Wolf, 10.0f);
  const ecs::Entity lonely = w.entity(EntityType::Wolf, 10.0f);
  const ecs::Entity silent = w.entity(EntityType::Wolf, 10.0f);
  scripts.attach(w.world, killed, "fn on_death_event(by) { print(`killed by ${by}`); }");
  scripts.attach(w.world, lonely, "fn on_death_event(by) { print(`died of ${type_of(by)}`); }");
  scripts.attach(w.world, silent, "fn init() { }");
  // All three wolves still have 10 health, so nobody dies in this first run. The attacker noted by
  // hit stays on the component until the second run uses it.
  w.hit(killed, killer);
  w.run();
  for (const ecs::Entity e : {killed, lonely, silent}) w.kill(e);
  w.run();
  EXPECT_TRUE(scripts.printed.empty()) << "no script runs during the dispatch";
  // The death step only queues the hook calls. They are carried out here, which is why nothing was
  // printed before.
  scripts.run_requests(w.world);
  // Spells out how a script prints an entity, because the killer reaches the hook as an entity and
  // not as its numeric id.
  const std::string by = fmt::format("Entity({}, Generation({}))", killer.index, killer.generation);
  // The lonely wolf's line comes first although the other wolf was created and killed before it,
  // so the order of the calls is part of the check. The silent wolf adds no line.
  EXPECT_EQ(scripts.printed, (std::vector<std::string>{"died of ()", "killed by " + by}));
}

}  // namespace
}  // namespace velmoran::modules::death
