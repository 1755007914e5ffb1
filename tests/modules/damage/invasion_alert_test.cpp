// Invasion alerts: what a warden's report tells its owner, and who that is.
#include "modules/damage/systems/invasion_alert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmoran::modules::damage {
namespace invasion_alert_cases {

// One watched entity per (lost, health after, maximum).
struct Hit {
  float lost;
  float after;
  float max;
};

// Builds a report without a world: the entities are bare handles with indices from 100 up and
// generation 1, so each hit gets its own key in entries. The warden field is left at its default,
// and a caller that runs the system has to set it.
WardenReport report_of(std::initializer_list<Hit> hits) {
  WardenReport report;
  std::uint32_t index = 100;
  for (const Hit& hit : hits) {
    const ecs::Entity e{index++, 1};
    report.entries[e] = HealthWardenEntry{.entity = e, .health_lost = hit.lost, .health_after = hit.after,
                                          .max_health = hit.max};
  }
  return report;
}

TEST(InvasionNotice, LinesAndColourBySeverity) {
  struct Case {
    const char* name;
    WardenReport report;
    std::uint32_t color;
    std::vector<std::string> keys;
    std::vector<std::string> values;
  };
  const std::string destroyed = "notify.invasion_alert.destroyed";
  const std::string attacked = "notify.invasion_alert.attacked";
  const std::string also = "notify.invasion_alert.also_attacked";
  const std::string total = "notify.invasion_alert.total_damage";
  // Red needs one entity with health_after at or below 0, yellow one left under half of its
  // maximum, as 40 of 100. 50 of 100 is not under half and stays green, and so does a maximum of
  // 0. The total is summed first and then cut, not rounded: 100 + 70.5 + 20.25 = 190.75 gives
  // "190", and 30 + 10.9 = 40.9 gives "40".
  const Case cases[] = {
      {"1 destroyed + 2 hit", report_of({{100.0f, 0.0f, 100.0f}, {70.5f, 29.5f, 100.0f}, {20.25f, 79.75f, 100.0f}}),
       kAlertRed, {destroyed, also, total}, {"1", "2", "190"}},
      {"2 hit, one under half", report_of({{60.0f, 40.0f, 100.0f}, {5.0f, 95.0f, 100.0f}}), kAlertYellow,
       {attacked, total}, {"2", "65"}},
      {"1 hit, at half exactly", report_of({{50.0f, 50.0f, 100.0f}}), kAlertGreen, {attacked, total}, {"1", "50"}},
      {"destroyed below 0, none else", report_of({{30.0f, -5.0f, 30.0f}, {10.9f, 0.0f, 10.0f}}), kAlertRed,
       {destroyed, also, total}, {"2", "0", "40"}},
      {"1 destroyed alone", report_of({{30.0f, 0.0f, 30.0f}}), kAlertRed, {destroyed, also, total}, {"1", "0", "30"}},
      {"no maximum", report_of({{3.0f, 1.0f, 0.0f}}), kAlertGreen, {attacked, total}, {"1", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const protos::NotifyGeneric notice = invasion_notice(c.report);
    EXPECT_EQ(notice.header, "notify.invasion_alert.header");
    EXPECT_EQ(notice.color, c.color);
    // Keys and values run in parallel, so both are compared in order: values[i] fills the line
    // named by keys[i].
    EXPECT_EQ(notice.keys, c.keys);
    EXPECT_EQ(notice.values, c.values);
  }
}

TEST(InvasionAlertSystem, TheWardensOwnerIsTold) {
  ecs::World world;
  // Has to come first: the test registers no storage itself, yet it inserts components and fetches
  // HealthWardenReport below.
  ecs::ensure_access<InvasionAlertSystem>(world);
  const auto player = [&] {
    const ecs::Entity e = world.create_entity();
    world.insert(e, network::new_network_component());
    return e;
  };
  const auto child_of = [&](ecs::Entity parent) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, hierarchy::ChildComponent{.parent = parent});
    return e;
  };
  const ecs::Entity owner = player();
  const ecs::Entity watching_player = player();  // a player that is its own warden
  const ecs::Entity totem = child_of(owner);
  const ecs::Entity orphan = child_of(world.create_entity());  // a parent without a client
  const ecs::Entity quiet = player();
  const ecs::Entity quiet_totem = child_of(quiet);
  world.maintain();

  auto& reports = world.fetch_mut<HealthWardenReport>().reports;
  for (const ecs::Entity warden : {totem, watching_player, orphan}) {
    // Each warden gets a fresh report because the push moves it away. The orphan's report goes
    // through the same run, which must cope with a parent that has no NetworkComponent.
    WardenReport report = report_of({{100.0f, 0.0f, 100.0f}, {10.0f, 90.0f, 100.0f}});
    report.warden = warden;
    reports.push_back(std::move(report));
  }
  reports.push_back(WardenReport{.warden = quiet_totem});  // nothing hurt
  InvasionAlertSystem().run(world);

  // Picks the NotifyGeneric messages out of an entity's outgoing queue and skips other types. The
  // pointers lead into that queue, so use them before it changes. The entity must have a
  // NetworkComponent, since the result of get is dereferenced unchecked.
  const auto notices = [&](ecs::Entity e) {
    std::vector<const protos::NotifyGeneric*> out;
    for (const auto& m : world.get<network::NetworkComponent>(e)->outgoing) {
      if (const auto* typed = m.as<protos::NotifyGeneric>()) out.push_back(typed);
    }
    return out;
  };
  for (const ecs::Entity told : {owner, watching_player}) {
    const auto got = notices(told);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->color, kAlertRed);
    // One destroyed, one also attacked, and 100 + 10 = 110 damage in total.
    EXPECT_EQ(got[0]->values, (std::vector<std::string>{"1", "1", "110"}));
  }
  EXPECT_TRUE(notices(quiet).empty());
}

}  // namespace invasion_alert_cases
}  // namespace velmoran::modules::damage
