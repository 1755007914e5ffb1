// The skill tree: offers, picks and their effects, the experience towards each
// choice, the messages to the player and the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/argconfig/settings_reader.h"
#include "core/ecs/system.h"
#include "modules/authentication/user_cache.h"
#include "modules/network/protos/main.msg.h"
#include "modules/progression/skill_names.h"
#include "modules/skilltree/offer.h"
#include "modules/skilltree/systems/skill_tree.h"

namespace velmoran::modules::skilltree {
namespace {

using progression::Skill;
using progression::SkillKind;
using progression::SkillTreeComponent;
using Set = std::vector<Skill>;

bool in(const Set& set, Skill skill) { return std::find(set.begin(), set.end(), skill) != set.end(); }

struct TreeWorld {
  ecs::World world;
  SkillTreeSystem system;
  std::shared_ptr<authentication::RepositoryQueue> queue;
  ecs::EventReader<accounts::AnalyticsEvent> analytics;
  ecs::EventReader<progression::QuestEvent> quests;

  explicit TreeWorld(SkillTreeConfig config, std::size_t queue_capacity = 16)
      : system(std::move(config)), queue(std::make_shared<authentication::RepositoryQueue>(queue_capacity)) {
    ecs::ensure_access<SkillTreeSystem>(world);
    world.insert_resource(authentication::RepositoryChannel{authentication::RepositorySender(queue)});
    analytics.open(world);
    quests.open(world);
    tick();
  }

  // A connected player with a new tree and 50/100 health.
  ecs::Entity player() {
    const ecs::Entity e = world.create_entity();
    world.insert(e, SkillTreeComponent{});
    world.insert(e, network::NetworkComponent{});
    world.insert(e, health::HealthComponent{{50.0f, true, false}, {100.0f, true, false}});
    world.maintain();
    return e;
  }
  void sign_in(ecs::Entity e) {
    backend::UserData account;
    account.id = "u1";
    account.session_token = "token";
    authentication::auth_cache_insert(world.fetch_mut<authentication::AuthCache>(), account, e);
    world.insert(e, authentication::AuthenticationComponent{"u1"});
  }
  void gain(ecs::Entity e, std::int32_t amount) {
    world.fetch_mut<ecs::EventChannel<experience::ExperienceIncreasedEvent>>().write({e, amount});
  }
  void select(ecs::Entity e, std::int32_t index) {
    protos::InputSelectSkill message;
    message.skill_idx = index;
    world.get_mut<network::NetworkComponent>(e)->received.push_back(protos::make_message(std::move(message)));
  }
  // One tick; the player's inbox and outbox are emptied as the network steps
  // do, and replication clears the level's flag.
  void tick() {
    system.run(world);
    for (auto [e, tree] : ecs::join(world.entities(), world.write<SkillTreeComponent>())) tree.current_level.dirty = false;
    for (auto [e, network] : ecs::join(world.entities(), world.write<network::NetworkComponent>())) {
      last_sent[e.index] = std::move(network.outgoing);
      network.outgoing.clear();
      network.received.clear();
    }
  }
  const SkillTreeComponent& tree(ecs::Entity e) const { return *world.get<SkillTreeComponent>(e); }
  std::vector<std::string> analytics_names() {
    std::vector<std::string> names;
    for (const auto& event : analytics.read(world)) names.push_back(*event.name + ":" + event.properties.at("skill"));
    return names;
  }

  std::unordered_map<std::uint32_t, std::vector<network::AnyMessage>> last_sent;
};

SkillTreeConfig three_sets() {
  return SkillTreeConfig{.sets = {{SkillKind::speed5, SkillKind::speed10},
                                  {SkillKind::damage5, SkillKind::damage10},
                                  {SkillKind::lowheat, SkillKind::lowcold}},
                         .exp = {300, 600}};
}

TEST(SkillTree, ThreeSetsWithTargetsOf300And600ThenTheDefault) {
  const SkillTreeConfig config = three_sets();
  TreeWorld w(config);
  const ecs::Entity p = w.player();
  w.tick();
  const auto offered = [&](std::size_t set) {
    const auto& t = w.tree(p);
    return in(config.sets[set], t.left_skill) && in(config.sets[set], t.right_skill) && t.left_skill != t.right_skill;
  };
  EXPECT_EQ(w.tree(p).state, 2);
  EXPECT_EQ(w.tree(p).current_level.value, 0);
  EXPECT_EQ(w.tree(p).target_exp.value, 300);
  EXPECT_TRUE(offered(0));

  w.gain(p, 299);
  w.tick();
  EXPECT_EQ(w.tree(p).state, 2);
  w.gain(p, 1);
  w.tick();
  EXPECT_EQ(w.tree(p).state, 1);
  w.gain(p, 50);  // collected while choosing: not counted
  w.tick();
  EXPECT_EQ(w.tree(p).current_exp.value, 300);

  const Skill left = w.tree(p).left_skill;
  const Skill right = w.tree(p).right_skill;
  w.select(p, 0);
  w.tick();
  EXPECT_EQ(w.tree(p).selected_skills, Set{left});
  EXPECT_EQ(w.tree(p).current_level.value, 1);
  EXPECT_EQ(w.tree(p).state, 2);
  EXPECT_EQ(w.tree(p).current_exp.value, 0);
  EXPECT_EQ(w.tree(p).target_exp.value, 600);
  EXPECT_TRUE(offered(1));
  const std::string l(progression::skill_name(left)), r(progression::skill_name(right));
  EXPECT_EQ(w.analytics_names(),
            (std::vector<std::string>{"offer_skill:" + l, "offer_skill:" + r, "select_skill:" + l}));

  w.gain(p, 700);  // beyond the target: the rest is lost
  w.tick();
  EXPECT_EQ(w.tree(p).current_exp.value, 600);
  EXPECT_EQ(w.tree(p).state, 1);
  w.select(p, 1);
  w.tick();
  EXPECT_EQ(w.tree(p).target_exp.value, 1000);
  EXPECT_TRUE(offered(2));
  EXPECT_TRUE(w.quests.read(w.world).empty());

  w.gain(p, 1000);
  w.tick();
  w.select(p, 0);
  w.tick();
  EXPECT_EQ(w.tree(p).state, 3);
  EXPECT_EQ(w.tree(p).current_level.value, 3);
  EXPECT_EQ(w.tree(p).selected_skills.size(), 3u);
  const auto quests = w.quests.read(w.world);
  ASSERT_EQ(quests.size(), 1u);
  EXPECT_EQ(quests[0].kind, progression::kQuestSkillTreeCompleted);
  EXPECT_EQ(quests[0].count, 1u);
  EXPECT_EQ(quests[0].entity, p);
  w.gain(p, 10);  // a completed tree collects nothing
  w.tick();
  EXPECT_EQ(w.tree(p).state, 3);
}

TEST(SkillTree, WithoutSetsTheFirstPickCompletesTheTree) {
  TreeWorld w(SkillTreeConfig{.sets = {}, .exp = {5}});
  const ecs::Entity p = w.player();
  w.tick();
  EXPECT_EQ(w.tree(p).left_skill, SkillKind::stamina);
  EXPECT_EQ(w.tree(p).right_skill, SkillKind::stamina);
  w.gain(p, 5);
  w.tick();
  w.select(p, 1);
  w.tick();
  EXPECT_EQ(w.tree(p).state, 3);
  EXPECT_EQ(w.tree(p).current_level.value, 1);
  EXPECT_EQ(w.quests.read(w.world).size(), 1u);
}

// A player whose offer is open, with the left skill `left` and the right one `right`.
ecs::Entity choosing(TreeWorld& w, Skill left, Skill right) {
  const ecs::Entity p = w.player();
  w.tick();
  auto* tree = w.world.get_mut<SkillTreeComponent>(p);
  tree->left_skill = left;
  tree->right_skill = right;
  tree->state = 1;
  return p;
}

TEST(SkillSelection, OnlyTheFirstSelectionOfATickCountsAndABadIndexIsUsedUp) {
  struct Case {
    std::vector<std::int32_t> messages;
    Set selected;
  };
  const Case cases[] = {
      {{2, 0}, {}},
      {{-1, 0}, {}},
      {{1, 0}, {SkillKind::speed10}},
      {{0, 1}, {SkillKind::speed5}},
  };
  for (const Case& c : cases) {
    TreeWorld w(three_sets());
    const ecs::Entity p = choosing(w, SkillKind::speed5, SkillKind::speed10);
    (void)w.analytics.read(w.world);
    for (std::int32_t index : c.messages) w.select(p, index);
    w.tick();
    SCOPED_TRACE(c.messages[0]);
    EXPECT_EQ(w.tree(p).selected_skills, c.selected);
    EXPECT_EQ(w.tree(p).state, c.selected.empty() ? 1 : 2);
    EXPECT_EQ(w.tree(p).current_level.value, c.selected.empty() ? 0 : 1);
    EXPECT_EQ(w.analytics_names().size(), c.selected.empty() ? 0u : 3u);
  }
}

TEST(SkillSelection, HealthSkillsRaiseTheMaximumAndKeepTheShare) {
  struct Case {
    Skill skill;
    float health, max_health, new_health, new_max;
  };
  const Case cases[] = {
      {SkillKind::health30, 50.0f, 100.0f, 65.0f, 130.0f},
      {SkillKind::health15, 50.0f, 100.0f, 57.5f, 115.0f},
      {SkillKind::health30, 0.0f, 0.0f, 0.0f, 30.0f},  // no share to keep: health stays
  };
  for (const Case& c : cases) {
    SkillTreeConfig config = three_sets();
    config.health15_increase = 15.0f;
    config.health30_increase = 30.0f;
    TreeWorld w(config);
    const ecs::Entity p = choosing(w, c.skill, SkillKind::speed5);
    w.world.insert(p, health::HealthComponent{{c.health, true, false}, {c.max_health, true, false}});
    w.select(p, 0);
    w.tick();
    const auto& health = *w.world.get<health::HealthComponent>(p);
    EXPECT_FLOAT_EQ(health.health.value, c.new_health) << c.max_health;
    EXPECT_FLOAT_EQ(health.max_health.value, c.new_max) << c.max_health;
    EXPECT_TRUE(health.max_health.dirty);
  }
}

TEST(SkillSelection, CoinSkillsAskTheRepositoryForTheSignedInAccountOnly) {
  struct Case {
    Skill skill;
    bool signed_in;
    std::int32_t amount;  // 0: no request
  };
  const Case cases[] = {{SkillKind::coins50, true, 50}, {SkillKind::coins100, true, 100}, {SkillKind::coins50, false, 0}};
  for (const Case& c : cases) {
    TreeWorld w(three_sets());
    const ecs::Entity p = choosing(w, c.skill, SkillKind::speed5);
    if (c.signed_in) w.sign_in(p);
    w.select(p, 0);
    w.tick();
    EXPECT_EQ(w.tree(p).selected_skills, Set{c.skill});
    if (c.amount == 0) {
      EXPECT_EQ(w.queue->size(), 0u);
      continue;
    }
    ASSERT_EQ(w.queue->size(), 1u);
    auto request = w.queue->pop();
    const auto* coins = std::get_if<authentication::request::ChangeCoins>(&*request);
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->uid, "u1");
    EXPECT_EQ(coins->session_token, "token");
    EXPECT_EQ(coins->entity, p);
    EXPECT_EQ(coins->amount, c.amount);
    EXPECT_FALSE(coins->set);
    EXPECT_NE(coins->operation_id, 0u);
  }
}

TEST(SkillSelection, ACoinRequestRefusedByAFullQueueGoesOutNextTick) {
  TreeWorld w(three_sets(), 1);
  ASSERT_EQ(w.queue->push(authentication::request::Ping{"busy"}), authentication::SendStatus::sent);
  const ecs::Entity p = choosing(w, SkillKind::coins50, SkillKind::speed5);
  w.sign_in(p);
  w.select(p, 0);
  w.tick();
  EXPECT_EQ(w.queue->size(), 1u);
  (void)w.queue->pop();  // the worker takes the ping
  w.tick();
  ASSERT_EQ(w.queue->size(), 1u);
  auto request = w.queue->pop();
  ASSERT_NE(std::get_if<authentication::request::ChangeCoins>(&*request), nullptr);
}

TEST(SkillOffer, TheSetsSkillsNotYetSelectedElseStamina) {
  struct Case {
    Set set, selected;
    Set possible;  // the skills each side may show
    bool distinct;
  };
  const Case cases[] = {
      {{SkillKind::speed5, SkillKind::speed10}, {SkillKind::speed5, SkillKind::speed10}, {SkillKind::stamina}, false},
      {{SkillKind::speed5, SkillKind::speed10}, {SkillKind::speed5}, {SkillKind::speed10, SkillKind::stamina}, true},
      {{SkillKind::score, SkillKind::score}, {}, {SkillKind::score}, false},  // listed twice, offered twice
      {{}, {}, {SkillKind::stamina}, false},
      {{SkillKind::coins50, SkillKind::coins100, SkillKind::health15}, {SkillKind::health15},
       {SkillKind::coins50, SkillKind::coins100}, true},
  };
  for (const Case& c : cases) {
    for (int draw = 0; draw < 20; ++draw) {
      const auto [left, right] = offer_skills(c.set, c.selected);
      EXPECT_TRUE(in(c.possible, left) && in(c.possible, right)) << int(left) << " " << int(right);
      if (c.distinct) { EXPECT_NE(left, right); }
    }
  }
}

TEST(SkillTreeMessages, ShortFormForExperienceFullFormWhenTheOfferOpens) {
  TreeWorld w(three_sets());
  const ecs::Entity p = w.player();
  w.tick();
  w.gain(p, 10);
  w.tick();
  const auto& sent = w.last_sent[p.index];
  ASSERT_EQ(sent.size(), 1u);
  const auto* brief = sent[0].as<protos::ReplicateLocalSkill>();
  ASSERT_NE(brief, nullptr);
  EXPECT_EQ(brief->current_exp, 10);
  EXPECT_EQ(brief->state, 0);
  EXPECT_EQ(brief->target_exp, 0);

  w.gain(p, 290);
  w.tick();
  const auto& opened = w.last_sent[p.index];
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].as<protos::ReplicateLocalSkill>()->state, 0);
  const auto* full = opened[1].as<protos::ReplicateLocalSkill>();
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->state, 1);
  EXPECT_EQ(full->current_exp, 300);
  EXPECT_EQ(full->target_exp, 300);
  EXPECT_NE(full->left_skill, 0);

  w.tick();
  EXPECT_TRUE(w.last_sent[p.index].empty());
}

TEST(SkillTreeSettings, SetsAreSkillNamesAndABadOneStopsStartUpNamingTheKey) {
  struct Case {
    const char* json;
    bool ok;
    std::vector<Set> sets;
    std::int32_t first_target;
  };
  const Case cases[] = {
      {R"({"skilltree": {"sets": [["Speed5", "coins50"], []], "exp": [300]}})", true,
       {{SkillKind::speed5, SkillKind::coins50}, {}}, 300},
      {R"({"skilltree": {"sets": [["stamina"]], "exp": "many"}})", true, {{SkillKind::stamina}}, 1000},
      {R"({"skilltree": {"sets": []}})", true, {}, 1000},
      {R"({"skilltree": {"sets": [["speed5", "flying"]]}})", false, {}, 0},
      {R"({"skilltree": {"sets": [["speed5", 3]]}})", false, {}, 0},
      {R"({"skilltree": {"sets": ["speed5"]}})", false, {}, 0},
      {R"({"skilltree": {"exp": [1]}})", false, {}, 0},
  };
  for (const Case& c : cases) {
    const Config config = Config::from_json_text(c.json).value();
    if (!c.ok) {
      try {
        (void)read_skill_tree_config(config);
        ADD_FAILURE() << c.json;
      } catch (const settings::SettingsError& error) {
        EXPECT_EQ(error.key(), "skilltree.sets") << c.json;
        EXPECT_NE(std::string(error.what()).find("skilltree.sets"), std::string::npos);
      }
      continue;
    }
    const SkillTreeConfig tree = read_skill_tree_config(config);
    EXPECT_EQ(tree.sets, c.sets) << c.json;
    EXPECT_EQ(tree.target_exp(0), c.first_target) << c.json;
  }
  const SkillTreeConfig health = read_skill_tree_config(
      Config::from_json_text(
          R"({"skilltree": {"sets": []}, "skills": {"health15": {"max_health_increase": 15}, "health30": {}}})")
          .value());
  EXPECT_FLOAT_EQ(health.health15_increase, 15.0f);
  EXPECT_FLOAT_EQ(health.health30_increase, 0.0f);
}

}  // namespace
}  // namespace velmoran::modules::skilltree
