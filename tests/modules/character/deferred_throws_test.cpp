// The throw and hook forms of the deferred projectile launch: the fields
// each form writes, the wanted velocity, and the grappler's rope tied to a
// new hook.
#include "modules/character/deferred_throws.h"

#include <gtest/gtest.h>

#include "modules/character/launch_fixtures.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::character {
namespace deferred_throws_cases {

using entities::EntityType;
using testing::expect_bullet_fields;
using testing::expect_placed;
using testing::FixtureKind;
using testing::full_launch;
using testing::LaunchWorld;
using testing::make_fixture_projectile;

struct ThrowCase {
  ThrowForm form;
  const char* name;
  // Letters as in expect_bullet_fields.
  std::string_view fields;
};

// A throw from a seat drops the launch's and the kind's ignore tags and keeps
// the kind's slot; a hook from a seat keeps the launch's tags. Hooks keep the
// kind's push, chances, fire, pass-through tags and stack texts.
constexpr ThrowCase kThrowCases[] = {
    //                                         tags hit pass uuid src slot push dmg dist crit shld dur item item2 fire redir
    {ThrowForm::throw_on_foot, "throw on foot", "LKLLLLLLLLLLLLLL"},
    {ThrowForm::throw_from_seat, "throw from a seat", "ELLLLKLLLLLLLLLL"},
    {ThrowForm::hook_on_foot, "hook on foot", "LKKKKLKLLKKLLLKL"},
    {ThrowForm::hook_from_seat, "hook from a seat", "LLKKKLKLLKKLLLKL"},
};

bool is_hook(ThrowForm form) { return form == ThrowForm::hook_on_foot || form == ThrowForm::hook_from_seat; }

// Every form, with a thrower that grappled before (its rope still names an
// old target and point): the projectile's fields, its wanted velocity, and
// for a hook the rope tied to the new hook with the old point dropped, from
// a seat as on foot.
TEST(DeferredThrow, EachFormWritesItsFields) {
  for (const ThrowCase& c : kThrowCases) {
    SCOPED_TRACE(c.name);
    LaunchWorld w;
    w.add_kind(EntityType::Hook);
    const ecs::Entity thrower = w.character(7);
    GrapplingComponent& rope = *w.world.get_mut<GrapplingComponent>(thrower);
    rope.target = {std::uint64_t{55}, true, false};
    rope.local_position = {Vec2{0.5f, -0.5f}, true, false};
    const ecs::Entity vehicle = w.world.create_entity();
    const ProjectileLaunch launch = full_launch(thrower, 7, vehicle, EntityType::Hook);

    spawn_throw(w.world, c.form, launch, &make_fixture_projectile);

    const auto made = w.projectiles();
    ASSERT_EQ(made.size(), 1u);
    expect_bullet_fields(*w.world.get<bullet::BulletComponent>(made[0]), c.fields, launch);
    expect_placed(w.world, made[0], launch);
    EXPECT_EQ(w.world.get<physics::VelocityComponent>(made[0])->linear, (Vec2{0.0f, 8.0f}));

    const GrapplingComponent& after = *w.world.get<GrapplingComponent>(thrower);
    if (is_hook(c.form)) {
      EXPECT_EQ(after.target.value, w.world.get<id::IdComponent>(made[0])->id);
      EXPECT_TRUE(after.target.is_setted && after.target.dirty);
      EXPECT_EQ(after.local_position.value, std::nullopt);
      EXPECT_TRUE(after.local_position.is_setted && after.local_position.dirty);
    } else {
      EXPECT_EQ(after.target.value, std::optional<std::uint64_t>{55});
      EXPECT_FALSE(after.target.dirty);
      EXPECT_EQ(after.local_position.value, (std::optional<Vec2>{Vec2{0.5f, -0.5f}}));
    }
  }
}

// The hook is made in every case; the rope changes only for a grappler that
// is alive, has a rope record, and a hook with an id.
TEST(DeferredThrow, HookLeavesTheRopeAloneWhenItCannotBeTied) {
  struct Case {
    const char* name;
    bool hook_has_id;
    bool grappler_alive;
    bool grappler_has_rope;
  };
  const Case cases[] = {
      {"hook without an id", false, true, true},
      {"grappler left the world", true, false, true},
      {"grappler without a rope record", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchWorld w;
    w.add_kind(EntityType::CactusHook, FixtureKind{.id = c.hook_has_id});
    const ecs::Entity grappler = w.character(7);
    if (!c.grappler_has_rope) (void)w.world.remove<GrapplingComponent>(grappler);
    if (auto* rope = w.world.get_mut<GrapplingComponent>(grappler)) rope->target = {std::uint64_t{55}, true, false};
    if (!c.grappler_alive) {
      w.world.delete_entity(grappler);
      w.world.maintain();
    }

    queue_throw(w.world, ThrowForm::hook_on_foot, full_launch(grappler, 7, {}, EntityType::CactusHook),
                &make_fixture_projectile);
    w.world.maintain();

    const auto made = w.projectiles();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(made[0])->parent, grappler);
    // No rope anywhere names the hook, and a live grappler's rope is as it was.
    w.world.read<GrapplingComponent>().mask().for_each([&](std::uint32_t index) {
      const GrapplingComponent& rope = w.world.read<GrapplingComponent>().ref(index);
      EXPECT_EQ(rope.target.value, std::optional<std::uint64_t>{55});
      EXPECT_FALSE(rope.target.dirty);
      EXPECT_FALSE(rope.local_position.dirty);
    });
  }
}

// A grappling item naming a kind that is no projectile: nothing stays in the
// world, the rope is not tied to the deleted entity, the kind is logged once.
TEST(DeferredThrow, HookKindThatIsNoProjectile) {
  velmoran::testing::MemoryLogCapture log;
  LaunchWorld w;
  w.add_kind(EntityType::Harpoon, FixtureKind{.physics = false});
  const ecs::Entity grappler = w.character(7);
  w.world.maintain();
  const std::size_t before = w.alive_count();

  for (int hook = 0; hook < 2; ++hook) {
    queue_throw(w.world, ThrowForm::hook_from_seat, full_launch(grappler, 7, {}, EntityType::Harpoon),
                &make_fixture_projectile);
  }
  w.world.maintain();

  EXPECT_EQ(w.alive_count(), before);
  const GrapplingComponent& rope = *w.world.get<GrapplingComponent>(grappler);
  EXPECT_EQ(rope.target.value, std::nullopt);
  EXPECT_FALSE(rope.target.dirty);
  EXPECT_EQ(testing::count_lines(log.text(), "Harpoon"), 1) << log.text();
}

}  // namespace deferred_throws_cases
}  // namespace velmoran::modules::character
