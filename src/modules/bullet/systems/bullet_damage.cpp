#include "modules/bullet/systems/bullet_damage.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/damage/relation.h"
#include "modules/inventory/grid.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/progression/components.h"
#include "utils/random.h"

namespace velmoran::modules::bullet {
namespace {

bool contains(const std::vector<ecs::Entity>& list, ecs::Entity e) {
  return std::find(list.begin(), list.end(), e) != list.end();
}

bool wears(const ReplicatedField<inventory::Slot>& slot, inventory::ItemType kind) {
  const auto& stack = slot.get().stack;
  return stack && stack->kind() == kind;
}

// The divisor that turns a direction into a unit vector; short directions
// are taken as they are.
float direction_norm(Vec2 direction) {
  const float n = direction.length();
  return n > 0.01f ? n : 1.0f;
}

Vec2 facing(float rotation) { return {std::cos(rotation), std::sin(rotation)}; }

// The stack a boomerang gives back, or none when its item would be worn out.
struct ReturnedItem {
  bool worn_out = false;
  std::optional<inventory::ItemStack> stack;  // none also when the kind has no record
};

ReturnedItem returned_item(const BulletComponent& bullet, const inventory::ItemsDatabase& database) {
  auto record = inventory::find_item_record_in(database, bullet.return_type);
  if (!record) return {};
  if (record->has_durability) {
    if (!(bullet.durability - 1 > 0)) return {.worn_out = true, .stack = std::nullopt};
    record->durability = bullet.durability - 1;
  }
  inventory::ItemStack stack = inventory::make_item_stack(std::move(*record), 1);
  stack.source = bullet.source;
  stack.uuid = bullet.uuid;
  return {.stack = std::move(stack)};
}

drop::Vec2f drop_point(Vec2 at) { return {at.x, at.y}; }

// Homing candidates sort by their distance in millionths, saturated to 32 bits.
std::uint32_t distance_key(float d) {
  if (std::isnan(d)) return 0;
  const double scaled = std::trunc(static_cast<double>(d) * 1'000'000.0);
  if (scaled <= 0.0) return 0;
  if (scaled >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(scaled);
}

}  // namespace

void BulletDamageSystem::steer(ecs::World& world, physics::PhysicsWorld& bodies, const physics::BodyOwnerMap& owners,
                               const damage::EntityRelations& relations, ecs::Entity shooter,
                               physics::BodyHandle body, Vec2 at, const tags::Tags* tag_table,
                               const ecs::Storage<TransformComponent>* transforms) {
  const auto state = bodies.body(body);
  if (!state) return;
  const Vec2 v = state->linear_velocity;
  found_.clear();
  bodies.query_aabb(physics::Aabb{{at.x - kHomingReach, at.y - kHomingReach}, {at.x + kHomingReach, at.y + kHomingReach}},
                    physics::QueryFilter{}, found_);
  constexpr tags::Tag kPrey[] = {tags::Tag::Characters, tags::Tag::Enemies, tags::Tag::Neutrals};
  std::optional<Vec2> target;
  std::uint32_t best = 0;
  for (const physics::ColliderHandle collider : found_) {
    const auto e = collisiondamage::collider_entity(bodies, owners, collider);
    if (!e || !world.is_alive(*e) || contains(deleted_, *e)) continue;
    if (tag_table == nullptr || !tag_table->has_any_tag(e->index, kPrey)) continue;
    if (damage::related(relations.relation(*e, shooter))) continue;
    // A candidate without a place counts as standing at the origin.
    const auto* transform = ecs::try_get(transforms, *e);
    const Vec2 position = transform != nullptr ? transform->position.get() : Vec2{0.0f, 0.0f};
    const Vec2 to = position - at;
    if (!(to.x * v.x + to.y * v.y > 0.0f)) continue;
    const std::uint32_t key = distance_key(to.length());
    if (!target || key < best) {
      target = position;
      best = key;
    }
  }
  if (!target) return;
  const Vec2 d = *target - at;
  const float speed = v.length();
  if (speed <= 0.0001f || d.length() <= 0.0001f) return;
  const Vec2 turned = v * (0.85f / speed) + d * (0.15f / d.length());
  const float n = turned.length();
  if (n <= 0.0001f) return;
  bodies.set_linear_velocity(body, turned * (speed / n));
  const float heading = std::atan2(turned.y, turned.x);
  if (std::abs(heading - state->angle) > 0.01f) bodies.turn_about_center(body, heading - state->angle);
}

void BulletDamageSystem::setup(ecs::World& world) {
  if (!world.has_resource<ecs::EventChannel<portal::PortalEvent>>()) {
    world.insert_resource(ecs::EventChannel<portal::PortalEvent>{});
  }
  auto& trips = world.fetch_mut<ecs::EventChannel<portal::PortalEvent>>();
  trips.unregister_reader(portal_reader_);
  portal_reader_ = trips.register_reader();
}

void BulletDamageSystem::dispose(ecs::World& world) {
  if (auto* trips = world.try_fetch_mut<ecs::EventChannel<portal::PortalEvent>>()) {
    trips->unregister_reader(portal_reader_);
  }
}

void BulletDamageSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const inventory::ItemsDatabase& database = database_ != nullptr ? *database_ : inventory::items_database();
    portal_travellers_.clear();
    if (const auto* trips = world.try_fetch<ecs::EventChannel<portal::PortalEvent>>();
        trips != nullptr && portal_reader_.valid()) {
      for (const portal::PortalEvent& trip : trips->read(portal_reader_)) portal_travellers_.push_back(trip.traveller);
    }
    auto& bullets = world.write<BulletComponent>();
    // Every step works on projectiles: with none in flight there is nothing to do.
    if (bullets.size() == 0) return;
    const ecs::Entities& entities = world.entities();
    const auto* transforms = ecs::try_read<TransformComponent>(world);
    const auto* children = ecs::try_read<hierarchy::ChildComponent>(world);
    const auto* kinds = ecs::try_read<entities::EntityTypeComponent>(world);
    const auto* ids = ecs::try_read<id::IdComponent>(world);
    const auto* characters = ecs::try_read<character::CharacterComponent>(world);
    const auto* receivers = ecs::try_read<damage::DamageReceiverComponent>(world);
    const auto* reflectors = ecs::try_read<ReflectBulletComponent>(world);
    const auto* speeds = ecs::try_read<character::SpeedComponent>(world);
    const auto* physics_components = ecs::try_read<physics::PhysicsComponent>(world);
    const auto* tag_table = world.try_fetch<tags::Tags>();
    auto* bodies = world.try_fetch_mut<physics::PhysicsWorld>();
    const auto* owners = world.try_fetch<physics::BodyOwnerMap>();
    auto* broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>();
    auto* invocations = world.try_fetch_mut<actions::ActionInvocations>();
    const auto& time = world.fetch<core::gameworld::Time>();

    // Deletions take effect at the next maintenance; until then a projectile
    // deleted by this run counts as gone.
    deleted_.clear();
    const auto alive = [&](ecs::Entity e) { return world.is_alive(e) && !contains(deleted_, e); };
    const auto transform_of = [&](ecs::Entity e) -> const TransformComponent* {
      return alive(e) ? ecs::try_get(transforms, e) : nullptr;
    };
    const auto owner_of = [&](ecs::Entity e) -> std::optional<ecs::Entity> {
      const auto* child = alive(e) ? ecs::try_get(children, e) : nullptr;
      return child == nullptr ? std::nullopt : std::optional(child->parent);
    };
    const auto tagged = [&](ecs::Entity e, const std::vector<tags::Tag>& wanted) {
      return tag_table != nullptr && tag_table->has_any_tag(e.index, wanted);
    };
    const auto broadcast = [&](ecs::Entity e, auto message) {
      const auto* id = ecs::try_get(ids, e);
      if (id == nullptr || broadcasts == nullptr) return;
      message.id = id->id;
      broadcasts->push(network::BroadcastToViewers{e}, protos::make_message(std::move(message)));
    };
    const auto tell_item_broken = [&](ecs::Entity e, inventory::ItemType kind) {
      auto* client = ecs::try_get_mut<network::NetworkComponent>(world, e);
      if (client == nullptr) return;
      protos::RPCItemBroken broken;
      broken.item_type = kind;
      client->outgoing.push_back(protos::make_message(std::move(broken)));
    };
    const auto queue_death_action = [&](const BulletComponent& bullet, ecs::Entity owner, Vec2 at) {
      if (!bullet.death || invocations == nullptr) return;
      invocations->queue_if_absent(owner, bullet.death->action, bullet.death->args, actions::ActionTargetPosition{at});
    };
    auto& drops = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>();
    const auto drop_at = [&](inventory::ItemStack stack, ecs::Entity from, Vec2 at) {
      drops.write(drop::DropEvent{std::move(stack), from, drop_point(at), {0.0f, 0.0f}});
    };

    // A character on foot in the middle of a blow with a deflecting weapon,
    // and not out of breath, parries.
    const auto* staminas = ecs::try_read<stamina::StaminaComponent>(world);
    const auto parries = [&](ecs::Entity b) {
      const auto* character = alive(b) ? ecs::try_get(characters, b) : nullptr;
      const auto* on_foot = character != nullptr ? std::get_if<character::NormalState>(&character->state) : nullptr;
      if (on_foot == nullptr || on_foot->action != character::NormalAction::Punching || !on_foot->item) return false;
      const auto* melee = on_foot->item->item_action.get<inventory::MeleeWeaponAction>();
      if (melee == nullptr || !melee->redirect) return false;
      const auto* breath = ecs::try_get(staminas, b);
      return breath == nullptr || !breath->low_mode;
    };
    // The parry wears the item in the active slot: by 2, or under the crown
    // hat by 0 or 2 with equal chance; at 0 or less it breaks.
    const auto parry_wear = [&](ecs::Entity b, inventory::InventoryComponent& inventory) {
      auto& slots = inventory.grid.slots;
      inventory.grid.is_dirty = true;
      const std::uint64_t index = inventory.active_index.value;
      if (index >= slots.size()) return;
      auto& slot = slots[index];
      slot.is_dirty = true;
      if (!slot.stack || !slot.stack->item.has_durability) return;
      const bool spared = wears(inventory.hat_slot, kCrownHat) && random::uniform_below(2) == 0;
      slot.stack->item.durability -= spared ? 0 : kParryWear;
      if (slot.stack->item.durability > 0) return;
      const inventory::ItemType kind = slot.stack->kind();
      tell_item_broken(b, kind);
      slot.stack.reset();
      if (auto* breaks = world.try_fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>()) {
        breaks->write(inventory::BreakItemEvent{inventory::BrokenSlot::grid(index), b, kind});
      }
    };

    // 2. Hits.
    redirects_.clear();
    contacts_.clear();
    if (bodies != nullptr && owners != nullptr) collisiondamage::resolve_proximity_events(*bodies, *owners, contacts_);
    const damage::EntityRelations relations(world);
    auto& damage_list = world.fetch_mut<damage::DamageEvents>().events;

    const auto hit = [&](ecs::Entity a, ecs::Entity b, bool b_is_sensor) {
      BulletComponent* bullet = alive(a) ? bullets.get_mut(a) : nullptr;
      if (bullet == nullptr || b_is_sensor) return;
      const bool b_alive = alive(b);
      const bool is_tagged = tagged(b, bullet->ignore_tags);
      const auto* b_kind = b_alive ? ecs::try_get(kinds, b) : nullptr;
      const bool ignored_kind = b_kind != nullptr && std::find(bullet->ignore_types.begin(), bullet->ignore_types.end(),
                                                               b_kind->kind) != bullet->ignore_types.end();
      const bool already_hit = contains(bullet->hit_list, b);
      auto* b_inventory = b_alive ? ecs::try_get_mut<inventory::InventoryComponent>(world, b) : nullptr;
      const bool passing = tagged(b, bullet->passthrough_tags) &&
                           !(b_inventory != nullptr && wears(b_inventory->shield_slot, kPhantomShield));

      const auto owner = owner_of(a);
      if (!owner) return;
      const ecs::Entity o = *owner;

      bool damages = false;
      if (!ignored_kind && !already_hit && b != o) {
        const auto relation = relations.relation_opt(o, b);
        const bool is_vehicle = relation.outcome != 2;
        damages = !damage::related(relation.flags) ||
                  (!is_tagged && !is_vehicle && ecs::try_get(characters, b) == nullptr);
      }

      // Reflection; the first case that applies ends the hit.
      if (bullet->allow_redirect) {
        if (damages && b_alive && ecs::try_get(reflectors, b) != nullptr) {
          if (time.total <= bullet->last_redirect + kRedirectWait) return;
          bullet->last_redirect = time.total;
          redirects_.push_back({b, a});
          return;
        }
        if (b_inventory != nullptr && bullet->movement_mode == MovementMode::Normal && parries(b)) {
          parry_wear(b, *b_inventory);
          redirects_.push_back({b, a});
          return;
        }
        if (b != o && b_inventory != nullptr && wears(b_inventory->shield_slot, kReflectShield)) {
          // The reflect shield wears by one point per reflection, worn or not.
          auto& slot = b_inventory->shield_slot;
          slot.dirty = true;
          slot.value.is_dirty = true;
          slot.value.stack->item.durability -= 1;
          if (slot.value.stack->item.durability <= 0 && ecs::try_get_mut<network::NetworkComponent>(world, b) != nullptr) {
            tell_item_broken(b, kReflectShield);
            slot.value.stack.reset();
            // Nothing hands out a refill while the break handler waits for its channel.
            if (auto* breaks = world.try_fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>()) {
              breaks->write(inventory::BreakItemEvent{inventory::BrokenSlot::shield(), b, kReflectShield});
            }
          }
          redirects_.push_back({b, a});
          return;
        }
      }
      if (!damages) return;

      if (bullet->collider && invocations != nullptr) {
        auto& invocation = invocations->queue_if_absent(o, bullet->collider->action, bullet->collider->args,
                                                        actions::ActionTargetEntities{});
        actions::add_action_target(invocation, o, b);
      }

      if (b_alive && ecs::try_get(receivers, b) != nullptr) {
        const auto* a_kind = ecs::try_get(kinds, a);
        const auto* a_transform = transform_of(a);
        const auto* b_transform = transform_of(b);
        if (a_kind != nullptr && a_transform != nullptr && b_transform != nullptr) {
          const Vec2 offset = rotate(a_transform->position.get() - b_transform->position.get(),
                                     -b_transform->rotation.get());
          world.fetch_mut<ecs::EventChannel<BulletHitEntityEvent>>().write(
              BulletHitEntityEvent{b, o, bullet->link, offset, a_kind->kind});
        }
        damage::DamageEvent event;
        if (bullet->tag_mul) event.tag_mul = std::make_unique<tags::TagMultipliers>(*bullet->tag_mul);
        event.damage = bullet->damage;
        event.push = bullet->push;
        event.ignore_shield_chance = bullet->ignore_shield_chance;
        event.critical_chance = bullet->critical_chance;
        event.item = bullet->item;
        event.second_item = bullet->second_item;
        event.tag = bullet->tag;
        event.no_mirror = true;
        event.from = o;
        event.to = b;
        damage_list.push_back(std::move(event));
        if (bullet->make_fire && random::uniform_draw() > kFireDrawThreshold) {
          world.fetch_mut<ecs::EventChannel<fire::RequestFireEvent>>().write(fire::RequestFireEvent{b});
        }
      }

      if (passing || bullet->movement_mode == MovementMode::Boomerang) {
        bullet->returning = true;
        return;
      }
      broadcast(a, protos::RPCObjectWillBeRemoved{});
      if (const auto* a_transform = transform_of(a)) queue_death_action(*bullet, o, a_transform->position.get());
      broadcast(a, protos::RPCObjectSimulateDeath{});
      world.delete_entity(a);
      deleted_.push_back(a);
    };
    for (const auto& contact : contacts_) {
      if (!contact.started) continue;
      hit(contact.first, contact.second, contact.second_is_sensor);
      hit(contact.second, contact.first, contact.first_is_sensor);
    }

    // 3. Homing.
    const auto* skills = ecs::try_read<progression::SkillTreeComponent>(world);
    if (bodies != nullptr && owners != nullptr && physics_components != nullptr && children != nullptr &&
        transforms != nullptr && speeds != nullptr && skills != nullptr) {
      ecs::join(entities, bullets, *physics_components, *children, *transforms, *speeds)
          .each([&](ecs::Entity e, BulletComponent& bullet, const physics::PhysicsComponent& body_component,
                    const hierarchy::ChildComponent& child, const TransformComponent& transform,
                    const character::SpeedComponent&) {
            if (!alive(e) || bullet.movement_mode != MovementMode::Normal || !body_component.body) return;
            const auto* tree = alive(child.parent) ? ecs::try_get(skills, child.parent) : nullptr;
            if (!progression::has_skill(tree, kAutoGuidedBullets)) return;
            steer(world, *bodies, *owners, relations, child.parent, *body_component.body, transform.position.get(),
                  tag_table, transforms);
          });
    }

    // 4. Reflections.
    auto* velocities = world.has_storage<physics::VelocityComponent>() ? &world.write<physics::VelocityComponent>()
                                                                        : nullptr;
    for (const Redirect& r : redirects_) {
      BulletComponent* bullet = alive(r.projectile) ? bullets.get_mut(r.projectile) : nullptr;
      if (bullet == nullptr) continue;
      if (bullet->movement_mode == MovementMode::Boomerang) {
        bullet->hit_list.push_back(r.reflector);
        bullet->returning = true;
        continue;
      }
      const auto* reflector = transform_of(r.reflector);
      const auto* projectile_body = ecs::try_get(physics_components, r.projectile);
      if (reflector == nullptr || projectile_body == nullptr || !projectile_body->body) continue;
      const physics::BodyHandle body = *projectile_body->body;
      const float reflector_rotation = reflector->rotation.get();
      const auto state = bodies != nullptr ? bodies->body(body) : std::nullopt;
      if (state) {
        const Vec2 v = state->linear_velocity;
        Vec2 direction = facing(reflector_rotation);
        if (const auto* reflect = ecs::try_get(reflectors, r.reflector)) {
          bullet->allow_redirect = false;
          const auto parent = owner_of(r.reflector);
          const auto* parent_transform = parent ? transform_of(*parent) : nullptr;
          direction = reflect->toward_parent && parent_transform != nullptr
                          ? parent_transform->position.get() - reflector->position.get()
                          : v * -1.0f;
        }
        bodies->set_linear_velocity(body, direction * (v.length() / direction_norm(direction)));
        bodies->turn_about_center(body, std::atan2(direction.y, direction.x) - state->angle);
      }
      auto* velocity = velocities != nullptr ? velocities->get_mut(r.projectile) : nullptr;
      if (const auto* speed = ecs::try_get(speeds, r.projectile); velocity != nullptr && speed != nullptr) {
        velocity->linear = facing(reflector_rotation) * (speed->speed * speed->multiplier);
      }
      if (auto* child = ecs::try_get_mut<hierarchy::ChildComponent>(world, r.projectile)) {
        child->parent = r.reflector;
        if (const auto* id = ecs::try_get(ids, r.reflector)) child->parent_id.set(id->id);
      }
      if (auto* start = ecs::try_get_mut<InitialPositionComponent>(world, r.projectile)) {
        start->position = reflector->position.get();
      }
    }

    // 5. Flight of boomerangs.
    out_.clear();
    if (velocities != nullptr && transforms != nullptr && children != nullptr && speeds != nullptr) {
      const auto end_boomerang = [&](ecs::Entity boomerang, const BulletComponent& bullet, Vec2 at) {
        broadcast(boomerang, protos::RPCObjectDeath{});
        if (auto item = returned_item(bullet, database); item.stack) drop_at(std::move(*item.stack), boomerang, at);
        world.delete_entity(boomerang);
        deleted_.push_back(boomerang);
      };
      ecs::join(entities, *velocities, bullets, *children, *transforms, *speeds)
          .each([&](ecs::Entity e, physics::VelocityComponent& velocity, BulletComponent& bullet,
                    const hierarchy::ChildComponent& child, const TransformComponent& transform,
                    const character::SpeedComponent& speed) {
            if (!alive(e)) return;
            bullet.flight_time += time.delta;
            // The spin, whether or not it flies back.
            velocity.angular = bullet.angular_speed;
            if (bullet.movement_mode != MovementMode::Boomerang) return;
            const Vec2 at = transform.position.get();
            const ecs::Entity o = child.parent;
            const auto* owner_transform = transform_of(o);
            // Nobody to fly back to: end here rather than fly on for ever.
            if (owner_transform == nullptr) {
              end_boomerang(e, bullet, at);
              return;
            }
            // An owner gone through a portal takes its boomerang back at once.
            const bool owner_ported = contains(portal_travellers_, o);
            if (bullet.returning || owner_ported) {
              const Vec2 to_owner = owner_transform->position.get() - at;
              velocity.linear = to_owner * ((speed.speed * speed.multiplier +
                                             5.0f * static_cast<float>(bullet.flight_time)) /
                                            direction_norm(to_owner));
              if (owner_ported || to_owner.length() < 0.5 * bullet.flight_time + 0.5) bullet.caught = true;
            }
            if (!bullet.caught) {
              out_.push_back({o, e, bullet.flight_time});
              return;
            }
            auto* inventory = ecs::try_get_mut<inventory::InventoryComponent>(world, o);
            if (inventory == nullptr) {
              end_boomerang(e, bullet, at);
              return;
            }
            auto item = returned_item(bullet, database);
            if (item.worn_out) tell_item_broken(o, bullet.return_type);
            if (item.stack) {
              auto& grid = inventory->grid;
              grid.is_dirty = true;
              if (bullet.slot < grid.slots.size() && !grid.slots[bullet.slot].stack) {
                grid.slots[bullet.slot] = {std::move(item.stack), true};
              } else if (auto rest = inventory::put_items_into_inventory(*inventory, std::move(*item.stack))) {
                drop_at(std::move(*rest), e, at);
              }
            }
            world.delete_entity(e);
            deleted_.push_back(e);
          });
    }

    // 6. Surplus boomerangs: an owner keeps only its latest one.
    std::stable_sort(out_.begin(), out_.end(), [](const OutBoomerang& a, const OutBoomerang& b) {
      if (a.owner.index != b.owner.index) return a.owner.index < b.owner.index;
      if (a.owner.generation != b.owner.generation) return a.owner.generation < b.owner.generation;
      return a.flight_time > b.flight_time;
    });
    for (std::size_t i = 0; i < out_.size();) {
      std::size_t end = i + 1;
      while (end < out_.size() && out_[end].owner == out_[i].owner) ++end;
      const ecs::Entity oldest = out_[i].boomerang;
      const auto* transform = transform_of(oldest);
      const BulletComponent* bullet = alive(oldest) ? bullets.get(oldest) : nullptr;
      if (end - i >= 2 && transform != nullptr && bullet != nullptr) {
        if (auto item = returned_item(*bullet, database); item.stack) {
          drop_at(std::move(*item.stack), out_[i].owner, transform->position.get());
        }
        world.delete_entity(oldest);
        deleted_.push_back(oldest);
      }
      i = end;
    }

    // 7. Range.
    const auto* starts = ecs::try_read<InitialPositionComponent>(world);
    if (starts != nullptr && transforms != nullptr && ids != nullptr && kinds != nullptr && children != nullptr) {
      auto& removed = world.fetch_mut<ecs::EventChannel<BulletRemovedEvent>>();
      ecs::join(entities, *starts, bullets, *transforms, *ids, *kinds, *children)
          .each([&](ecs::Entity e, const InitialPositionComponent& start, BulletComponent& bullet,
                    const TransformComponent& transform, const id::IdComponent&,
                    const entities::EntityTypeComponent& kind, const hierarchy::ChildComponent& child) {
            const Vec2 at = transform.position.get();
            if (!alive(e) || !(distance(at, start.position) > bullet.distance)) return;
            bullet.returning = true;
            if (bullet.movement_mode == MovementMode::Boomerang) return;
            broadcast(e, protos::RPCObjectDeath{});
            removed.write(BulletRemovedEvent{child.parent, bullet.link, kind.kind});
            queue_death_action(bullet, child.parent, at);
            world.delete_entity(e);
            deleted_.push_back(e);
          });
    }
  });
}

}  // namespace velmoran::modules::bullet
