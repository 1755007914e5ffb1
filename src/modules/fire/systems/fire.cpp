/*
 * Turns physics contacts into per-fire lists, then uses those lists for damage, spreading and
 * burning out. The order of the passes matters: contacts are updated and pruned before any hit,
 * and burning out looks at the pruned `touching` list. Spreading and outside requests both feed
 * `candidates_`, which is thinned at the very end before fires are started. The member vectors are
 * scratch space cleared before each use; only the event reader carries state from run to run,
 * while everything lasting about a fire sits in its component.
 */
#include "modules/fire/systems/fire.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "entities/fire.h"
#include "modules/network/protos/rpc.msg.h"
#include "utils/log.h"

namespace velmoran::modules::fire {
namespace {

constexpr tags::Tag kFireable[] = {tags::Tag::Fireable};

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// A fire from the "entities.fire" section at the point; its components arrive
// at the next maintenance.
void start_fire_lazily(ecs::World& world, Vec2 at) {
  // Stands in when the world holds no Config, so the builder still gets a valid reference and
  // finds no keys in it.
  static const Config kNoSettings;
  const Config* own = world.try_fetch<Config>();
  entities::FireBundle bundle =
      entities::build_fire(entities::kFireSettingsPrefix, own != nullptr ? *own : kNoSettings);
  // The builder's flags stay: the first replication sends the place.
  std::get<TransformComponent>(bundle).position.value = at;
  entities::spawn_fire_lazy(world, std::move(bundle));
}

}  // namespace

// The settings passed in are not kept: the world's Config is looked up again for each new fire.
FireSystem::FireSystem(const Config&) : start_fire_(&start_fire_lazily) {}

void FireSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& channel = world.fetch_mut<ecs::EventChannel<RequestFireEvent>>();
    // Registered once, in the first run, and kept, so later runs read on from the same place in
    // the channel.
    if (!requests_) requests_ = channel.register_reader();

    auto& fires = world.write<FireComponent>();
    // Every pass works on burning fires or on requests for new ones: with
    // neither there is nothing to do.
    if (fires.size() == 0 && channel.pending(*requests_) == 0) return;
    const ecs::Entities& entities = world.entities();
    const auto* transforms = ecs::try_read<TransformComponent>(world);
    const auto position_of = [&](ecs::Entity e) -> const Vec2* {
      const auto* t = ecs::try_get(transforms, e);
      return t == nullptr ? nullptr : &t->position.get();
    };
    const auto* physics_world = world.try_fetch<physics::PhysicsWorld>();
    const auto* owners = world.try_fetch<physics::BodyOwnerMap>();
    const auto* kinds = ecs::try_read<entities::EntityTypeComponent>(world);
    // Dereferences the physics world and the owner map without a test; callers must have checked
    // both for null.
    const auto is_fire = [&](physics::ColliderHandle collider) {
      const auto e = collisiondamage::collider_entity(*physics_world, *owners, collider);
      const auto* kind = e ? ecs::try_get(kinds, *e) : nullptr;
      return kind != nullptr && kind->kind == entities::EntityType::Fire;
    };

    // Contacts of the last physics step with fireable entities.
    contacts_.clear();
    if (physics_world != nullptr && owners != nullptr) {
      collisiondamage::resolve_proximity_events(*physics_world, *owners, contacts_);
    }
    const auto note = [&](ecs::Entity fire, ecs::Entity other, bool started) {
      FireComponent* f = fires.get_mut(fire);
      if (f == nullptr) return;
      const collisiondamage::ContactLists lists{f->touching, f->entered};
      // An ending contact is removed without looking at the tag, so an entity that lost its
      // Fireable tag while touching still leaves the lists.
      if (!started) {
        lists.end(other);
      } else if (collisiondamage::carries_any_tag(world, other, kFireable)) {
        lists.begin(other);
      }
    };
    for (const auto& contact : contacts_) {
      // Either side of a contact may be the fire, so both orders are tried; `note` ignores the one
      // whose first entity has no FireComponent.
      note(contact.first, contact.second, contact.started);
      note(contact.second, contact.first, contact.started);
    }

    // Overlaps of a static fire with static bodies, which the step never
    // reports: found anew every tick, their beginnings and ends are noted
    // like those of the step's contacts.
    if (physics_world != nullptr && owners != nullptr) {
      const auto* bodies = ecs::try_read<physics::PhysicsComponent>(world);
      const auto is_static = [&](physics::BodyHandle body) {
        const auto state = physics_world->body(body);
        return state && state->status == physics::BodyStatus::Static;
      };
      ecs::join(entities, fires).each([&](ecs::Entity fire, FireComponent& f) {
        overlapping_.clear();
        const auto* record = ecs::try_get(bodies, fire);
        if (record != nullptr && record->body && is_static(*record->body)) {
          // Cleared once per body, so the hits of all its colliders gather here. One entity can
          // then turn up several times, which the search before `push_back` filters out.
          found_.clear();
          for (const physics::ColliderHandle own : physics_world->colliders_of(*record->body)) {
            const auto info = physics_world->collider(own);
            if (info) physics_world->query_overlapping(own, {info->groups, true}, found_);
          }
          for (const physics::ColliderHandle other : found_) {
            const auto holder = physics_world->collider_body(other);
            if (!holder || !is_static(holder->body)) continue;  // the step reports those
            const auto e = collisiondamage::collider_entity(*physics_world, *owners, other);
            if (!e || *e == fire || !entities.is_alive(*e) || !collisiondamage::carries_any_tag(world, *e, kFireable)) {
              continue;
            }
            if (std::find(overlapping_.begin(), overlapping_.end(), *e) == overlapping_.end()) overlapping_.push_back(*e);
          }
        }
        const collisiondamage::ContactLists lists{f.touching, f.entered};
        // Only differences from the last query are reported. With A and B before and B and C now,
        // A ends, C begins and B is left alone, so B is not hit again as newly entered. The stored
        // list must be replaced after both loops. A fire whose body is no longer static has an
        // empty new list, which ends all its old overlaps.
        for (const ecs::Entity e : f.overlapping) {
          if (std::find(overlapping_.begin(), overlapping_.end(), e) == overlapping_.end()) lists.end(e);
        }
        for (const ecs::Entity e : overlapping_) {
          if (std::find(f.overlapping.begin(), f.overlapping.end(), e) == f.overlapping.end()) lists.begin(e);
        }
        f.overlapping.assign(overlapping_.begin(), overlapping_.end());
      });
    }

    // Pruning.
    ecs::join(entities, fires).each([&](ecs::Entity fire, FireComponent& f) {
      const Vec2* at = position_of(fire);
      const auto gone = [&](ecs::Entity e) {
        const Vec2* there = position_of(e);
        // Written as a negated "less than" so that a distance that is not a number also counts as
        // gone, as does exactly 3.
        return there == nullptr || (at != nullptr && !(distance(*at, *there) < kContactRange));
      };
      // A fire without a position keeps its entered list, because the damage pass skips it too;
      // those hits wait until it has one.
      if (at != nullptr) std::erase_if(f.entered, gone);
      std::erase_if(f.touching, gone);
    });

    // Damage and spreading.
    const double delta = world.fetch<core::gameworld::Time>().delta;
    const auto* healths = ecs::try_read<health::HealthComponent>(world);
    const auto* buffs = ecs::try_read<buff::BuffComponent>(world);
    auto& list = world.fetch_mut<damage::DamageEvents>().events;
    const auto hit = [&](ecs::Entity fire, const FireComponent& f, ecs::Entity target) {
      if (const auto* b = ecs::try_get(buffs, target); b != nullptr && buff::has_buff(*b, buff::BuffKind::Fire)) return;
      damage::DamageEvent event;
      event.damage = f.damage;
      // With damage 5, a share of 0.1 and a maximum health of 200, the hit is 5 + 20 = 25. A
      // target without health gets the flat part only.
      if (const auto* health = ecs::try_get(healths, target)) event.damage += f.percent_damage * health->max_health.get();
      event.tag = damage::DamageKind::fire;
      event.from = fire;
      event.to = target;
      event.ignore_relation = true;
      event.no_credit = true;
      list.push_back(std::move(event));
    };

    candidates_.clear();
    int passes = 0;
    const physics::QueryFilter everything;
    ecs::join(entities, fires).each([&](ecs::Entity fire, FireComponent& f) {
      const Vec2* at = position_of(fire);
      if (at == nullptr) return;
      f.timer -= delta;
      taken_.clear();
      // The swap empties the fire's list while its former contents are worked through, so each
      // entry gets its entry hit once.
      std::swap(taken_, f.entered);
      for (const ecs::Entity target : taken_) hit(fire, f, target);

      // A timer at exactly 0 waits another tick. A fire turned away by the limit keeps its
      // negative timer and tries again next tick; one that passes restarts from the full period. A
      // period of 0 therefore makes a pass due every tick that has a positive delta.
      if (!(f.timer < 0.0) || passes >= kMaxPassesPerTick) return;
      f.timer = f.timeout;
      for (const ecs::Entity target : f.touching) hit(fire, f, target);
      ++passes;
      // A fire at no real place spreads nowhere.
      if (physics_world == nullptr || owners == nullptr || !finite(*at)) return;
      // A fire at (10, 5) tries the cell (8.72, 3.72) first, searching x from 8.32 to 9.12 and y
      // from 3.32 to 4.12. The box is smaller than the spacing of 1.28, so neighbouring cells'
      // boxes do not overlap.
      for (const Vec2 offset : kSpreadOffsets) {
        const Vec2 cell = *at + offset;
        found_.clear();
        physics_world->query_aabb({{cell.x - kCellHalfSize, cell.y - kCellHalfSize},
                                   {cell.x + kCellHalfSize, cell.y + kCellHalfSize}},
                                  everything, found_);
        if (std::none_of(found_.begin(), found_.end(), is_fire)) candidates_.push_back(cell);
      }
    });

    // Burning out.
    const auto* ids = ecs::try_read<id::IdComponent>(world);
    ecs::join(entities, fires).each([&](ecs::Entity fire, FireComponent& f) {
      const auto* id = ecs::try_get(ids, fire);
      // A fire without an id never burns out here, and contact only pauses the countdown.
      if (id == nullptr || !f.touching.empty()) return;
      f.death_timeout -= delta;
      if (!(f.death_timeout < 0.0)) return;
      if (auto* queue = world.try_fetch_mut<network::NetworkBroadcastQueue>()) {
        protos::RPCObjectDeath death;
        death.id = id->id;
        queue->push(network::BroadcastToViewers{fire}, protos::make_message(std::move(death)));
      }
      world.delete_entity(fire);
    });

    // New fires.
    const auto requests = channel.read(*requests_);
    const auto* mode = world.try_fetch<gamemode::GameModeResource>();
    if (mode != nullptr && mode->mode == gamemode::GameMode::Trade) return;
    for (const RequestFireEvent& request : requests) {
      if (!entities.is_alive(request.entity)) continue;
      const Vec2* at = position_of(request.entity);
      if (at == nullptr || !finite(*at)) continue;
      // Without physics data this test is skipped, and only the spacing rule below limits
      // requested fires.
      if (physics_world != nullptr && owners != nullptr) {
        found_.clear();
        physics_world->query_point(*at, everything, found_);
        if (std::any_of(found_.begin(), found_.end(), is_fire)) continue;
      }
      candidates_.push_back(*at);
    }
    started_.clear();
    // Earlier candidates win, and spreading cells come before requests. Each is compared with
    // accepted points only: at 0, 1 and 2 along a line, 1 is dropped and 2 still starts. Fires
    // spawned deferred cannot show up in this tick's physics queries, so this spacing is what
    // keeps two new ones apart.
    for (const Vec2 candidate : candidates_) {
      const bool apart = std::all_of(started_.begin(), started_.end(), [&](Vec2 other) {
        return distance(candidate, other) > kMinNewFireDistance;
      });
      if (!apart) continue;
      started_.push_back(candidate);
      start_fire_(world, candidate);
    }
  });
}

}  // namespace velmoran::modules::fire
