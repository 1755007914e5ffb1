// The trap actions: their argument records, whom they trap and the traps
// they lay.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <tuple>

#include "core/argconfig/config_loader.h"
#include "entities/components.h"
#include "entities/traps.h"
#include "modules/actions/action_world.h"
#include "modules/actions/trap_actions.h"
#include "modules/inventory/items_database.h"
#include "modules/buff/components.h"
#include "modules/id/components.h"
#include "modules/resurrection/components.h"
#include "modules/traps/components.h"

namespace velmoran::modules::actions {
namespace trap_actions_test_cases {

using testing::ActionWorld;
using testing::args;

// A world whose entities stand on the spatial grid with ids, tags and a
// trap-laying item in hand.
struct TrapWorldFixture {
  ActionWorld w;
  std::uint64_t next_id = 100;

  TrapWorldFixture() {
    w.world.insert_resource(spatial::make_game_spatial_hash());
    // The storages a laid trap's components are inserted into at maintenance.
    [this]<class... Cs>(std::tuple<Cs...>*) { (w.world.register_component<Cs>(), ...); }(
        static_cast<entities::TrapBundle*>(nullptr));
  }

  ecs::Entity placed(Vec2 at, std::initializer_list<tags::Tag> tags = {}) {
    const ecs::Entity e = w.world.create_entity();
    w.world.insert(e, TransformComponent(at, 0.0f));
    const std::uint64_t id = next_id++;
    w.world.insert(e, id::IdComponent{id});
    id::register_in_entity_table(w.world.fetch_mut<id::EntityTable>(), id, e);
    w.world.fetch_mut<tags::Tags>().set_entity_tags(e.index, std::span(tags.begin(), tags.size()));
    w.world.fetch_mut<spatial::SpatialHash>().insert(e, at);
    return e;
  }
  ecs::Entity invoker(Vec2 at = {}) {
    const ecs::Entity e = placed(at);
    w.hold(e, 7, 2);
    return e;
  }
  ActionInvocation& queue(ecs::Entity e, std::string_view action, std::string_view json, ActionTarget target) {
    ActionInvocation& call = w.queue(e, action, args(json), std::move(target));
    call.active_item = 7;
    return call;
  }
  // The trap recorded for `victim`, if any.
  std::optional<ecs::Entity> trap_of(ecs::Entity victim) {
    const auto& table = w.world.fetch<traps::TrappedEntities>().trap_of;
    const auto found = table.find(victim);
    return found == table.end() ? std::nullopt : std::optional(found->second);
  }
  std::size_t traps_laid() { return w.world.fetch<traps::TrappedEntities>().trap_of.size(); }
};

TEST(TrapArgs, ReadTheTrapKindInAnyCaseAndTheRadius) {
  struct Case {
    const char* json;
    const char* error;  // "" when it reads
    TrapKind trap = TrapKind::Trap;
  };
  const Case trap_cases[] = {
      {R"({"trap": "SlimeTrap"})", "", TrapKind::SlimeTrap},
      {R"(["webtrap", "ignored"])", "", TrapKind::WebTrap},
      {R"({"trap": "ICETRAP", "radius": 3})", "", TrapKind::IceTrap},
      {R"({"trap": "spike"})", "unknown variant `spike`, there are no variants"},
      {R"({"trap": "Spike"})", "unknown variant `Spike`, there are no variants"},
      {R"({})", "missing field `trap` of struct ActionTrapArgs"},
      {R"([])", "invalid length 0, expected struct ActionTrapArgs with 1 element"},
      {"5", "invalid type: integer `5`, expected struct ActionTrapArgs"},
  };
  for (const Case& c : trap_cases) {
    const auto read = read_action_trap_args(nlohmann::json::parse(c.json));
    ASSERT_EQ(read.has_value(), *c.error == '\0') << c.json;
    if (read) {
      EXPECT_EQ(read->trap, c.trap) << c.json;
    } else {
      EXPECT_EQ(read.error(), c.error) << c.json;
    }
  }
  const auto both = read_action_aoe_trap_args(nlohmann::json::parse(R"(["trap", 4.5])"));
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ(both->trap, TrapKind::Trap);
  EXPECT_EQ(both->radius, 4.5f);
  const std::pair<const char*, const char*> aoe_errors[] = {
      {R"(["trap"])", "invalid length 1, expected struct ActionAOETrapArgs with 2 elements"},
      {R"({"trap": "trap"})", "missing field `radius` of struct ActionAOETrapArgs"},
      {R"("trap")", "invalid type: string \"trap\", expected struct ActionAOETrapArgs"},
  };
  for (const auto& [json, error] : aoe_errors) {
    const auto read = read_action_aoe_trap_args(nlohmann::json::parse(json));
    ASSERT_FALSE(read.has_value()) << json;
    EXPECT_EQ(read.error(), error) << json;
  }
}

// This and Position both trap the invoker itself, tags and buffs unasked;
// the trap stands where it stands, holds it and arrives at maintenance.
TEST(TrapAction, TrapsTheInvokerItselfForThisAndPosition) {
  for (const ActionTarget& target : {ActionTarget{ActionTargetThis{}}, ActionTarget{ActionTargetPosition{{90, 90}}}}) {
    TrapWorldFixture f;
    const ecs::Entity invoker = f.invoker({12.0f, 34.0f});
    f.queue(invoker, "trap", R"({"trap": "SlimeTrap"})", target);
    f.w.tick();
    EXPECT_EQ(f.w.held(invoker), 1u);
    const auto trap = f.trap_of(invoker);
    ASSERT_TRUE(trap.has_value());
    EXPECT_TRUE(f.w.world.is_alive(*trap));
    f.w.world.maintain();
    EXPECT_EQ(f.w.world.get<entities::EntityTypeComponent>(*trap)->kind, entities::EntityType::SlimeTrap);
    EXPECT_EQ(f.w.world.get<TransformComponent>(*trap)->position.value, (Vec2{12.0f, 34.0f}));
    const auto* held = f.w.world.get<traps::TrapComponent>(*trap);
    ASSERT_TRUE(held->held.has_value());
    EXPECT_EQ(held->held->entity, invoker);
    EXPECT_EQ(held->trapped_id.value, f.w.world.get<id::IdComponent>(invoker)->id);
  }
}

// Only listed entities that carry a trappable tag, are free and have no
// "notraps" buff get a trap; the others are left alone.
TEST(TrapAction, TrapsOnlySuitableListedEntities) {
  TrapWorldFixture f;
  const ecs::Entity invoker = f.invoker();
  const ecs::Entity trappable = f.placed({1, 1}, {tags::Tag::Trappable});
  const ecs::Entity webbed = f.placed({2, 2}, {tags::Tag::WebTrappable});
  const ecs::Entity untagged = f.placed({3, 3});
  const ecs::Entity immune = f.placed({4, 4}, {tags::Tag::Trappable});
  buff::BuffComponent buffs;
  buff::add_buff(buffs, buff::BuffKind::NoTraps, 10.0);
  f.w.world.insert(immune, buffs);
  const ecs::Entity held = f.placed({5, 5}, {tags::Tag::Trappable});
  const ecs::Entity old_trap = f.w.world.create_entity();
  f.w.world.fetch_mut<traps::TrappedEntities>().trap_of[held] = old_trap;  // laid, components pending

  f.queue(invoker, "trap", R"(["icetrap"])",
          ActionTargetEntities{{trappable, webbed, untagged, immune, held}});
  f.w.tick();
  EXPECT_EQ(f.w.held(invoker), 1u);
  EXPECT_TRUE(f.trap_of(trappable).has_value());
  EXPECT_TRUE(f.trap_of(webbed).has_value());
  EXPECT_FALSE(f.trap_of(untagged).has_value());
  EXPECT_FALSE(f.trap_of(immune).has_value());
  EXPECT_EQ(f.trap_of(held), old_trap);
  EXPECT_FALSE(f.trap_of(invoker).has_value());
}

// The hold records the victim's resurrection count when it has one; a second
// invocation in the same tick finds the victim held by the first one's trap,
// though that trap has no components yet.
TEST(TrapAction, HoldsWithTheResurrectionCountAndTrapsOncePerTick) {
  TrapWorldFixture f;
  const ecs::Entity first = f.invoker();
  const ecs::Entity second = f.invoker();
  const ecs::Entity reviving = f.placed({1, 1}, {tags::Tag::Trappable});
  f.w.world.insert(reviving, resurrection::ResurrectionComponent{3});
  const ecs::Entity mortal = f.placed({2, 2}, {tags::Tag::Trappable});
  f.queue(first, "trap", R"(["trap"])", ActionTargetEntities{{reviving, mortal}});
  f.queue(second, "trap", R"(["webtrap"])", ActionTargetEntities{{reviving, mortal}});
  f.w.tick();
  EXPECT_EQ(f.traps_laid(), 2u);
  // Whichever ran second found nobody left to trap and used nothing.
  EXPECT_EQ(f.w.held(first) + f.w.held(second), 3u);
  EXPECT_EQ(f.w.pending(first, "trap"), nullptr);
  EXPECT_EQ(f.w.pending(second, "trap"), nullptr);
  f.w.world.maintain();
  const auto* with_count = f.w.world.get<traps::TrapComponent>(*f.trap_of(reviving));
  EXPECT_EQ(with_count->held->resurrection, std::optional<std::uint32_t>(3));
  const auto* without = f.w.world.get<traps::TrapComponent>(*f.trap_of(mortal));
  EXPECT_EQ(without->held->resurrection, std::nullopt);
  const auto kind = f.w.world.get<entities::EntityTypeComponent>(*f.trap_of(mortal))->kind;
  EXPECT_TRUE(kind == entities::EntityType::Trap || kind == entities::EntityType::WebTrap);
}

// Strictly inside the radius; never the invoker at a point; a list is taken
// at any distance, still without the invoker.
TEST(AOETrapAction, TrapsWithinTheRadiusButNeverTheInvoker) {
  TrapWorldFixture f;
  const ecs::Entity invoker = f.placed({50, 50}, {tags::Tag::Trappable});
  f.w.hold(invoker, 7, 3);
  const ecs::Entity on_rim = f.placed({55, 50}, {tags::Tag::Trappable});
  const ecs::Entity inside = f.placed({50, 54.9f}, {tags::Tag::Trappable});
  const ecs::Entity far = f.placed({300, 300}, {tags::Tag::Trappable});
  f.queue(invoker, "aoetrap", R"({"trap": "trap", "radius": 5})", ActionTargetPosition{{50, 50}});
  f.w.tick();
  EXPECT_TRUE(f.trap_of(inside).has_value());
  EXPECT_FALSE(f.trap_of(on_rim).has_value());
  EXPECT_FALSE(f.trap_of(invoker).has_value());
  EXPECT_FALSE(f.trap_of(far).has_value());
  EXPECT_EQ(f.w.held(invoker), 2u);

  f.queue(invoker, "aoetrap", R"({"trap": "trap", "radius": 1})", ActionTargetEntities{{invoker, far}});
  f.w.tick();
  EXPECT_TRUE(f.trap_of(far).has_value());
  EXPECT_FALSE(f.trap_of(invoker).has_value());
  EXPECT_EQ(f.w.held(invoker), 1u);
}

TEST(AOETrapAction, ARadiusOfZeroOrLessFindsNobodyAndUsesNothing) {
  for (const char* radius : {"0", "-3"}) {
    TrapWorldFixture f;
    const ecs::Entity invoker = f.invoker({50, 50});
    const ecs::Entity near = f.placed({50, 50}, {tags::Tag::Trappable});
    f.queue(invoker, "aoetrap", std::string(R"({"trap": "trap", "radius": )") + radius + "}",
            ActionTargetPosition{{50, 50}});
    f.w.tick();
    EXPECT_FALSE(f.trap_of(near).has_value()) << radius;
    EXPECT_EQ(f.w.held(invoker), 2u) << radius;
    EXPECT_EQ(f.w.pending(invoker, "aoetrap"), nullptr) << radius;
  }
}

// A dry run answers yes while someone could be trapped and lays nothing;
// once nobody qualifies, the invocation ends.
TEST(TrapAction, ADryRunLaysNothingAndEndsWhenNobodyQualifies) {
  TrapWorldFixture f;
  const ecs::Entity invoker = f.invoker();
  const ecs::Entity victim = f.placed({1, 1}, {tags::Tag::Trappable});
  ActionInvocation& call = f.queue(invoker, "trap", R"(["trap"])", ActionTargetEntities{{victim}});
  call.dry_run = true;
  call.energy = 10;
  for (int i = 0; i < 3; ++i) {
    f.w.tick();
    ASSERT_NE(f.w.pending(invoker, "trap"), nullptr);
  }
  EXPECT_EQ(f.traps_laid(), 0u);
  EXPECT_EQ(f.w.held(invoker), 2u);
  f.w.world.fetch_mut<tags::Tags>().remove_entity(victim.index);
  f.w.tick();
  EXPECT_EQ(f.w.pending(invoker, "trap"), nullptr);
  EXPECT_EQ(f.traps_laid(), 0u);
}

// The bundled spider mother's bite webs every suitable entity it hits.
TEST(TrapAction, TheBundledSpiderMotherWeaponTrapsOnEveryHit) {
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  auto database = inventory::load_items_database(*bundled);
  ASSERT_TRUE(database) << database.error();
  const inventory::ItemInfo* info = inventory::find_item_info(*database, inventory::item::SpiderMotherWeapon);
  ASSERT_NE(info, nullptr);
  const auto* melee = std::get_if<inventory::MeleeWeaponAction>(&info->item_action.settings);
  ASSERT_NE(melee, nullptr);
  ASSERT_TRUE(melee->action.has_value());
  EXPECT_EQ(melee->action->action, "trap");
  EXPECT_EQ(melee->action->chance, 1.0f);
  ASSERT_NE(melee->action->args, nullptr);
  const auto read = read_action_trap_args(melee->action->args->value);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->trap, TrapKind::WebTrap);
}

}  // namespace trap_actions_test_cases
}  // namespace velmoran::modules::actions
