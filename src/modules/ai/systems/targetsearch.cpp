/*
 * Updates the targets and threats of the searching entities in three phases whose order matters.
 * Hits first add hostiles and zero search timers, the normal search then thins those hostiles and
 * picks a target, and the scary search reads the thinned list to pick a threat. The phases talk to
 * each other through TargetSearchComponent. The scratch vectors are members shared by all
 * entities, so each use has to clear or refill them before reading.
 */
#include "modules/ai/systems/targetsearch.h"

#include <algorithm>
#include <chrono>
#include <span>

#include "core/ecs/join.h"
#include "core/gameworld/candidates.h"
#include "core/gameworld/system_registry.h"
#include "utils/random.h"

namespace velmoran::modules::ai {
namespace {

using entities::EntityType;

// An empty list matches nothing, so an entity with no ignored kinds ignores none.
bool lists(std::span<const EntityType> kinds, EntityType kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Times one phase under its own name.
template <class F>
void timed_phase(ecs::World& world, std::string_view name, F&& body) {
  core::gameworld::timed_run(world, name, std::forward<F>(body));
}

// Inserts `hostile` first unless it is listed; a new one makes the entity
// search in this tick.
void add_hostile(TargetSearchComponent& search, ecs::Entity hostile) {
  // A listed hostile keeps its place and leaves the timer alone, so repeated hits by one attacker
  // don't force a search each time. With [A, B] listed, a hit by B changes nothing, while a hit by
  // C gives [C, A, B]. The front place matters because the scary phase takes the first hostile as
  // the threat.
  if (std::find(search.hostiles.begin(), search.hostiles.end(), hostile) != search.hostiles.end()) return;
  search.hostiles.insert(search.hostiles.begin(), hostile);
  search.search_timer = 0.0;
}

// What the target candidate test asks about an entity, for one searcher.
struct CandidateView {
  const ecs::Storage<culling::CullingMarker>& culling;
  const ecs::Storage<TransformComponent>& transforms;
  const ecs::Storage<entities::EntityTypeComponent>& kinds;
  const ecs::Storage<visibility::VisibilityComponent>& visibilities;
  const tags::Tags* tags;
  const TargetSearchComponent& search;

  bool culled(ecs::Entity e) const { return culling.contains(e); }
  std::optional<Vec2> position_of(ecs::Entity e) const {
    const TransformComponent* t = transforms.get(e);
    return t != nullptr ? std::optional(t->position.value) : std::nullopt;
  }
  bool has_excluded_tag(ecs::Entity e) const {
    // The tag table may be absent from the world; then no entity counts as tagged.
    return tags != nullptr && !search.ignore_tags.empty() && tags->has_any_tag(e.index, search.ignore_tags);
  }
  // An entity without a kind is not excluded here, whereas the area search below skips it.
  bool has_excluded_kind(ecs::Entity e) const {
    const auto* k = kinds.get(e);
    return k != nullptr && lists(search.ignore, k->kind);
  }
  std::optional<float> visibility_of(ecs::Entity e) const {
    const auto* v = visibilities.get(e);
    return v != nullptr ? std::optional(v->visibility.value) : std::nullopt;
  }
};

}  // namespace

// With a timeout of 2 and a draw of 0.4 the next search comes 2.4 seconds later; without the
// setting the random part alone spaces the searches.
TargetSearchSystem::TargetSearchSystem(const Config& config)
    : timeout_(config.get_f64("target_search.timeout").value_or(0.0)) {}

void TargetSearchSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& time = world.fetch<core::gameworld::Time>();
    const ecs::Entities& entities = world.entities();
    auto& searches = world.write<TargetSearchComponent>();
    const auto& transforms = world.read<TransformComponent>();
    const auto& parents = world.read<hierarchy::ParentComponent>();
    const auto& children = world.read<hierarchy::ChildComponent>();
    const auto& kinds = world.read<entities::EntityTypeComponent>();
    const auto& characters = world.read<character::CharacterComponent>();
    const auto& visibilities = world.read<visibility::VisibilityComponent>();
    const auto& culled = world.read<culling::CullingMarker>();
    const auto* tag_table = world.try_fetch<tags::Tags>();
    const auto* hash = world.try_fetch<spatial::SpatialHash>();
    // Must come before the relations of this run are built on the memo. The damage and normal
    // phases share those relations; the scary phase asks for none.
    relation_memo_.next_run();
    const damage::EntityRelations relations(world, &relation_memo_);

    // The table is asked by index alone, without the rest of the handle, so the searches below
    // test that a candidate is alive before they ask for its tags.
    const auto carries = [&](ecs::Entity e, std::span<const tags::Tag> tags) {
      return tag_table != nullptr && !tags.empty() && tag_table->has_any_tag(e.index, tags);
    };
    const auto friendly_fire = [&](ecs::Entity e) {
      return tag_table != nullptr && tag_table->has_tag(e.index, tags::Tag::AllowFriendlyFire);
    };
    const auto position_of = [&](ecs::Entity e) -> std::optional<Vec2> {
      const TransformComponent* t = transforms.get(e);
      return t != nullptr ? std::optional(t->position.value) : std::nullopt;
    };
    const auto kind_of = [&](ecs::Entity e) -> std::optional<EntityType> {
      const auto* k = kinds.get(e);
      return k != nullptr ? std::optional(k->kind) : std::nullopt;
    };
    // Clears even when there is no spatial hash, since the list would otherwise still hold the
    // candidates of the entity handled before.
    const auto area_query = [&](Vec2 at, float radius) {
      candidate_scratch_.clear();
      if (hash != nullptr) hash->query_into(at, radius, candidate_scratch_);
    };

    timed_phase(world, "TargetSearchSystem_ProcessDamageEvents", [&] {
      const auto* damage = world.try_fetch<damage::DamageEvents>();
      if (damage == nullptr) return;
      const auto& receivers = world.read<damage::DamageReceiverComponent>();
      // Reaches direct children only. Skipping both sides of the hit keeps an entity from becoming
      // its own hostile when the attacker is a child of the victim or the other way round.
      const auto add_to_children = [&](ecs::Entity family, ecs::Entity victim, ecs::Entity source,
                                       ecs::Entity hostile) {
        const hierarchy::ParentComponent* family_of = parents.get(family);
        if (family_of == nullptr) return;
        for (const ecs::Entity child : family_of->children) {
          if (child == victim || child == source) continue;
          if (TargetSearchComponent* s = searches.get_mut(child)) add_hostile(*s, hostile);
        }
      };
      for (const damage::DamageEvent& event : damage->events) {
        const ecs::Entity victim = event.to;
        const ecs::Entity source = event.from;
        if (victim == source || !receivers.contains(victim)) continue;
        // A hit between related entities makes no hostiles, neither for the two nor for their
        // children.
        if (damage::related(relations.relation(victim, source))) continue;
        // If A hits V, and each has one child, A1 and V1, then V and V1 gain A as a hostile and A1
        // gains V. A itself gains none from its own attack.
        if (TargetSearchComponent* s = searches.get_mut(victim)) add_hostile(*s, source);
        add_to_children(victim, victim, source, source);
        add_to_children(source, victim, source, victim);
      }
    });

    timed_phase(world, "TargetSearchSystem_ProcessNormalSearch", [&] {
      ecs::join(entities, searches, transforms)
          .each([&](ecs::Entity e, TargetSearchComponent& s, const TransformComponent& transform) {
            const Vec2 at = transform.position.value;

            std::optional<ecs::Entity> dropped;
            // Checked every tick, not only when the search timer runs out, so a target that turns
            // related is let go at once. The place then stays empty until the next search.
            if (s.target) {
              const ecs::Entity target = *s.target;
              const bool keeps = transforms.contains(target) &&
                                 (!damage::related(relations.relation_opt(e, target).flags) || friendly_fire(target));
              if (!keeps) {
                dropped = target;
                s.target.reset();
              }
            }

            // The loop over the hostiles further down has no relation test of its own, so a
            // dropped target left in the list could be picked again.
            if (dropped) std::erase(s.hostiles, *dropped);
            // Runs before the timer check because the scary phase reads the hostiles every tick,
            // also in ticks without a search.
            core::gameworld::collect_target_candidates(
                s.hostiles, std::nullopt, at, s.vision_radius_high,
                CandidateView{culled, transforms, kinds, visibilities, tag_table, s});

            // A timer of exactly zero searches, and so does one zeroed by a hit earlier in this
            // tick. The reset starts from the full wait and does not carry over the overshoot:
            // 0.05 left with a delta of 0.1 gives -0.05 and then a fresh wait.
            s.search_timer -= time.delta;
            if (s.search_timer > 0.0) return;
            s.search_timer = timeout_ + random::uniform_draw();
            // An entity that attacks no kinds and no tags stops here with its target unchanged.
            // Its hostiles give it no target, but they still serve as threats in the scary phase.
            if (s.agressive.empty() && s.agressive_tags.empty()) return;

            candidates_.clear();
            area_query(at, s.vision_radius_low);
            for (const ecs::Entity c : candidate_scratch_) {
              if (c == e || !entities.is_alive(c)) continue;
              const auto kind = kind_of(c);
              if (!kind || lists(s.ignore, *kind)) continue;
              // Either a listed kind or a listed tag is enough to be attacked, while an ignored
              // kind or tag rules the candidate out whatever else matches.
              if (!lists(s.agressive, *kind) && !carries(c, s.agressive_tags)) continue;
              if (carries(c, s.ignore_tags)) continue;
              if (damage::related(relations.relation(e, c)) && !friendly_fire(c)) continue;
              const auto p = position_of(c);
              if (!p) continue;
              const float d = distance(at, *p);
              if (d <= s.vision_radius_low) candidates_.emplace_back(d, c);
            }
            // Hostiles need no attacked kind or tag and are measured against the other radius.
            // With a low radius of 10 and a high one of 20, a stranger of an attacked kind at 12
            // is passed over and a hostile at 12 is considered. An entity that is in both groups
            // is listed twice, which doesn't change the nearest.
            for (const ecs::Entity h : s.hostiles) {
              const auto p = position_of(h);
              if (!p) continue;
              const float d = distance(at, *p);
              if (d <= s.vision_radius_high) candidates_.emplace_back(d, h);
            }

            std::optional<std::pair<float, ecs::Entity>> best;
            for (const auto& candidate : candidates_) {
              const auto* v = visibilities.get(candidate.second);
              if (!core::gameworld::visible_to_search(v != nullptr ? std::optional(v->visibility.value)
                                                                   : std::nullopt)) {
                continue;
              }
              // The strict comparison keeps the earlier entry on a tie, so an area candidate at
              // distance 5 wins over a hostile at 5.
              if (!best || candidate.first < best->first) best = candidate;
            }
            std::optional<ecs::Entity> chosen;
            if (best) {
              chosen = best->second;
              // A player in a vehicle seat is fought as the vehicle.
              if (const auto* character = characters.get(best->second)) {
                if (const auto* seated = std::get_if<character::TransportState>(&character->state)) {
                  // A seat without a parent link leaves the player as the target.
                  if (const auto* seat_link = children.get(seated->seat)) chosen = seat_link->parent;
                }
              }
            }
            // Compares with the target as the check above left it: going from A to B, or from none
            // to B, stamps the time, and finding B again does not. When nothing was found the
            // target is cleared.
            if (chosen != s.target) s.target_changed_at = time.total;
            s.target = chosen;
          });
    });

    timed_phase(world, "TargetSearchSystem_ProcessScarySearch", [&] {
      // The last step's started contacts, resolved once for every entity.
      touches_.clear();
      const auto* physics_world = world.try_fetch<physics::PhysicsWorld>();
      const auto* owners = world.try_fetch<physics::BodyOwnerMap>();
      if (physics_world != nullptr && owners != nullptr) {
        std::uint32_t order = 0;
        for (const physics::ContactEvent& contact : physics_world->contact_events()) {
          // Counted before the filters, so it is the event's position in the step's list. It
          // breaks ties in the sort, which alone would not keep equal entries in order.
          ++order;
          if (!contact.started) continue;
          // A collider may have been removed since the step that reported the contact.
          if (!physics_world->contains(contact.collider_a) || !physics_world->contains(contact.collider_b)) continue;
          const physics::BodyOwner* a = owners->find(contact.body_a);
          const physics::BodyOwner* b = owners->find(contact.body_b);
          if (a == nullptr || b == nullptr) continue;
          touches_.push_back({a->entity.index, order, a->entity, b->entity});
          // Each side gets a record under its own index, so either finds the other: a contact of
          // entities 3 and 7 is stored under 3 and under 7. A contact between two bodies of one
          // entity is stored once.
          if (b->entity != a->entity) touches_.push_back({b->entity.index, order, b->entity, a->entity});
        }
        // The binary search by entity index below relies on this order.
        std::sort(touches_.begin(), touches_.end(), [](const Touch& x, const Touch& y) {
          return x.index != y.index ? x.index < y.index : x.order < y.order;
        });
      }
      const auto has_tag = [&](ecs::Entity c, std::uint8_t tag) {
        return tag_table != nullptr && tag_table->has_tag(c.index, static_cast<tags::Tag>(tag));
      };

      ecs::join(entities, searches, transforms)
          .each([&](ecs::Entity e, TargetSearchComponent& s, const TransformComponent& transform) {
            // Returns before the scary timer is counted down, so that timer stands still while
            // there are hostiles.
            if (!s.hostiles.empty()) {
              s.scary_target = s.hostiles.front();
              return;
            }
            // Feared tags alone don't get past this test; at least one feared kind must be listed.
            if (s.scary.empty()) {
              s.scary_target.reset();
              return;
            }
            const Vec2 at = transform.position.value;
            s.scary_timer -= time.delta;
            // Cleared in every tick, since the list still holds another entity's candidates. When
            // the timer has not run out, only contacts fill it.
            candidate_scratch_.clear();
            if (s.scary_timer < 0.0) {
              s.scary_timer = timeout_ + random::uniform_draw();
              area_query(at, s.vision_radius_low);
            }
            // Has to come before the contacts are added: a large body can touch the entity while
            // its position lies outside the low radius.
            core::gameworld::retain_within(candidate_scratch_, at, s.vision_radius_low, position_of);
            const auto first = std::lower_bound(touches_.begin(), touches_.end(), e.index,
                                                [](const Touch& t, std::uint32_t index) { return t.index < index; });
            for (auto it = first; it != touches_.end() && it->index == e.index; ++it) {
              // The search went by index alone; comparing the whole handle makes sure the record
              // is about this very entity.
              if (it->self == e) candidate_scratch_.push_back(it->other);
            }

            candidates_.clear();
            for (const ecs::Entity c : candidate_scratch_) {
              if (!entities.is_alive(c)) continue;
              const auto kind = kind_of(c);
              if (!kind || (!lists(s.scary, *kind) && !carries(c, s.scary_tags))) continue;
              const auto p = position_of(c);
              if (!p) continue;
              candidates_.emplace_back(distance(at, *p), c);
            }
            // The ranking result is dereferenced below, so an empty list must end here.
            if (candidates_.empty()) {
              s.scary_target.reset();
              return;
            }
            const auto best = core::gameworld::target_search_filter<std::int32_t>(
                std::span<const std::pair<float, ecs::Entity>>(candidates_),
                std::span<const TargetPriority>(s.priorities), has_tag);
            s.scary_target = best->second;
            const auto p = position_of(best->second);
            // The range is tested after the ranking, with no second choice. With a high radius of
            // 20, a top-ranked contact at 25 leaves no threat even if a lower-ranked one stands at
            // 5.
            if (!p || distance(at, *p) > s.vision_radius_high) s.scary_target.reset();
          });
    });
  });
}

}  // namespace velmoran::modules::ai
