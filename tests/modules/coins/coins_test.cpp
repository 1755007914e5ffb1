// The coins system: coin answers move the cached balance forward in age
// only, each applied answer is one analytics record, and every connection of
// the user receives the balance once per run after a login or a change.
#include "modules/coins/systems/coins.h"

#include <gtest/gtest.h>

#include "modules/authentication/progression_world.h"

namespace velmoran::modules::coins {
namespace {

using authentication::CoinsValue;
using authentication::Outcome;
using authentication::RepositoryResponse;
using authentication::response::CoinsChanged;
using authentication::testing::ProgressionWorld;

CoinsChanged changed(const std::string& uid, ecs::Entity entity, std::int32_t coins, std::int32_t age) {
  return CoinsChanged{uid, entity, Outcome<CoinsValue>::done({coins, age})};
}

struct CoinsWorld : ProgressionWorld {
  CoinsSystem system;
  ecs::Entity a, b;

  CoinsWorld() {
    system.setup(world);
    auto data = account("guest:c");
    data.coins = 10;
    data.coins_age = 3;
    a = sign_in(data);
    b = sign_in(data);
    tick();  // the logins' own notification
    outgoing_clear();
    (void)analytics();
  }
  void tick() { system.run(world); }
  void outgoing_clear() {
    net(a).outgoing.clear();
    net(b).outgoing.clear();
  }
  std::vector<std::int32_t> updates(ecs::Entity e) {
    std::vector<std::int32_t> out;
    for (const auto* m : outgoing<protos::CoinsUpdated>(e)) out.push_back(m->coins);
    return out;
  }
};

TEST(CoinsSystem, AnswersApplyInAgeOrderOnly) {
  struct Case {
    const char* what;
    std::vector<CoinsChanged> answers;
    std::int32_t coins, age;
    std::size_t analytics;
  };
  const std::string u = "guest:c";
  const ecs::Entity e{0, 0};  // replaced by the fixture's first entity
  const std::vector<Case> cases = {
      {"ages 5 then 4: the older is stale", {changed(u, e, 50, 5), changed(u, e, 40, 4)}, 50, 5, 1},
      {"ages 4 then 5: both apply", {changed(u, e, 40, 4), changed(u, e, 50, 5)}, 50, 5, 2},
      {"the same age with another balance applies", {changed(u, e, 11, 3)}, 11, 3, 1},
      {"the same balance at a newer age changes nothing", {changed(u, e, 10, 9)}, 10, 3, 0},
      {"an age before the cached one", {changed(u, e, 99, 2)}, 10, 3, 0},
      {"a failed answer", {CoinsChanged{u, e, Outcome<CoinsValue>::failed()}}, 10, 3, 0},
      {"a user not cached", {changed("guest:other", e, 70, 8)}, 10, 3, 0},
  };
  for (const auto& c : cases) {
    CoinsWorld w;
    std::vector<RepositoryResponse> answers;
    for (auto answer : c.answers) {
      answer.entity = w.a;
      answers.push_back(answer);
    }
    w.answer(answers);
    w.tick();
    const auto& data = w.user(u).data;
    EXPECT_EQ(data.coins, c.coins) << c.what;
    EXPECT_EQ(data.coins_age, c.age) << c.what;
    const auto analytics = w.analytics();
    ASSERT_EQ(analytics.size(), c.analytics) << c.what;
    for (const auto& record : analytics) {
      EXPECT_FALSE(record.name.has_value()) << c.what;
      EXPECT_EQ(record.entity, w.a) << c.what;
    }
    // Each connection hears of a change once, with the final balance.
    const auto expected = c.analytics == 0 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{c.coins};
    EXPECT_EQ(w.updates(w.a), expected) << c.what;
    EXPECT_EQ(w.updates(w.b), expected) << c.what;
  }
}

TEST(CoinsSystem, ALoginIsToldItsBalanceOnce) {
  ProgressionWorld w;
  CoinsSystem system;
  system.setup(w.world);
  auto data = ProgressionWorld::account("guest:d");
  data.coins = 25;
  const ecs::Entity first = w.sign_in(data, entities::EntityType::Player, true);
  system.run(w.world);
  ASSERT_EQ(w.outgoing<protos::CoinsUpdated>(first).size(), 1u);
  EXPECT_EQ(w.outgoing<protos::CoinsUpdated>(first)[0]->coins, 25);
  system.run(w.world);
  EXPECT_EQ(w.outgoing<protos::CoinsUpdated>(first).size(), 1u) << "nothing new, nothing sent";

  // A second login of the same user refreshes the record: both connections
  // hear the balance once, the new one too though it is in the login list.
  const ecs::Entity second = w.sign_in(data, entities::EntityType::Player, true);
  system.run(w.world);
  EXPECT_EQ(w.outgoing<protos::CoinsUpdated>(first).size(), 2u);
  EXPECT_EQ(w.outgoing<protos::CoinsUpdated>(second).size(), 1u);
}

TEST(CoinsSystem, ADeadEntityInTheListIsSkipped) {
  CoinsWorld w;
  w.world.delete_entity(w.b);
  w.world.maintain();
  w.answer({changed("guest:c", w.a, 30, 4)});
  w.tick();
  EXPECT_EQ(w.updates(w.a), (std::vector<std::int32_t>{30}));
}

}  // namespace
}  // namespace velmoran::modules::coins
