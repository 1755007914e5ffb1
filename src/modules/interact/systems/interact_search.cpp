#include "modules/interact/systems/interact_search.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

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

// A squared length beyond which a distance test against `radius` cannot
// pass: float rounding moves the squared length of a difference by far less
// than the margin of 1/128, so every difference whose squared length lies
// above the bound has a distance() of `radius` or more. Infinity (no bound)
// for a radius so small that the squares would leave the normal floats.
float far_bound(float radius) {
  if (!(radius >= 1e-10f)) return std::numeric_limits<float>::infinity();
  const double square = static_cast<double>(radius) * static_cast<double>(radius);  // exact
  const double bound = square + square / 128.0;
  float f = static_cast<float>(bound);
  if (static_cast<double>(f) < bound) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

}  // namespace

void InteractSearchSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* hash = world.try_fetch<spatial::SpatialHash>();
    const OfferView view(world);
    const auto& transforms = *view.transforms;
    const auto& ids = *view.ids;
    const float radius = radius_;
    const float far = far_bound(radius);

    // The nearest candidate that passes the offer test wins, and among
    // equals the first in query order.
    struct Choice {
      std::optional<std::uint64_t> target;
      std::uint8_t label = 0;
      float best = 0.0f;
    };
    // `d` is the candidate's distance() from the player. A candidate that
    // cannot beat the nearest so far is not tested further.
    auto consider = [&](Choice& choice, ecs::Entity player, ecs::Entity candidate, float d) {
      if (candidate == player) return;
      if (!(d < radius) || (choice.target && !(d < choice.best))) return;
      if (!view.is_alive(candidate)) return;
      const auto offer = view.offer_in_reach(player, candidate);
      if (!offer) return;
      choice.best = d;
      choice.target = ids.get_index(candidate.index)->id;
      choice.label = offer->label;
    };
    // The transform is found by index only: a dead candidate (or an old
    // handle of a reused index) is refused by consider() before it can
    // count. NaN, which no reach test passes, without a transform.
    auto distance_to = [&](Vec2 centre, ecs::Entity candidate) {
      const TransformComponent* there = transforms.get_index(candidate.index);
      return there != nullptr ? distance(centre, there->position.value) : std::numeric_limits<float>::quiet_NaN();
    };
    // The fields are set (and flagged) only when they change.
    auto settle = [](interaction::InteractSearchComponent& search, const Choice& choice) {
      if (search.current_target.value != choice.target) search.current_target.set(choice.target);
      if (search.current_interact_label.value != choice.label) search.current_interact_label.set(choice.label);
    };

    // First the players that cannot search, or search only their seat, are
    // settled; the others wait with the chunks their reach touches.
    walkers_.clear();
    ecs::join(world.entities(), world.write<interaction::InteractSearchComponent>())
        .each([&](ecs::Entity player, interaction::InteractSearchComponent& search) {
          Choice choice;
          const TransformComponent* at = transforms.get(player);
          if (at != nullptr && view.able_to_interact(player) && radius > 0.0f) {
            const Vec2 centre = at->position.value;
            if (view.is_seated(player)) {
              // Seated: only the own seat, and nothing without a seat on record.
              if (const auto seat = view.seat_of(player)) consider(choice, player, *seat, distance_to(centre, *seat));
            } else if (hash != nullptr) {
              // Only the chunks the reach touches. The hash holds the
              // positions of the last physics step: this step runs before
              // physics and the hash's refresh in every tick.
              const auto [low, high] = reach_box(centre, radius);
              const auto block = hash->box_block(low, high);
              if (block.x0 < block.x1 && block.y0 < block.y1) {
                walkers_.push_back(Walker{player, &search, centre, block});
                return;
              }
            }
          }
          settle(search, choice);
        });
    if (walkers_.empty()) return;

    // The waiting players are searched chunk by chunk, by the first chunk
    // their reach touches (counted into place): players near each other
    // read the same chunks and candidates, and find them still in the
    // cache. No outcome depends on what the search writes, so the order
    // changes none.
    const std::size_t rows = hash->height();
    auto first_chunk = [rows](const Walker& w) { return w.block.x0 * rows + w.block.y0; };
    chunk_starts_.assign(hash->chunk_count() + 1, 0);
    for (const Walker& w : walkers_) ++chunk_starts_[first_chunk(w) + 1];
    for (std::size_t c = 1; c < chunk_starts_.size(); ++c) chunk_starts_[c] += chunk_starts_[c - 1];
    order_.resize(walkers_.size());
    for (std::size_t i = 0; i < walkers_.size(); ++i) {
      order_[chunk_starts_[first_chunk(walkers_[i])]++] = static_cast<std::uint32_t>(i);
    }

    for (const std::uint32_t i : order_) {
      const Walker& w = walkers_[i];
      Choice choice;
      // The chunks x major then y, each in its own order. Most candidates
      // lie out of reach, and their transforms are scattered over memory:
      // a run of candidates is measured first, in a loop without calls or
      // branches on the loaded values, which lets the processor fetch those
      // transforms side by side rather than one after the other. No squared
      // length beyond `far` can pass the reach test; the run notes the
      // others, in query order, and only those are tested.
      constexpr std::size_t kRun = 32;
      std::uint32_t near[kRun];
      for (std::size_t x = w.block.x0; x < w.block.x1; ++x) {
        for (std::size_t y = w.block.y0; y < w.block.y1; ++y) {
          const auto chunk = hash->chunk({x, y});
          const ecs::Entity* candidates = chunk.begin();
          for (std::size_t first = 0; first < chunk.size(); first += kRun) {
            const std::size_t count = std::min(kRun, chunk.size() - first);
            std::size_t near_count = 0;
            for (std::size_t k = 0; k < count; ++k) {
              const TransformComponent* there = transforms.get_index(candidates[first + k].index);
              if (there == nullptr) continue;
              const Vec2 v = w.centre - there->position.value;
              near[near_count] = static_cast<std::uint32_t>(k);
              near_count += v.x * v.x + v.y * v.y <= far ? 1 : 0;
            }
            for (std::size_t k = 0; k < near_count; ++k) {
              const ecs::Entity candidate = candidates[first + near[k]];
              consider(choice, w.player, candidate, distance_to(w.centre, candidate));
            }
          }
        }
      }
      settle(*w.search, choice);
    }
  });
}

}  // namespace velmoran::modules::interact
