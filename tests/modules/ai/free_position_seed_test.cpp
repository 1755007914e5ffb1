// A mob's free-spot choice draws from the thread's generator: the same seed
// chooses the same spot.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "modules/ai/creature_world.h"
#include "utils/random.h"

namespace velmoran::modules::ai {
namespace {

using testing::CreatureWorld;

std::optional<Vec2> chosen_free_position(std::uint32_t seed) {
  CreatureWorld w;
  // The mob's own body covers its spot, so the search has to draw.
  const ecs::Entity mob = w.mob({500.0f, 500.0f});
  w.data(mob).free_state_point_choose_distance = 20.0f;
  random::seed_thread_generator(seed);
  if (w.act(mob, MobAction::choose_free_position).status != core::behavior_tree::Status::Success) return std::nullopt;
  return w.data(mob).free_position;
}

TEST(FreeSpots, TheSameSeedChoosesTheSameFreePosition) {
  const auto first = chosen_free_position(5);
  const auto second = chosen_free_position(5);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, (Vec2{500.0f, 500.0f}));
  EXPECT_EQ(*first, *second) << "(" << first->x << ", " << first->y << ") vs (" << second->x << ", "
                             << second->y << ")";
}

}  // namespace
}  // namespace velmoran::modules::ai
