#include "modules/collisiondamage/systems/collision_damage.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/damage/relation.h"

namespace velmoran::modules::collisiondamage {

void CollisionDamageSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& hazards = world.write<CollisionDamageComponent>();
    // Contacts are noted on hazards only: without one there is nothing to do.
    if (hazards.size() == 0) return;
    const ecs::Entities& entities = world.entities();
    const auto* transforms = ecs::try_read<TransformComponent>(world);
    const auto position_of = [&](ecs::Entity e) -> const Vec2* {
      const auto* t = ecs::try_get(transforms, e);
      return t == nullptr ? nullptr : &t->position.get();
    };
    // Whether `target` stands in the hazard's facing sector; without a
    // transform on either side it does.
    const auto in_sector = [&](ecs::Entity hazard, const CollisionDamageComponent& c, ecs::Entity target) {
      const auto* own = ecs::try_get(transforms, hazard);
      const auto* other = ecs::try_get(transforms, target);
      if (own == nullptr || other == nullptr) return true;
      const Vec2 to_owner = own->position.get() - other->position.get();
      const float length = distance(own->position.get(), other->position.get());
      const float scale = length > 0.01f ? length : 1.0f;
      const float r = own->rotation.get();
      const float dot = (std::cos(r) * to_owner.x + std::sin(r) * to_owner.y) / scale;
      return c.sector_low < dot && dot < c.sector_high;
    };

    // 1, 2: contacts that began or ended, proximity pairs first.
    contacts_.clear();
    const auto* physics_world = world.try_fetch<physics::PhysicsWorld>();
    const auto* owners = world.try_fetch<physics::BodyOwnerMap>();
    if (physics_world != nullptr && owners != nullptr) {
      resolve_proximity_events(*physics_world, *owners, contacts_);
      resolve_contact_events(*physics_world, *owners, contacts_);
    }
    const auto note = [&](ecs::Entity hazard, ecs::Entity other, bool started) {
      CollisionDamageComponent* c = hazards.get_mut(hazard);
      if (c == nullptr) return;
      const ContactLists lists{c->touching, c->entered};
      if (started) {
        lists.begin(other);
      } else {
        lists.end(other);
      }
    };
    for (const EntityContact& contact : contacts_) {
      note(contact.first, contact.second, contact.started);
      note(contact.second, contact.first, contact.started);
    }

    // 3 to 6: forget what died, moved away, or is ignored on entry; a hazard
    // whose physics is off forgets everything.
    const auto* bodies = ecs::try_read<physics::PhysicsComponent>(world);
    ecs::join(entities, hazards).each([&](ecs::Entity hazard, CollisionDamageComponent& c) {
      const Vec2* at = position_of(hazard);
      std::erase_if(c.touching, [&](ecs::Entity e) {
        const Vec2* there = position_of(e);
        return there == nullptr || (at != nullptr && !(distance(*at, *there) < kContactRange));
      });
      // Dead entries would wait forever on a hazard without power.
      std::erase_if(c.entered, [&](ecs::Entity e) { return !entities.is_alive(e); });
      if (at != nullptr && !c.ignore_tags.empty()) {
        std::erase_if(c.entered, [&](ecs::Entity e) { return carries_any_tag(world, e, c.ignore_tags); });
      }
      const auto* body = ecs::try_get(bodies, hazard);
      if (body != nullptr && !body->enabled) {
        c.touching.clear();
        c.entered.clear();
      }
    });

    // 7: the damage pass, in entity order.
    const double delta = world.fetch<core::gameworld::Time>().delta;
    const auto* electricals = ecs::try_read<environment::ElectricalComponent>(world);
    const auto* skills = ecs::try_read<progression::SkillTreeComponent>(world);
    const auto* healths = ecs::try_read<health::HealthComponent>(world);
    const damage::EntityRelations relations(world);
    auto& list = world.fetch_mut<damage::DamageEvents>().events;

    ecs::join(entities, hazards).each([&](ecs::Entity hazard, CollisionDamageComponent& c) {
      // A switched-off hazard hurts nobody; an electrical one only while it is powered.
      if (!c.enabled || !electricity::is_powered_or_unwired(ecs::try_get(electricals, hazard))) return;
      c.timer -= delta;

      const auto spared = [&](ecs::Entity target) {
        return !in_sector(hazard, c, target) || damage::related(relations.relation_opt(hazard, target).flags) ||
               progression::has_skill(ecs::try_get(skills, target), kNoCollisionDamageSkill);
      };
      const auto hit = [&](ecs::Entity target, bool first_contact) {
        damage::DamageEvent event;
        if (!c.tag_mul.empty()) event.tag_mul = std::make_unique<tags::TagMultipliers>(c.tag_mul);
        if (c.action) event.action = std::make_unique<actions::FreeFormChanceAction>(*c.action);
        event.damage = c.damage;
        if (const auto* health = ecs::try_get(healths, target)) {
          event.damage += c.percent_damage * health->max_health.get();
        }
        event.push = c.push;
        event.fire_chance = first_contact ? c.fire_chance : 0.0f;
        event.tag = first_contact ? damage::DamageKind::melee : c.tag;
        event.no_mirror = first_contact;
        event.from = hazard;
        event.to = target;
        list.push_back(std::move(event));
      };

      taken_.clear();
      std::swap(taken_, c.entered);
      for (const ecs::Entity target : taken_) {
        if (spared(target) || c.hit_targets.contains(target)) continue;
        c.hit_targets.insert(target);
        hit(target, true);
      }

      if (!(c.timer < 0.0)) return;
      c.hit_targets.clear();
      c.timer = c.timeout;
      for (const ecs::Entity target : c.touching) {
        if (spared(target)) continue;
        c.hit_targets.insert(target);
        hit(target, false);
      }
    });
  });
}

}  // namespace velmoran::modules::collisiondamage
