#include "modules/score/systems/score_generator.h"

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::score {
namespace {

// The client address of a live entity's connection, or null.
const std::string* address_of(const ecs::World& world, const ecs::Storage<network::NetworkComponent>* networks,
                              ecs::Entity entity) {
  if (!world.is_alive(entity)) return nullptr;
  const auto* network = ecs::try_get(networks, entity);
  if (network == nullptr || !network->connection || !network->connection->address) return nullptr;
  return &*network->connection->address;
}

}  // namespace

std::uint32_t generated_amount(float product) {
  if (!(product > 0.0f)) return 0;
  if (product > 4294967040.0f) return UINT32_MAX;
  return static_cast<std::uint32_t>(product);
}

ScoreGeneratorSystem::ScoreGeneratorSystem(const Config& config) {
  const double bonus = config.f64_or("skills.score.increase_score", kDefaultIncreaseScore);
  // A bonus that is no finite number would turn every skilled owner's score into no number.
  if (std::isfinite(bonus)) increase_score_ = static_cast<float>(bonus);
}

void ScoreGeneratorSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    countdown_ -= world.fetch<core::gameworld::Time>().delta;
    if (countdown_ >= 0.0) return;
    countdown_ = interval_;
    pass(world);
  });
}

void ScoreGeneratorSystem::pass(ecs::World& world) {
  if (!world.has_storage<ScoreGeneratorComponent>() || !world.has_storage<hierarchy::ChildComponent>()) return;
  const double now = world.fetch<core::gameworld::Time>().total;
  const auto* networks = ecs::try_read<network::NetworkComponent>(world);
  const auto* activities = ecs::try_read<activity::ActivityComponent>(world);
  const auto* skills = ecs::try_read<progression::SkillTreeComponent>(world);
  const auto* powered = world.try_fetch<producer::MonumentPoweredEntities>();
  const auto* teams = world.try_fetch<teams::TeamManager>();
  const auto* table = world.try_fetch<id::EntityTable>();
  auto* scores = world.has_storage<ScoreComponent>() ? &world.write<ScoreComponent>() : nullptr;
  auto give = [&](ecs::Entity to, float product) {
    if (!world.is_alive(to) || scores == nullptr) return;
    if (ScoreComponent* score = scores->get_mut(to)) add_to_score(*score, generated_amount(product));
  };

  std::unordered_map<std::string, std::uint32_t> counted;
  ecs::join(world.entities(), world.read<ScoreGeneratorComponent>(), world.read<hierarchy::ChildComponent>())
      .each([&](ecs::Entity tower, const ScoreGeneratorComponent& generator, const hierarchy::ChildComponent& link) {
        const ecs::Entity owner = link.parent;
        const std::string* owner_address = address_of(world, networks, owner);
        if (owner_address != nullptr && ++counted[*owner_address] > kTowersPerAddress) return;

        const auto* activity = world.is_alive(owner) ? ecs::try_get(activities, owner) : nullptr;
        if (activity == nullptr || !(activity->idle_time < kInactiveAfter) ||
            !(now - activity->last_activity_time < kInactiveAfter)) {
          return;
        }

        const bool linked = powered != nullptr && powered->powers(tower);
        float factor = linked ? generator.monument_modifier : 1.0f;
        if (world.is_alive(owner) && progression::has_skill(ecs::try_get(skills, owner), kScoreSkill)) {
          factor *= increase_score_;
        }
        const float whole = static_cast<float>(generator.score) * factor;

        // Split with the admin of the owner's team.
        const auto owner_id = table != nullptr ? table->id_of(owner) : std::nullopt;
        const std::vector<std::uint64_t>* members = nullptr;
        if (linked && owner_id && teams != nullptr) {
          if (const auto team = teams->member_to_team.find(*owner_id); team != teams->member_to_team.end()) {
            const auto list = teams->members.find(team->second);
            if (list != teams->members.end() && !list->second.empty() && list->second.front() != *owner_id) {
              members = &list->second;
            }
          }
        }
        if (members == nullptr) {
          give(owner, whole);
          return;
        }
        const float half = whole * 0.5f;
        give(owner, half);
        const auto admin = table->entity_of(members->front());
        if (!admin) return;
        const std::string* admin_address = address_of(world, networks, *admin);
        if (admin_address != nullptr && owner_address != nullptr && *admin_address == *owner_address) return;
        give(*admin, half);
      });
}

}  // namespace velmoran::modules::score
