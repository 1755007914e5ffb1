#include "modules/character/deferred_throws.h"

#include <array>
#include <optional>
#include <utility>

#include "modules/character/components.h"
#include "modules/id/components.h"

namespace velmoran::modules::character {
namespace {

constexpr std::array<LaunchFields, 4> kThrowFields = [] {
  using enum FieldSource;
  std::array<LaunchFields, 4> rows{};
  rows[static_cast<std::size_t>(ThrowForm::throw_on_foot)] = {
      .ignore_tags = launch, .passthrough_tags = launch, .uuid = launch, .source = launch, .slot = launch,
      .push = launch, .damage = launch, .distance = launch, .critical_chance = launch,
      .ignore_shield_chance = launch, .durability = launch, .item = launch, .second_item = launch,
      .make_fire = launch, .allow_redirect = launch, .wanted_velocity = true};
  rows[static_cast<std::size_t>(ThrowForm::throw_from_seat)] = {
      .ignore_tags = cleared, .hit_list = launch, .passthrough_tags = launch, .uuid = launch, .source = launch,
      .push = launch, .damage = launch, .distance = launch, .critical_chance = launch,
      .ignore_shield_chance = launch, .durability = launch, .item = launch, .second_item = launch,
      .make_fire = launch, .allow_redirect = launch, .wanted_velocity = true};
  rows[static_cast<std::size_t>(ThrowForm::hook_on_foot)] = {
      .ignore_tags = launch, .slot = launch, .damage = launch, .distance = launch, .durability = launch,
      .item = launch, .second_item = launch, .allow_redirect = launch, .wanted_velocity = true};
  rows[static_cast<std::size_t>(ThrowForm::hook_from_seat)] = {
      .ignore_tags = launch, .hit_list = launch, .slot = launch, .damage = launch, .distance = launch,
      .durability = launch, .item = launch, .second_item = launch, .allow_redirect = launch,
      .wanted_velocity = true};
  return rows;
}();

constexpr bool is_hook(ThrowForm form) { return form == ThrowForm::hook_on_foot || form == ThrowForm::hook_from_seat; }

// Ties the grappler's rope to the flying hook. The rope point of an earlier
// grapple is dropped in both forms: left in place from a seat, the joint
// upkeep would pull towards a point on the wrong entity once the hook hits.
void tie_rope_to_hook(ecs::World& world, ecs::Entity grappler, ecs::Entity hook) {
  if (!world.is_alive(grappler)) return;
  const auto* hook_id = world.register_component<id::IdComponent>().get(hook);
  if (hook_id == nullptr) return;
  auto* rope = world.register_component<GrapplingComponent>().get_mut(grappler);
  if (rope == nullptr) return;
  rope->target.set(hook_id->id);
  rope->local_position.set(std::nullopt);
}

}  // namespace

const LaunchFields& throw_fields(ThrowForm form) { return kThrowFields[static_cast<std::size_t>(form)]; }

void spawn_throw(ecs::World& world, ThrowForm form, ProjectileLaunch launch, ProjectileMaker make) {
  const ecs::Entity grappler = launch.launcher;
  const std::optional<ecs::Entity> projectile = launch_projectile(world, throw_fields(form), std::move(launch), make);
  if (projectile && is_hook(form)) tie_rope_to_hook(world, grappler, *projectile);
}

void queue_throw(const ecs::World& world, ThrowForm form, ProjectileLaunch launch, ProjectileMaker make) {
  world.lazy().exec([form, make, launch = std::move(launch)](ecs::World& w) mutable {
    spawn_throw(w, form, std::move(launch), make);
  });
}

}  // namespace velmoran::modules::character
