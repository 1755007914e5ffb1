#include "modules/interact/systems/interact_search.h"

#include <cmath>
#include <limits>
#include <utility>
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

float read_search_radius_quietly(const Config& config) {
  const auto value = config.get_f64("interact.search_radius_max");
  const float radius = value ? static_cast<float>(*value) : 0.0f;
  return std::isfinite(radius) ? radius : 0.0f;
}

namespace {

// The box around `centre` that holds every position the distance test can
// find strictly within `radius`: the half side is the radius widened beyond
// any rounding of that test, and the bounds are rounded outwards, so the box
// only narrows the search, never decides it.
std::pair<Vec2, Vec2> reach_box(Vec2 centre, float radius) {
  const double half = static_cast<double>(radius) * (1.0 + 1e-5) + 1e-3;
  auto down = [](double v) {
    float f = static_cast<float>(v);
    if (static_cast<double>(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
  };
  auto up = [](double v) {
    float f = static_cast<float>(v);
    if (static_cast<double>(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
  };
  const double x = centre.x;
  const double y = centre.y;
  return {Vec2{down(x - half), down(y - half)}, Vec2{up(x + half), up(y + half)}};
}

}  // namespace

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
            float best = 0.0f;
            // The nearest candidate that passes the offer test wins, and
            // among equals the first. A candidate that cannot beat the
            // nearest so far is not tested further.
            auto consider = [&](ecs::Entity candidate) {
              if (candidate == player) return;
              // By index only: a dead candidate (or an old handle of a reused
              // index) is refused by the offer test before it can count.
              const TransformComponent* there = transforms.get_index(candidate.index);
              if (there == nullptr) return;
              const float d = distance(centre, there->position.value);
              if (!(d < radius_) || (target && !(d < best))) return;
              const auto offer = offer_for(world, player, centre, candidate, radius_);
              if (!offer) return;
              best = d;
              target = world.get<id::IdComponent>(candidate)->id;
              label = offer->label;
            };
            if (const auto seat = seat_of(world, player)) {
              consider(*seat);
            } else if (world.has_storage<transport::TransportDriverComponent>() &&
                       world.get<transport::TransportDriverComponent>(player) != nullptr) {
              // Seated without a seat on record: nothing to offer.
            } else if (hash != nullptr) {
              // Only the chunks the reach touches, x major then y, each in
              // its own order. The hash holds the positions of the last
              // physics step: this step runs before physics and the hash's
              // refresh in every tick.
              const auto [low, high] = reach_box(centre, radius_);
              const auto block = hash->box_block(low, high);
              for (std::size_t x = block.x0; x < block.x1; ++x) {
                for (std::size_t y = block.y0; y < block.y1; ++y) {
                  for (const ecs::Entity candidate : hash->chunk({x, y})) consider(candidate);
                }
              }
            }
          }
          if (search.current_target.value != target) search.current_target.set(target);
          if (search.current_interact_label.value != label) search.current_interact_label.set(label);
        });
  });
}

}  // namespace velmoran::modules::interact
