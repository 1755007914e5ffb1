#include "modules/hats/systems/hatfilter.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "modules/damage/filter_chain.h"
#include "modules/hats/settings.h"

namespace velmoran::modules::hats {
namespace {

using damage::DamageEvent;
using damage::DamageKind;
namespace item = inventory::item;

// The hat an entity wears; none when it is gone, has no inventory or an
// empty hat slot.
std::optional<ItemType> hat_of(const ecs::Storage<inventory::InventoryComponent>& inventories, ecs::Entity e) {
  const inventory::InventoryComponent* inventory = inventories.get(e);
  return inventory != nullptr ? worn_hat(*inventory) : std::nullopt;
}

void scale(DamageEvent& hit, float factor) {
  hit.damage *= factor;
  hit.power *= factor;
}

// The share `factor` of the hit sent back from its target to its attacker,
// carrying everything else of the hit as it is now.
void mirror(const DamageEvent& hit, float factor, std::vector<DamageEvent>& pending) {
  DamageEvent answer = damage::answer_to(hit);
  answer.damage = hit.damage * factor;
  pending.push_back(std::move(answer));
}

}  // namespace

HatDamageFilterSystem::HatDamageFilterSystem(const Config& config) : HatDamageFilterSystem(damage_hat_rules(config)) {}

void HatDamageFilterSystem::run(ecs::World& world) {
  memo_.next_run();
  const damage::EntityRelations relations(world, &memo_);
  const auto& inventories = world.read<inventory::InventoryComponent>();
  const auto& tag_table = world.fetch<tags::Tags>();
  auto& healths = world.write<health::HealthComponent>();

  damage::run_damage_filter<damage::filter_rules("hatfilter")>(
      world, timer_name, pending_, [&](DamageEvent& hit, std::vector<DamageEvent>& pending) {
        if (const auto hat = hat_of(inventories, hit.to)) {
          const HatRule& rule = rules_[*hat];
          switch (rule.defence) {
            case HatDefence::none: break;
            case HatDefence::scale_damage: hit.damage *= rule.defence_factor; break;
            case HatDefence::mirror: mirror(hit, rule.defence_factor, pending); break;
            case HatDefence::fireproof_mirror:
              if (hit.tag == DamageKind::fire) hit.damage = 0.0f;
              mirror(hit, rule.defence_factor, pending);
              break;
            case HatDefence::scale_from_enemies:
              if (tag_table.has_tag(hit.from.index, tags::Tag::Enemies)) scale(hit, rule.defence_factor);
              break;
            case HatDefence::scale_ranged_damage:
              if (hit.tag == DamageKind::range) hit.damage *= rule.defence_factor;
              break;
          }
        }

        const auto hat = hat_of(inventories, hit.from);
        if (!hat) return;
        const HatRule& rule = rules_[*hat];
        switch (rule.offence) {
          case HatOffence::none: break;
          case HatOffence::heal_from_characters: {
            if (!tag_table.has_tag(hit.to.index, tags::Tag::Characters)) break;
            if (damage::related(relations.relation(hit.from, hit.to))) break;
            health::HealthComponent* health = healths.get_mut(hit.from);
            if (health == nullptr) break;
            const float restored = health->health.value + hit.damage * rule.offence_factor;
            health->health.set(std::min(restored, health->max_health.value));
            break;
          }
          case HatOffence::scale: scale(hit, rule.offence_factor); break;
          case HatOffence::scale_hand:
            if (hit.item == item::Hand) {
              scale(hit, rule.offence_factor);
              hit.push += rule.push_add;
            }
            break;
          case HatOffence::scale_on_enemies:
            if (tag_table.has_tag(hit.to.index, tags::Tag::Enemies)) scale(hit, rule.offence_factor);
            break;
          case HatOffence::rage: {
            const health::HealthComponent* health = healths.get(hit.from);
            if (health == nullptr) break;
            // No share of a maximum of 0 or less: no rage bonus.
            const auto share = health::health_ratio(*health);
            if (share) hit.damage = (1.0f - *share) * hit.damage * rule.offence_factor + hit.damage;
            break;
          }
          case HatOffence::scale_polar_weapons:
            if (hit.item == item::PolarSword || hit.item == item::PolarBow) scale(hit, rule.offence_factor);
            break;
        }
      });
}

}  // namespace velmoran::modules::hats
