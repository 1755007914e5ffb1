#include "modules/character/systems/grappling_system.h"

#include <algorithm>
#include <optional>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::character {
namespace {

// Vectors shorter than this are taken as they are rather than scaled.
constexpr float kShortVector = 0.01f;

// The grappling phase of a character's state; none when it is not grappling.
std::optional<std::uint8_t> grappling_phase(const CharacterState& state) {
  if (const auto* on_foot = std::get_if<NormalState>(&state)) {
    if (on_foot->action == NormalAction::Grappling) return on_foot->phase;
    return std::nullopt;
  }
  const auto& seated = std::get<TransportState>(state);
  if (seated.action == TransportAction::TransportGrappling) return seated.phase;
  return std::nullopt;
}

// `v` no longer than `limit`. A limit that is not positive caps nothing: a
// rope without a speed cap must not wipe the push its ends already have (a
// knock-back) every tick it is taut.
Vec2 capped(Vec2 v, float limit) {
  if (!(limit > 0.0f)) return v;
  const float n = v.length();
  if (!(n > kShortVector)) return v;
  return v * (std::min(n, limit) / n);
}

struct RopeEnd {
  ecs::Entity entity;
  Vec2 position;
  float mass = kRopeEndMass;
  float radius = 0.0f;
};

}  // namespace

float rope_stretch(float gap, float min_length, float max_length) {
  if (!(max_length > min_length)) return 1.0f;
  const float share = (gap - min_length) / (max_length - min_length);
  return share * share;
}

void GrapplingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* table = world.try_fetch<id::EntityTable>();
    const auto resolve = [&](const std::optional<std::uint64_t>& id) -> std::optional<ecs::Entity> {
      if (!id || table == nullptr) return std::nullopt;
      return table->entity_of(*id);
    };
    const auto& characters = world.read<CharacterComponent>();
    auto& ropes = world.write<GrapplingComponent>();
    // Both steps are per rope: without one there is nothing to do.
    if (ropes.size() == 0) return;

    // 1. The rope target follows the state.
    ecs::join(characters, ropes).each([&](const CharacterComponent& character, GrapplingComponent& rope) {
      const auto stage = grappling_phase(character.state);
      if (stage == phase::kGrappleFlying) return;
      if (stage == phase::kGrappleAttached && resolve(rope.target.value)) return;
      if (rope.target.value) rope.target.set(std::nullopt);
    });

    // 2. The pull.
    const auto* transforms = ecs::try_read<TransformComponent>(world);
    const auto* physics_components = ecs::try_read<physics::PhysicsComponent>(world);
    const auto* children = ecs::try_read<hierarchy::ChildComponent>(world);
    const auto* bodies = world.try_fetch<physics::PhysicsWorld>();
    auto* velocities = world.has_storage<physics::VelocityComponent>() ? &world.write<physics::VelocityComponent>()
                                                                        : nullptr;
    // A seated character's end of a rope is its vehicle: the seat's parent.
    const auto rope_end = [&](ecs::Entity e) -> std::optional<ecs::Entity> {
      const auto* character = characters.get(e);
      const auto* seated = character != nullptr ? std::get_if<TransportState>(&character->state) : nullptr;
      if (seated == nullptr) return e;
      const auto* seat = world.is_alive(seated->seat) ? ecs::try_get(children, seated->seat) : nullptr;
      if (seat == nullptr) return std::nullopt;
      return seat->parent;
    };
    const auto end_at = [&](std::optional<ecs::Entity> e) -> std::optional<RopeEnd> {
      if (!e || !world.is_alive(*e)) return std::nullopt;
      const auto* transform = ecs::try_get(transforms, *e);
      if (transform == nullptr) return std::nullopt;
      RopeEnd end{*e, transform->position.get()};
      const auto* body_record = ecs::try_get(physics_components, *e);
      if (body_record != nullptr && body_record->body && bodies != nullptr) {
        if (const auto state = bodies->body(*body_record->body)) {
          end.mass = state->mass;
          end.radius = physics::physics_shape_radius(*body_record);
        }
      }
      return end;
    };
    const auto push = [&](ecs::Entity e, Vec2 by, float limit) {
      auto* velocity = velocities != nullptr ? velocities->get_mut(e) : nullptr;
      if (velocity != nullptr) velocity->impulse = capped(velocity->impulse + by, limit);
    };

    ecs::join(world.entities(), characters, std::as_const(ropes))
        .each([&](ecs::Entity grappler, const CharacterComponent& character, const GrapplingComponent& rope) {
          if (grappling_phase(character.state) != phase::kGrappleAttached) return;
          const auto target = resolve(rope.target.value);
          if (!target) return;
          const auto a = end_at(rope_end(grappler));
          const auto b = end_at(world.is_alive(*target) ? rope_end(*target) : std::nullopt);
          if (!a || !b) return;

          const Vec2 d = b->position - a->position;
          const float length = d.length();
          const float gap = length - a->radius - b->radius;
          if (!(gap > rope.min_distance)) return;
          const float t = rope_stretch(gap, rope.min_distance, rope.distance);
          const float mass = std::max(a->mass + b->mass, kRopeEndMass);
          const Vec2 u = length > kShortVector ? d * (1.0f / length) : d;
          const Vec2 pull = capped(u * (rope.power * t), rope.max_acceleration);
          const float k = b->mass / mass;
          push(a->entity, pull * k, rope.max_acceleration);
          push(b->entity, pull * -(1.0f - k), rope.max_acceleration);
        });
  });
}

}  // namespace velmoran::modules::character
