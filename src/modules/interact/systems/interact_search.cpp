#include "modules/interact/systems/interact_search.h"

#include <cmath>
#include <optional>

#include "core/argconfig/settings_reader.h"
#include "core/gameworld/system_registry.h"
#include "modules/interact/offer.h"
#include "utils/log.h"

namespace velmoran::modules::interact {

float read_search_radius(const Config& config) {
  const float radius = settings::tuning_f32(config, "interact.search_radius_max");
  if (std::isfinite(radius)) return radius;
  VLOG_WARN("velmoran::modules::interact", "Setting interact.search_radius_max is not finite: it counts as 0");
  return 0.0f;
}

void InteractSearchSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* hash = world.try_fetch<spatial::SpatialHash>();
    const auto& transforms = world.read<TransformComponent>();
    ecs::join(world.entities(), world.write<interaction::InteractSearchComponent>())
        .each([&](ecs::Entity player, interaction::InteractSearchComponent& search) {
          std::optional<std::uint64_t> target;
          std::uint8_t label = 0;
          const TransformComponent* at = transforms.get(player);
          if (at != nullptr && able_to_interact(world, player) && radius_ > 0.0f) {
            const Vec2 centre = at->position.value;
            nearby_.clear();
            if (const auto seat = seat_of(world, player)) {
              nearby_.push_back(*seat);
            } else if (world.has_storage<transport::TransportDriverComponent>() &&
                       world.get<transport::TransportDriverComponent>(player) != nullptr) {
              // Seated without a seat on record: nothing to offer.
            } else if (hash != nullptr) {
              hash->query_into(centre, radius_, nearby_);
            }
            float best = 0.0f;
            for (const ecs::Entity candidate : nearby_) {
              if (candidate == player) continue;
              // A candidate that cannot beat the nearest so far is not tested
              // further (ties keep the first).
              const TransformComponent* there = transforms.get(candidate);
              if (there == nullptr) continue;
              const float d = distance(centre, there->position.value);
              if (!(d < radius_) || (target && !(d < best))) continue;
              const auto offer = offer_for(world, player, centre, candidate, radius_);
              if (!offer) continue;
              best = d;
              target = world.get<id::IdComponent>(candidate)->id;
              label = offer->label;
            }
          }
          if (search.current_target.value != target) search.current_target.set(target);
          if (search.current_interact_label.value != label) search.current_interact_label.set(label);
        });
  });
}

}  // namespace velmoran::modules::interact
