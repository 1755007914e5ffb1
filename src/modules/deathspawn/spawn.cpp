/*
 * Draws which entry of a death-spawn list applies and queues the creation of entities. The spawn
 * functions only push a closure onto the world's lazy queue; creation, placing, parent link and
 * level all happen inside it, with the world to itself. The closures capture plain values, so they
 * do not depend on the caller's data still existing.
 */
#include "modules/deathspawn/spawn.h"

#include <algorithm>
#include <bitset>
#include <limits>
#include <mutex>
#include <string>

#include "core/ecs/try_read.h"
#include "entities/components.h"
#include "entities/factory.h"
#include "modules/experience/components.h"
#include "modules/hierarchy/components.h"
#include "modules/transform/components.h"
#include "utils/log.h"
#include "utils/random.h"

namespace velmoran::modules::deathspawn {
namespace {

constexpr std::string_view kTarget = "velmoran::modules::deathspawn";

// Draws run from 0 to this value, both included.
constexpr std::uint64_t kDrawValues = 101;

// The bitset is shared by the whole process and indexed by kind code; the mutex keeps two threads
// from both finding a bit unset.
void warn_unplaced_once(entities::EntityType kind) {
  static std::mutex mutex;
  static std::bitset<entities::kMaxEntityTypeCode + 1> warned;
  const std::size_t index = entities::entity_type_code(kind);
  std::lock_guard lock(mutex);
  if (warned.test(index)) return;
  warned.set(index);
  VLOG_WARN(kTarget, "Spawned {} has no transform: it can't be placed and stays where its builder put it", kind);
}

// Creates the entity now and places it.
ecs::Entity create_at(ecs::World& world, entities::EntityType kind, Vec2 position) {
  const std::string prefix = "entities." + std::string(entities::entity_type_name(kind));
  const ecs::Entity entity = entities::create_entity_of_type(kind, world, prefix);
  if (auto* transform = world.get_mut<TransformComponent>(entity)) {
    transform->position.set(position);
  } else {
    warn_unplaced_once(kind);
  }
  return entity;
}

// Called after create_at, since it overwrites whatever initial position the builder stored. An
// entity without the component is left as it is.
void set_initial_position(ecs::World& world, ecs::Entity entity, Vec2 position) {
  if (auto* initial = world.get_mut<InitialPositionComponent>(entity)) initial->position = position;
}

}  // namespace

// With chances 30 and 50, draws 0 to 29 pick the first entry, 30 to 79 the second and 80 to 100
// none. Chances adding up to 100 still leave the draw of 100 without an entry; 101 is needed for a
// certain spawn.
std::optional<std::vector<EntityCount>> pick_entity_set_entry(const DeathSpawnComponent& component) {
  const auto r = static_cast<std::int64_t>(random::uniform_below(kDrawValues));
  // 64 bits wide, so adding up large 32-bit chances does not overflow.
  std::int64_t sum = 0;
  for (const EntitySetEntry& entry : component.death_entity_set) {
    sum += entry.chance;
    if (sum > r) return entry.entities;
  }
  return std::nullopt;
}

void spawn_entity_at(ecs::World& world, entities::EntityType kind, Vec2 position) {
  world.lazy().exec([kind, position](ecs::World& w) {
    set_initial_position(w, create_at(w, kind, position), position);
  });
}

void spawn_child_entity_at(ecs::World& world, entities::EntityType kind, Vec2 position, ecs::Entity parent,
                           std::uint64_t parent_id, std::optional<std::int32_t> level) {
  world.lazy().exec([kind, position, parent, parent_id, level](ecs::World& w) {
    const ecs::Entity entity = create_at(w, kind, position);
    auto& links = w.write<hierarchy::ChildComponent>();
    // A link made by the builder wins; the given parent is then ignored, but the level below is
    // still applied.
    if (!links.contains(entity)) {
      hierarchy::ChildComponent link;
      link.parent = parent;
      link.parent_id.set(parent_id);
      (void)links.insert(entity, std::move(link));
    }
    if (level) {
      if (auto* experience = w.get_mut<experience::ExperienceComponent>(entity)) {
        experience->level.set(*level);
        // The experience needed follows from the level: level 3 gives 130 * 3 + 100 = 490.
        // Computed in 64 bits and clamped, because a very high level would overflow 32.
        const std::int64_t needed = std::int64_t{130} * *level + 100;
        experience->next_level_exp = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            needed, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
      }
    }
    set_initial_position(w, entity, position);
  });
}

std::optional<std::int32_t> owned_unit_level(const ecs::World& world, ecs::Entity owner) {
  const auto* experience = ecs::try_get<experience::ExperienceComponent>(world, owner);
  if (experience == nullptr) return std::nullopt;
  // Level 7 gives 3; level 1 would give 0 and is raised to 1.
  return std::max<std::int32_t>(1, experience->level.value / 2);
}

std::size_t count_live_children_of_kind(const ecs::World& world, std::span<const ecs::Entity> children,
                                        std::span<const entities::EntityType> kinds) {
  const auto* types = ecs::try_read<entities::EntityTypeComponent>(world);
  std::size_t count = 0;
  for (const ecs::Entity child : children) {
    // A child without an entity kind, or a world without that storage, simply adds nothing to the
    // count.
    const auto* type = ecs::try_get(types, child);
    if (type != nullptr && std::find(kinds.begin(), kinds.end(), type->kind) != kinds.end()) ++count;
  }
  return count;
}

}  // namespace velmoran::modules::deathspawn
