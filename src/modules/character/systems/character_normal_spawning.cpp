/*
 * Tries to place one entity of the held item's kind in front of a character. The action is counted
 * in ticks, without a timer: one run turns Pre into Fire, the next makes the try, and the one
 * after returns to Stay. The try computes a pose, gets the kind's shape from shape_of, lets blocks
 * judge the nearby colliders, limits how many of the same kind share the point, and ends in
 * queue_placement. A failed test just returns, with nothing queued and the phase already moved on.
 */
#include "modules/character/systems/character_normal_spawning.h"

#include <cmath>
#include <string>
#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/placement.h"
#include "modules/character/rules.h"
#include "modules/damage/relation.h"
#include "modules/inventory/item_stack.h"
#include "modules/physics/settings.h"
#include "modules/physics/shape_queries.h"
#include "utils/log.h"
#include "utils/uuid.h"

namespace velmoran::modules::character {
namespace {

constexpr std::string_view kSpawningLogTarget = "velmoran::modules::character";

using inventory::ItemActionKind;

// The world as the spot test reads it; pieces a world lacks count as empty.
struct SpotView {
  const physics::PhysicsWorld* bodies = nullptr;
  const physics::BodyOwnerMap* owners = nullptr;
  const ecs::Storage<physics::PhysicsComponent>* physics = nullptr;
  const ecs::Storage<entities::EntityTypeComponent>* kinds = nullptr;
  const tags::Tags* tags = nullptr;
  // blocks uses this and `bodies` without a null test: run returns early when there are no bodies,
  // and sets this pointer just before the colliders are judged.
  const damage::EntityRelations* relations = nullptr;
};

bool listed(const std::vector<entities::EntityType>& kinds, entities::EntityType kind) {
  for (const entities::EntityType k : kinds) {
    if (k == kind) return true;
  }
  return false;
}

// Whether the collider stands in the way of `shape` placed at `pose`.
bool blocks(const SpotView& view, physics::ColliderHandle handle, const physics::CollisionGroups& groups,
            ecs::Entity placer, const inventory::SpawnAction& action, const physics::CollisionShape& shape,
            physics::ShapePose pose) {
  const std::optional<physics::ColliderInfo> collider = view.bodies->collider(handle);
  if (!collider) return false;
  if (!physics::groups_interact(collider->groups, groups)) return false;
  // A collider that no entity owns does not block, and in a world without an owner map nothing
  // does.
  const physics::BodyOwner* owner = view.owners != nullptr ? view.owners->find(collider->body) : nullptr;
  if (owner == nullptr) return false;
  const ecs::Entity entity = owner->entity;
  if (entity == placer) return false;
  if (const auto* kind = ecs::try_get(view.kinds, entity); kind != nullptr && listed(action.ignore_types, kind->kind)) {
    return false;
  }
  if (view.tags != nullptr) {
    if (view.tags->has_any_tag(entity.index, action.ignore_tags)) return false;
    // These tags excuse an entity only while its relation to the placer is 0; with any other value
    // it goes on to the contact test.
    if (view.tags->has_any_tag(entity.index, action.friend_ignore_tags) &&
        view.relations->relation(placer, entity) == 0) {
      return false;
    }
  }
  const physics::PhysicsComponent* physics = ecs::try_get(view.physics, entity);
  if (physics == nullptr) return false;
  const std::optional<physics::BodyState> body = view.bodies->body(collider->body);
  if (!body) return false;
  // The caller's box query finds candidates only by their bounds, so the real shapes are compared
  // here. No depth means no contact, and a depth no greater than kPlacementBlockDepth is let
  // through, so neighbours may touch slightly.
  const std::optional<float> depth = physics::contact_depth(shape, pose, physics->shape, {body->position, body->angle},
                                                            kPlacementPrediction);
  return depth && *depth > kPlacementBlockDepth;
}

}  // namespace

// Reads a kind's shape from the settings on first use and keeps the result in shapes_. A failure,
// a missing Config included, is kept too, as an empty optional: the error is logged once per kind,
// and later calls return null without reading again. The returned pointer refers to the entry
// inside shapes_.
const physics::CollisionShape* CharacterNormalSpawningSystem::shape_of(entities::EntityType kind,
                                                                        const Config* config) {
  auto found = shapes_.find(kind);
  if (found == shapes_.end()) {
    const std::string key = entities::entity_config_prefix(kind) + ".physics.shape";
    Expected<physics::CollisionShape> read =
        config != nullptr ? physics::read_shape(*config, key) : Expected<physics::CollisionShape>(fail("no settings"));
    std::optional<physics::CollisionShape> shape;
    if (read) {
      shape = *read;
    } else {
      VLOG_ERROR(kSpawningLogTarget, "Placing {}: its shape \"{}\" does not read ({}); every placement of it is refused.",
                 kind, key, read.error());
    }
    found = shapes_.emplace(kind, std::move(shape)).first;
  }
  return found->second ? &*found->second : nullptr;
}

void CharacterNormalSpawningSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    const Config* config = world.try_fetch<Config>();
    // Built by the first character that gets as far as the collider test and shared by those after
    // it in the same run, so a tick without a placement does not pay for it. Being local, it
    // carries nothing over to the next tick.
    std::optional<damage::EntityRelations> relations;
    SpotView view;
    view.bodies = world.try_fetch<physics::PhysicsWorld>();
    view.owners = world.try_fetch<physics::BodyOwnerMap>();
    view.physics = ecs::try_read<physics::PhysicsComponent>(world);
    view.kinds = ecs::try_read<entities::EntityTypeComponent>(world);
    view.tags = world.try_fetch<tags::Tags>();

    ecs::join(world.entities(), world.read<TransformComponent>(), world.write<CharacterComponent>(),
              world.read<inventory::InventoryComponent>(), world.read<id::IdComponent>())
        .each([&](ecs::Entity entity, const TransformComponent& transform, CharacterComponent& character,
                  const inventory::InventoryComponent& inventory, const id::IdComponent& id) {
          auto* state = std::get_if<NormalState>(&character.state);
          if (state == nullptr || state->action != NormalAction::Spawning) return;
          if (state->phase == phase::kPre) {
            // Assigning a whole new state, not just the phase, puts the other fields of
            // NormalState back to their defaults. `state` points into the variant being assigned,
            // so its phase is tested before the state changes.
            character.state = NormalState{.action = NormalAction::Spawning, .phase = phase::kFire};
            return;
          }
          if (state->phase != phase::kFire) {
            character.state = NormalState{.action = NormalAction::Stay};
            return;
          }
          // Whatever comes of the try, the next tick ends the action.
          character.state = NormalState{.action = NormalAction::Spawning, .phase = phase::kPost};

          const ActingItem acting = acting_item(inventory, hand_.record(name));
          const auto* action = acting.info->item_action.kind == ItemActionKind::spawn
                                   ? acting.info->item_action.get<inventory::SpawnAction>()
                                   : nullptr;
          if (action == nullptr || view.bodies == nullptr) return;

          const Vec2 at = transform.position.value;
          const float r = transform.rotation.value;
          // The spot lies `offset` ahead along the facing: from (10, 4) with an offset of 2, a
          // rotation of 0 gives (12, 4) and a quarter turn gives (10, 6). The new entity takes the
          // placer's rotation.
          const physics::ShapePose pose{{at.x + action->offset * std::cos(r), at.y + action->offset * std::sin(r)}, r};
          // A spot that is no number is nowhere: the physics queries must never see one.
          if (!is_finite(pose.position) || !std::isfinite(r)) return;
          const physics::CollisionShape* shape = shape_of(action->entity_type, config);
          if (shape == nullptr) return;

          if (!relations) relations.emplace(world);
          view.relations = &*relations;
          // The spot is tested with the groups of a static body, whatever kind is being placed.
          const physics::CollisionGroups groups =
              physics::collision_groups_for(physics::CollisionGroupKind::StaticGroup);
          found_.clear();
          view.bodies->query_aabb(shape->aabb(pose.position, pose.angle), {groups, true}, found_);
          for (const physics::ColliderHandle handle : found_) {
            if (blocks(view, handle, groups, entity, *action, *shape, pose)) return;
          }

          // found_ is shared by both queries, so it is emptied again to keep the first one's
          // handles out of the count.
          found_.clear();
          // This query takes all groups and skips the exemptions in blocks, so it also counts
          // entities of the same kind that ignore_types or the tags let through. Without it such
          // entities could pile up on one point.
          view.bodies->query_point(pose.position, {physics::kQueryAllGroups, true}, found_);
          std::size_t same_kind = 0;
          for (const physics::ColliderHandle handle : found_) {
            const auto collider = view.bodies->collider(handle);
            const physics::BodyOwner* owner = collider && view.owners != nullptr ? view.owners->find(collider->body)
                                                                                  : nullptr;
            if (owner == nullptr || !world.is_alive(owner->entity)) continue;
            const auto* kind = ecs::try_get(view.kinds, owner->entity);
            // The count goes by collider: an entity with two colliders over the point adds two.
            if (kind != nullptr && kind->kind == action->entity_type) ++same_kind;
          }
          if (same_kind >= kMaxSameKindAtPoint) return;

          const auto& slots = inventory.grid.slots;
          const std::uint64_t active = inventory.active_index.value;
          // The index is checked against the grid before use; one past the end counts as an empty
          // slot.
          const bool slot_holds = active < slots.size() && slots[active].stack.has_value();
          PlacementRequest request;
          // A placement from a filled slot carries on the uuid of that stack, while one without a
          // stack in the slot gets a new uuid.
          request.uuid = slot_holds ? slots[active].stack->uuid : new_uuid_text();
          request.placer = entity;
          request.point = pose.position;
          request.placer_id = id.id;
          request.rotation = r;
          request.kind = action->entity_type;
          // Without a stack behind the acting item `unit` keeps its default. The inventory is only
          // read here, so the item type travels with the request.
          if (acting.stack != nullptr) request.unit = acting.info->item_type;
          queue_placement(world, std::move(request));
        });
  });
}

}  // namespace velmoran::modules::character
